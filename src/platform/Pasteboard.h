#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

// The desktop's clipboard as the clipboard history sees it. Its change count goes up whenever
// another program puts something on the clipboard, and at once when we write to it ourselves, so
// a poll that remembers the count after our own write never takes that write for a new copy.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    virtual qint64 changeCount() const = 0;
    // The MIME formats on offer.
    virtual QStringList types() const = 0;
    // The raw bytes of one format; empty when it is not offered.
    virtual QByteArray data(const QString& type) const = 0;
    // Local file paths of the text/uri-list entries, in order; empty unless every entry is a
    // local file.
    virtual QStringList filePaths() const = 0;
    // The picture on offer, decoded; none when there is none or it cannot be decoded.
    virtual std::optional<QImage> image() const = 0;
    // The plain text on offer; none when there is none.
    virtual std::optional<QString> text() const = 0;

    struct BoundedText {
        std::optional<QString> text;
        // A text was offered, longer than asked for; it was not converted.
        bool tooLong = false;
    };
    // The plain text on offer when it is at most maxBytes long in UTF-8.
    virtual BoundedText textUpTo(qint64 maxBytes) const
    {
        std::optional<QString> offered = text();
        // Never shorter in UTF-8 than in UTF-16 code units: a long one needs no conversion.
        if (offered && (offered->size() > maxBytes || offered->toUtf8().size() > maxBytes))
            return { std::nullopt, true };
        return { std::move(offered), false };
    }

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
