#pragma once

#include <QByteArray>
#include <QString>

namespace ArtworkFile {

// Stores the cover as "artwork" in the user's private runtime folder, replacing the last one
// atomically; gives its path, or empty when it could not be written.
QString store(const QByteArray& data);

} // namespace ArtworkFile
