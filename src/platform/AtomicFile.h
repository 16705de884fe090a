#pragma once

#include <QByteArray>
#include <QString>

namespace platform::AtomicFile {

// Replaces path with bytes so that readers see the old or the new file, never a torn one, and
// once it returns true the new file is on the disk, a power cut after it included. The new file
// is this user's alone (0600), and so is any folder made on the way (0700). A symbolic link at
// path is replaced by the file, never written through. On failure, error (when given) says why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes the temporary files that writes of path cut short (the program killed amid a save)
// left beside it: ours by name and owner, and regular files. Run before the first write of path
// in a run of the program, never while one of its writes goes on.
void removeLeftovers(const QString& path);

// Makes path a folder of this user's alone (0700), as a store keeps its files in. Whatever else
// has its name, a symbolic link above all, is moved aside first (keptAt, when given, says where),
// so that nothing is written through it. False when it cannot be had.
bool makeOwnFolder(const QString& path, QString* keptAt = nullptr);

// Renames a file we could not read to path + ".unreadable-" + time, so it is never overwritten.
// Returns the new name, or empty when the rename failed.
QString moveAside(const QString& path);

} // namespace platform::AtomicFile
