#include "platform/FileViewer.h"

#include "FileManagerProxy.h"
#include "PreviewerProxy.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform {

namespace {

// The desktop answers on the main thread; a failed call falls back to open there.
void onFailure(const QDBusPendingCall& call, std::function<void()> fallback)
{
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallback = std::move(fallback)] {
        if (watcher->isError())
            fallback();
        watcher->deleteLater();
    });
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
        OrgGnomeNautilusPreviewerInterface previewer(
            "org.gnome.NautilusPreviewer", "/org/gnome/NautilusPreviewer", QDBusConnection::sessionBus());
        // Only a previewer already running: starting one on demand could take seconds.
        if (!previewer.connection().interface()->isServiceRegistered(previewer.service())) {
            m_open(url);
            return;
        }
        onFailure(previewer.ShowFile(url.toString(QUrl::FullyEncoded), 0, false), [open = m_open, url] { open(url); });
    }

    void reveal(const QString& path) override
    {
        const QFileInfo info(path);
        const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
        OrgFreedesktopFileManager1Interface manager(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", QDBusConnection::sessionBus());
        onFailure(manager.ShowItems({ QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) }, QString()),
            [open = m_open, folder] { open(folder); });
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
