/*
 * Connects three AppUpdater signals to message boxes. A handler that shows something first tells
 * UpdateWindowsDelegate, then builds the message with box() and passes it to present(). The
 * updater is also the context of the connections, so they end with it, while the center is
 * captured by reference and must outlive them.
 */
#include "settings/UpdateDialogs.h"

#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "settings/AppUpdater.h"
#include "settings/AppVersion.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace UpdateDialogs {

namespace {

QMessageBox* box(QMessageBox::Icon icon, const QString& text, const QString& detail)
{
    auto* message = new QMessageBox(icon, QStringLiteral("Orvinta"), text);
    // The box has no parent and no caller keeps it, so closing it is what frees it.
    message->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps Qt from guessing that a text with tags in it is rich text.
    message->setTextFormat(Qt::PlainText);
    message->setInformativeText(detail);
    return message;
}

void present(QMessageBox* message)
{
    platform::Platform::get<platform::OverlayWindows>().presentWindow(message);
}

} // namespace

void attach(AppUpdater& updater, const LiveActivityCenter& center)
{
    QObject::connect(&updater, &AppUpdater::updateFound, &updater, [&center](const AppcastItem& item, bool) {
        UpdateWindowsDelegate::willShowUpdate(center, true);
        // A release without a short version is named by its build number, so build 42 reads
        // "Orvinta 42 is available."
        const QString version = item.shortVersion.isEmpty() ? QString::number(item.build) : item.shortVersion;
        auto* message = box(QMessageBox::Information, QStringLiteral("Orvinta %1 is available.").arg(version),
            QStringLiteral("You have %1. Update it with your package manager.")
                .arg(AppVersion::versionText(AppVersion::shortVersion(), AppVersion::buildNumber())));
        // Release notes are shown as they are written, never as markup.
        message->setDetailedText(item.notes);
        QPushButton* open = message->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
        message->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        message->setDefaultButton(open);
        // The link is copied because the item is only a reference passed to the signal, and the
        // click comes later. With the message as context, the connection goes when the box does.
        QObject::connect(open, &QPushButton::clicked, message, [link = item.link] { QDesktopServices::openUrl(link); });
        present(message);
    });
    QObject::connect(&updater, &AppUpdater::upToDate, &updater, [&center] {
        UpdateWindowsDelegate::willShowModalAlert(center);
        present(box(QMessageBox::Information, QStringLiteral("You're up to date."),
            QStringLiteral("Orvinta %1 is the newest version.")
                .arg(AppVersion::versionText(AppVersion::shortVersion(), AppVersion::buildNumber()))));
    });
    QObject::connect(&updater, &AppUpdater::checkFailed, &updater, [&center](const QString& reason, bool userInitiated) {
        // A failed check that the user did not ask for stays silent.
        if (!userInitiated)
            return;
        UpdateWindowsDelegate::willShowModalAlert(center);
        present(box(QMessageBox::Warning, QStringLiteral("Could not check for updates."), reason));
    });
}

} // namespace UpdateDialogs
