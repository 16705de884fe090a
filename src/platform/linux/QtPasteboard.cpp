#include "platform/Pasteboard.h"
#include "platform/linux/ClipboardTextReader.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace platform {

namespace {

// The process clipboard through QClipboard (X11's CLIPBOARD selection). Qt reports other
// programs' copies through XFixes and our own writes synchronously inside setMimeData; the
// latter are recognised by the write in progress or by still owning the clipboard.
class QtPasteboard : public Pasteboard {
public:
    QtPasteboard()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard || m_writing || QGuiApplication::clipboard()->ownsClipboard())
                return;
            ++m_count;
            emit changed();
        });
    }

    qint64 changeCount() const override { return m_count; }

    QStringList types() const override
    {
        const QMimeData* mime = current();
        return mime ? mime->formats() : QStringList();
    }

    QByteArray data(const QString& type) const override
    {
        const QMimeData* mime = current();
        return mime ? mime->data(type) : QByteArray();
    }

    QStringList filePaths() const override
    {
        const QMimeData* mime = current();
        if (!mime || !mime->hasUrls())
            return {};
        QStringList paths;
        for (const QUrl& url : mime->urls()) {
            if (!url.isLocalFile())
                return {};
            paths << url.toLocalFile();
        }
        return paths;
    }

    std::optional<QImage> image() const override
    {
        const QMimeData* mime = current();
        if (!mime)
            return std::nullopt;
        // Decode the offered bytes ourselves so Qt's allocation limit turns an oversized picture
        // into "no picture" instead of a huge allocation.
        for (const QString& type : mime->formats()) {
            if (!type.startsWith(QLatin1String("image/")))
                continue;
            QByteArray bytes = mime->data(type);
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
        // An in-process image put there as an object rather than bytes.
        if (mime->hasImage()) {
            QImage image = qvariant_cast<QImage>(mime->imageData());
            if (!image.isNull())
                return image;
        }
        return std::nullopt;
    }

    std::optional<QString> text() const override
    {
        const QMimeData* mime = current();
        if (!mime || !mime->hasText())
            return std::nullopt;
        return mime->text();
    }

    // Another program's text is read with its size known first, so a long one costs no copy and
    // no conversion; what that way cannot read goes through Qt's clipboard as before.
    BoundedText textUpTo(qint64 maxBytes) const override
    {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsClipboard())
            return Pasteboard::textUpTo(maxBytes);
        const ClipboardTextReader::Answer answer = m_reader.read(maxBytes, kReadTimeoutMs);
        switch (answer.status) {
        case ClipboardTextReader::Status::Read:
            return { QString::fromUtf8(answer.utf8), false };
        case ClipboardTextReader::Status::TooLong:
            return { std::nullopt, true };
        case ClipboardTextReader::Status::NotOffered:
            return Pasteboard::textUpTo(maxBytes);
        case ClipboardTextReader::Status::Failed:
            break;
        }
        return {};
    }

    void writeText(const QString& text) override
    {
        auto* mime = new QMimeData;
        mime->setText(text);
        write(mime);
    }

    void writeImage(const QImage& image) override
    {
        auto* mime = new QMimeData;
        mime->setImageData(image);
        write(mime);
    }

    void writeFiles(const QStringList& paths) override
    {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        write(mime);
    }

    void clear() override { write(nullptr); }

private:
    static const QMimeData* current() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

    // No data at all gives the clipboard up: then nobody owns it.
    void write(QMimeData* mime)
    {
        m_writing = true;
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        m_writing = false;
        ++m_count;
    }

    // As long as Qt waits for a clipboard owner.
    static constexpr int kReadTimeoutMs = 5000;

    qint64 m_count = 0;
    bool m_writing = false;
    mutable ClipboardTextReader m_reader;
};

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::createDefault()
{
    return std::make_shared<QtPasteboard>();
}

} // namespace platform
