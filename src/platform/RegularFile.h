#pragma once

#include <QByteArray>
#include <QString>

namespace platform::RegularFile {

enum class Status {
    Read,
    // Nothing there, or a link that leads nowhere.
    Missing,
    // A folder, device, pipe or socket: never read, whatever it would give.
    NotRegular,
    TooLarge,
    // There, but it could not be opened or read; error says why.
    Failed,
};

struct Result {
    Status status = Status::Missing;
    QByteArray bytes;
    QString error;

    bool isRead() const { return status == Status::Read; }
};

// Reads a file of the user's whole, but only when it is a regular file (a link to one counts) of
// at most maxBytes. It never blocks on a pipe nor reads a device without end. A file skipped for
// its kind or size is named once on standard error, however often it is asked for.
Result readBounded(const QString& path, qint64 maxBytes);

} // namespace platform::RegularFile
