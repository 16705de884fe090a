#pragma once

#include <QByteArray>
#include <QString>

namespace platform::AtomicFile {

// Replaces path with bytes so that readers see the old or the new file, never a torn one. On
// failure, error (when given) says why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// As write, for a file of the user's data that only they may read: the file is made 0600 and
// missing folders 0700, and a symbolic link at path is replaced by the file, never written
// through.
bool writePrivate(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames a file we could not read to path + ".unreadable-" + time, so it is never overwritten.
// Returns the new name, or empty when the rename failed.
QString moveAside(const QString& path);

} // namespace platform::AtomicFile
