#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The folders a user names in user-dirs.dirs (lines such as XDG_DESKTOP_DIR="$HOME/Desktop"), as
// the desktop's own tools write them.
namespace platform::XdgUserDirs {

// The folder that text names for name ("DESKTOP", "PICTURES"), "$HOME" standing for home; the
// last line that names it counts. None when no line names an absolute folder for it.
std::optional<QString> folder(const QByteArray& text, const QByteArray& name, const QString& home);

} // namespace platform::XdgUserDirs
