#include "settings/AppVersion.h"

#ifndef ORVINTA_SHORT_VERSION
#define ORVINTA_SHORT_VERSION ""
#endif
#ifndef ORVINTA_BUILD_NUMBER
#define ORVINTA_BUILD_NUMBER ""
#endif

namespace AppVersion {

QString shortVersion() { return QStringLiteral(ORVINTA_SHORT_VERSION); }
QString buildNumber() { return QStringLiteral(ORVINTA_BUILD_NUMBER); }

QString sidebarLine(const QString& shortVersion, const QString& build)
{
    return QStringLiteral("Orvinta ") + shortVersion + QStringLiteral(" (") + build + QStringLiteral(")");
}

QString versionText(const QString& shortVersion, const QString& build)
{
    return (shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("1") : build) + u')';
}

} // namespace AppVersion
