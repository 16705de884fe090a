#include "capture/RecentCaptures.h"

namespace RecentCaptures {

QStringList adding(const QString& path, const QStringList& list, int limit)
{
    QStringList out { path };
    for (const QString& entry : list) {
        if (entry != path)
            out << entry;
    }
    return out.mid(0, qMax(0, limit));
}

QString age(const QDateTime& date, const QDateTime& now)
{
    // Milliseconds truncated towards zero; a date in the future counts as just now.
    const qint64 s = date.msecsTo(now) / 1000;
    if (s < 60)
        return QStringLiteral("Just now");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" min ago");
    if (s < 86400)
        return QString::number(s / 3600) + QStringLiteral(" h ago");
    return QString::number(s / 86400) + QStringLiteral(" d ago");
}

} // namespace RecentCaptures
