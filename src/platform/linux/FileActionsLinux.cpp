/*
 * Opens files through the desktop's default handler and reveals them by asking the file manager
 * over D-Bus, a call that holds up the calling thread until it is answered.
 */
#include "platform/FileActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {

class DesktopFileActions : public FileActions {
public:
    void open(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    void reveal(const QString& path) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
        // Waits at most three seconds for the answer.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        // An error or a timeout also comes back as a message, of another type. The folder then
        // opens without the file being selected.
        if (reply.type() != QDBusMessage::ReplyMessage)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
};

} // namespace

std::shared_ptr<FileActions> FileActions::createDefault()
{
    return std::make_shared<DesktopFileActions>();
}

} // namespace platform
