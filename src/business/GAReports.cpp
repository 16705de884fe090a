#include "business/GAReports.h"

namespace GAReports {

std::optional<QString> propertyID(const QString& text)
{
    QString id = text.trimmed();
    id.remove(QStringLiteral("properties/"));
    if (id.isEmpty())
        return std::nullopt;
    for (QChar ch : id)
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    return id;
}

} // namespace GAReports
