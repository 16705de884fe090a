/*
 * Opens, previews and reveals files, handling the answers of D-Bus services in callbacks. Opening
 * goes through the function given to create, which is also the fallback when a service fails.
 * preview takes two calls, one to learn whether the previewer runs and one to show the file, while
 * reveal needs a single call.
 */
#include "platform/FileViewer.h"

#include "platform/Bus.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

namespace {

const QString kPreviewer = QStringLiteral("org.gnome.NautilusPreviewer");
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// A call to a desktop service; one that fails or does not answer in time falls back to open. A
// service started by the call may take a while; nothing waits for it meanwhile.
void callOr(const QDBusMessage& message, std::function<void()> fallback)
{
    constexpr int kServiceTimeoutMs = 10000;
    Bus::call(
        Bus::session(), message, nullptr,
        [fallback = std::move(fallback)](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage)
                fallback();
        },
        kServiceTimeoutMs);
}

class DBusFileViewer : public FileViewer {
public:
    explicit DBusFileViewer(std::function<void(const QUrl&)> open)
        : m_open(std::move(open))
    {
    }

    void open(const QString& path) override { m_open(QUrl::fromLocalFile(path)); }

    void preview(const QString& path) override
    {
        const QUrl url = QUrl::fromLocalFile(path);
        // Only a previewer already running: starting one on demand could take seconds.
        QDBusMessage running = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        running << kPreviewer;
        // The callback holds copies of the open function and the URL instead of this, so it does
        // not depend on the viewer still existing when the answer comes.
        Bus::call(Bus::session(), running, nullptr, [open = m_open, url](const QDBusMessage& reply) {
            // A failed query counts as no previewer. value(0) of an empty argument list is an
            // invalid QVariant, which reads as false.
            if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool()) {
                open(url);
                return;
            }
            QDBusMessage show = QDBusMessage::createMethodCall(
                kPreviewer, QStringLiteral("/org/gnome/NautilusPreviewer"), kPreviewer, QStringLiteral("ShowFile"));
            // Qt derives the D-Bus signature from these C++ types, here string, 32-bit integer and
            // boolean; a literal of another type would change the call. Full encoding turns a
            // blank in the path into %20.
            show << url.toString(QUrl::FullyEncoded) << 0 << false;
            callOr(show, [open, url] { open(url); });
        });
    }

    void reveal(const QString& path) override
    {
        // The fallback opens the folder, not the file: asking to see where a file lies must not
        // launch it.
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        QDBusMessage show = QDBusMessage::createMethodCall(
            kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager, QStringLiteral("ShowItems"));
        show << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
        callOr(show, [open = m_open, folder] { open(folder); });
    }

private:
    std::function<void(const QUrl&)> m_open;
};

} // namespace

std::shared_ptr<FileViewer> FileViewer::create(std::function<void(const QUrl&)> open)
{
    return std::make_shared<DBusFileViewer>(std::move(open));
}

std::shared_ptr<FileViewer> FileViewer::createDefault()
{
    return create([](const QUrl& url) { QDesktopServices::openUrl(url); });
}

} // namespace platform
