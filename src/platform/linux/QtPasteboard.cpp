#include "platform/Pasteboard.h"
#include "platform/ImageFile.h"
#include "platform/linux/ClipboardReader.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <QUrl>
#include <mutex>

namespace platform {

namespace {

// Bounds on what one copy may bring in, far above what a user copies.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 128 * 1024 * 1024;

// The file paths of a text/uri-list, as QMimeData::urls reads it; empty unless all are local.
QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

QList<QUrl> uriList(const QByteArray& bytes)
{
    QList<QUrl> urls;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            urls << QUrl::fromEncoded(entry);
    }
    return urls;
}

// Decodes the bytes ourselves, under the picture bound: another program's oversized picture is
// "no picture" instead of a huge allocation.
std::optional<QImage> decodePicture(const QByteArray& bytes)
{
    QImage image = ImageFile::decode(bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}

PasteboardReading::BoundedText bounded(std::optional<QString> text, qint64 maxBytes)
{
    // Never shorter in UTF-8 than in UTF-16 code units: a long one needs no conversion.
    if (text && (text->size() > maxBytes || text->toUtf8().size() > maxBytes))
        return { std::nullopt, true };
    return { std::move(text), false };
}

// The X connection of the readings, one request at a time.
struct SharedReader {
    std::mutex mutex;
    ClipboardReader reader;
};

// A look at another program's copy on our own X connection, off the main thread.
class XcbReading : public PasteboardReading {
public:
    XcbReading(std::shared_ptr<SharedReader> shared, std::chrono::milliseconds deadline)
        : m_shared(std::move(shared))
        , m_wait(deadline)
    {
    }

    QStringList types() override
    {
        if (m_types || !m_answered)
            return m_types.value_or(QStringList());
        std::optional<QList<QByteArray>> names;
        {
            std::lock_guard lock(m_shared->mutex);
            names = m_shared->reader.targets(deadline());
        }
        if (!names) {
            m_answered = false;
            return {};
        }
        m_targets = *names;
        QStringList types;
        for (const QByteArray& name : std::as_const(m_targets))
            types << QString::fromLatin1(name);
        if (isText() && !types.contains(QLatin1String("text/plain")))
            types << QStringLiteral("text/plain");
        m_types = types;
        return types;
    }

    std::optional<QByteArray> data(const QString& type, qint64 maxBytes) override
    {
        return read(type.toLatin1(), maxBytes);
    }

    QStringList filePaths() override
    {
        const auto list = read("text/uri-list", kMaxListBytes);
        return list ? localPaths(uriList(*list)) : QStringList();
    }

    std::optional<QImage> image() override
    {
        types();
        for (const QByteArray& target : std::as_const(m_targets)) {
            if (!target.startsWith("image/"))
                continue;
            if (const auto bytes = read(target, kMaxPictureBytes)) {
                if (auto picture = decodePicture(*bytes))
                    return picture;
            }
        }
        return std::nullopt;
    }

    BoundedText textUpTo(qint64 maxBytes) override
    {
        types();
        // In the order of the encodings' reach; Latin-1 is never longer than its UTF-8.
        for (const char* target : { "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain" }) {
            if (!m_targets.contains(target))
                continue;
            bool tooLong = false;
            const auto bytes = read(target, maxBytes, &tooLong);
            if (tooLong)
                return { std::nullopt, true };
            if (!bytes)
                continue;
            return bounded(qstrcmp(target, "STRING") == 0 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes), maxBytes);
        }
        return {};
    }

    bool answered() const override { return m_answered; }

private:
    bool isText() const
    {
        return m_targets.contains("UTF8_STRING") || m_targets.contains("STRING") || m_targets.contains("TEXT")
            || m_targets.contains("COMPOUND_TEXT") || m_targets.contains("text/plain;charset=utf-8");
    }

    // The one deadline of this look, from its first request.
    qint64 deadline()
    {
        if (!m_deadline)
            m_deadline = QDeadlineTimer(m_wait).deadline();
        return *m_deadline;
    }

    std::optional<QByteArray> read(const QByteArray& target, qint64 maxBytes, bool* tooLong = nullptr)
    {
        types();
        if (!m_answered || !m_targets.contains(target))
            return std::nullopt;
        ClipboardReader::Answer answer;
        {
            std::lock_guard lock(m_shared->mutex);
            answer = m_shared->reader.read(target, maxBytes, deadline());
        }
        switch (answer.status) {
        case ClipboardReader::Status::Read:
            return answer.bytes;
        case ClipboardReader::Status::TooLong:
            if (tooLong)
                *tooLong = true;
            return std::nullopt;
        case ClipboardReader::Status::NotOffered:
            return std::nullopt;
        case ClipboardReader::Status::Failed:
            break;
        }
        m_answered = false;
        return std::nullopt;
    }

    std::shared_ptr<SharedReader> m_shared;
    std::chrono::milliseconds m_wait;
    std::optional<qint64> m_deadline;
    std::optional<QStringList> m_types;
    QList<QByteArray> m_targets;
    bool m_answered = true;
};

// Without X the clipboard is the process's own: its content is copied at once.
class CopiedReading : public PasteboardReading {
public:
    explicit CopiedReading(const QMimeData* mime)
    {
        if (!mime)
            return;
        m_types = mime->formats();
        for (const QString& type : std::as_const(m_types))
            m_data.insert(type, mime->data(type));
        if (mime->hasUrls())
            m_paths = localPaths(mime->urls());
        if (mime->hasImage())
            m_image = qvariant_cast<QImage>(mime->imageData());
        if (mime->hasText())
            m_text = mime->text();
    }

    QStringList types() override { return m_types; }
    std::optional<QByteArray> data(const QString& type, qint64 maxBytes) override
    {
        if (!m_data.contains(type) || m_data.value(type).size() > maxBytes)
            return std::nullopt;
        return m_data.value(type);
    }
    QStringList filePaths() override { return m_paths; }
    std::optional<QImage> image() override
    {
        for (auto it = m_data.cbegin(); it != m_data.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("image/"))) {
                if (auto picture = decodePicture(it.value()))
                    return picture;
            }
        }
        if (!m_image.isNull())
            return m_image;
        return std::nullopt;
    }
    BoundedText textUpTo(qint64 maxBytes) override { return bounded(m_text, maxBytes); }
    bool answered() const override { return true; }

private:
    QStringList m_types;
    QMap<QString, QByteArray> m_data;
    QStringList m_paths;
    QImage m_image;
    std::optional<QString> m_text;
};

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

    std::optional<QString> text() const override
    {
        const QMimeData* mime = current();
        if (!mime || !mime->hasText())
            return std::nullopt;
        return mime->text();
    }

    // Another program's copy is read on a connection of our own, never through Qt's clipboard,
    // whose every request may hold the main thread for seconds.
    std::unique_ptr<PasteboardReading> startReading(std::chrono::milliseconds deadline) override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return std::make_unique<CopiedReading>(current());
        return std::make_unique<XcbReading>(m_reader, deadline);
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

    qint64 m_count = 0;
    bool m_writing = false;
    std::shared_ptr<SharedReader> m_reader = std::make_shared<SharedReader>();
};

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::createDefault()
{
    return std::make_shared<QtPasteboard>();
}

} // namespace platform
