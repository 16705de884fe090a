#pragma once

#include <QString>

namespace platform::Paths {

// $XDG_DATA_HOME/Orvinta, made on first use, open to this user only.
QString dataDir();
// $XDG_CONFIG_HOME/Orvinta, made on first use, open to this user only.
QString configDir();
// The user's desktop and pictures folders, as user-dirs.dirs names them (else Desktop and
// Pictures in the home); that file is read only when it is a small regular file.
QString desktopDir();
QString picturesDir();
// True when path is a real folder (not a link) owned by us and closed to others, making it so
// (made 0700 when missing, closed when ours).
bool isPrivateFolder(const QString& path);
// A folder only this user can enter (0700), for short-lived files: $XDG_RUNTIME_DIR/orvinta, or
// a per-user folder in the temporary directory. Empty when no safe folder can be had.
QString runtimeDir();

} // namespace platform::Paths
