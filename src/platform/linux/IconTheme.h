#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Icons by name as the freedesktop icon theme rules find them, read through the door: index files
// and pictures are regular files under a bound, never a pipe or a device put in their place. Any
// thread but the main one (lookups read folders and files); thread-safe.
namespace platform::IconTheme {

// An icon file larger than this is no icon and is not read.
constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;

// The folders themes are looked for in, in order: ~/.icons, then the icons folder of each XDG
// data folder, the user's first.
QStringList searchPaths();

// Keeps Qt's own icon lookups (the standard icons of its dialogs and buttons, on the main thread)
// to the icon folders outside the home. Qt opens theme index files and icons by path with no check
// of what they are: a pipe there would hold the main thread for good, a 64 GB index end the
// program. The user's own folders are read only through load(). Once, after the application is
// made and before any window.
void keepQtOutOfTheHome();

// The icon at about size pixels (square at most): an absolute path is read as it is; a name is
// looked up in theme, the themes it inherits and then "hicolor" (the size asked for, else the
// nearest), and last among the plain pixmaps. Null when there is none or it cannot be read.
QImage load(const QString& nameOrPath, const QString& theme, int size);

} // namespace platform::IconTheme
