#pragma once

#include <QString>

// The program's version as the build recorded it.
namespace AppVersion {

// "1.0"; empty when the build recorded none.
QString shortVersion();
// "1"; empty when the build recorded none.
QString buildNumber();
// The sidebar's line: "Orvinta ", the short version, " (", the build, ")"; a missing part stays
// empty and the surrounding text stays.
QString sidebarLine(const QString& shortVersion, const QString& build);

// "2.3 (41)": the short version and the build, "1.0" and "1" standing in for a missing one.
QString versionText(const QString& shortVersion, const QString& build);

} // namespace AppVersion
