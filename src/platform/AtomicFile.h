#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::AtomicFile {

// Whose file a write replaces.
enum class Owner {
    // The program's own: the new file is this user's alone (0600), any folder made on the way too
    // (0700), and a symbolic link at the path is replaced by the file, never written through.
    program,
    // The user's own (an .ics of their calendar): the new file keeps the permissions (and, where
    // the system lets it, the owner) of the one it replaces, and is written where a symbolic link
    // at the path leads. No folder is made.
    user,
};

// Replaces path with bytes so that readers see the old or the new file, never a torn one, and
// once it returns true the new file is on the disk, a power cut after it included: it is synced,
// renamed over the old one and its folder synced. On failure, error (when given) says why.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr, Owner owner = Owner::program);

// Removes the temporary files that writes of path cut short (the program killed amid a save)
// left beside it: ours by name and owner, and regular files. A write of path under way in this
// run keeps its own.
void removeLeftovers(const QString& path);

// The same for every file of folder whose name ours accepts (the names the program writes
// there), for folders of files with names of their own (pictures, calendar items).
void removeLeftoversIn(const QString& folder, const std::function<bool(const QString& name)>& ours);

// Makes path a folder of this user's alone (0700), as a store keeps its files in. Whatever else
// has its name, a symbolic link above all, is moved aside first (keptAt, when given, says where),
// so that nothing is written through it. False when it cannot be had.
bool makeOwnFolder(const QString& path, QString* keptAt = nullptr);

// Renames a file we could not read to path + ".unreadable-" + time, so it is never overwritten.
// Returns the new name, or empty when the rename failed.
QString moveAside(const QString& path);

} // namespace platform::AtomicFile
