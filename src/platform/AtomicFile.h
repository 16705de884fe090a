#pragma once

#include <QByteArray>
#include <QString>

namespace platform::AtomicFile {

// Replaces path with bytes so that readers see the old or the new file, never a torn one. The
// new file is this user's alone (0600), and so is any folder made on the way (0700). A symbolic
// link at path is replaced by the file, never written through. On failure, error (when given)
// says why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes path a folder of this user's alone (0700), as a store keeps its files in. Whatever else
// has its name, a symbolic link above all, is moved aside first (keptAt, when given, says where),
// so that nothing is written through it. False when it cannot be had.
bool makeOwnFolder(const QString& path, QString* keptAt = nullptr);

// Renames a file we could not read to path + ".unreadable-" + time, so it is never overwritten.
// Returns the new name, or empty when the rename failed.
QString moveAside(const QString& path);

} // namespace platform::AtomicFile
