#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace platform {

// One look at what another program put on the clipboard, made on a thread of its own: its owner
// may be slow or never answer. All of its requests share one deadline; once one goes unanswered,
// the look is over and the rest give nothing. Used on one thread at a time.
class PasteboardReading {
public:
    virtual ~PasteboardReading() = default;

    // The formats on offer (MIME types and the owner's own names; text as "text/plain").
    virtual QStringList types() = 0;
    // The raw bytes of one format; none when it is not offered or longer than maxBytes.
    virtual std::optional<QByteArray> data(const QString& type, qint64 maxBytes) = 0;
    // Local file paths of the text/uri-list entries, in order; empty unless every entry is a
    // local file.
    virtual QStringList filePaths() = 0;
    // The picture on offer, decoded; none when there is none or it cannot be decoded.
    virtual std::optional<QImage> image() = 0;

    struct BoundedText {
        std::optional<QString> text;
        // A text was offered, longer than asked for; it was not converted.
        bool tooLong = false;
    };
    // The plain text on offer when it is at most maxBytes long in UTF-8.
    virtual BoundedText textUpTo(qint64 maxBytes) = 0;
    // False once a request went unanswered: what this look read is not the whole copy.
    virtual bool answered() const = 0;
};

// The desktop's clipboard as the program sees it. Its change count goes up whenever another
// program puts something on the clipboard, and at once when we write to it ourselves, so a poll
// that remembers the count after our own write never takes that write for a new copy.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    virtual qint64 changeCount() const = 0;
    // The plain text on offer; none when there is none. Asks the owner on the main thread.
    virtual std::optional<QString> text() const = 0;
    // Starts a look at the clipboard as it is now (main thread), for another thread to make
    // within deadline.
    virtual std::unique_ptr<PasteboardReading> startReading(std::chrono::milliseconds deadline) = 0;

    // Each write replaces what the clipboard held.
    virtual void writeText(const QString& text) = 0;
    virtual void writeImage(const QImage& image) = 0;
    virtual void writeFiles(const QStringList& paths) = 0;
    // Leaves the clipboard empty.
    virtual void clear() = 0;

    static std::shared_ptr<Pasteboard> createDefault();

signals:
    // Another program put something on the clipboard (the change count went up). Our own writes
    // are not announced.
    void changed();
};

} // namespace platform
