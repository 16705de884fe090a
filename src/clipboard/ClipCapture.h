#pragma once

#include "clipboard/ClipItem.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace platform {
class PasteboardReading;
}

// What one copy gives the clipboard history, read off the main thread: its files, else its
// picture (as PNG), else its text or link. Copies marked as not to be kept give nothing, and so
// does a copy whose owner did not answer.
namespace ClipCapture {

struct Found {
    ClipItem::Kind kind = ClipItem::Kind::Text;
    QStringList paths;
    // The picture, encoded, and its "W × H".
    QByteArray png;
    QString imageSize;
    // The text as copied, untrimmed.
    QString text;
};

// Clipboard formats that mark a copy as not to be kept (passwords, transient or generated
// content).
const QStringList& ignoredTypes();

// Texts longer than maxTextBytes in UTF-8 are not taken.
std::optional<Found> read(platform::PasteboardReading& reading, qint64 maxTextBytes);

} // namespace ClipCapture
