#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// Applications from the desktop entries of the XDG data folders (the user's first), defaults
// from mimeapps.list in the order of the XDG MIME Applications rules.
class WorkspaceLinux : public Workspace {
public:
    QString fullUserName() override;
    std::optional<QString> application(Role role) override;
    bool launch(const QString& desktopId) override;
    void frontmostApplication(QObject* context, std::function<void(const std::optional<RunningApp>&)> done) const override;
    void runningApplications(QObject* context, std::function<void(const QList<RunningApp>&)> done) const override;
    QString ownId() const override;
    void applicationIcon(const QString& id, QObject* context, std::function<void(const QIcon&)> done) const override;
    void fileIcon(const QString& path, QObject* context, std::function<void(const QIcon&)> done) const override;

    // Every installed entry, each id once (the first folder that has it wins).
    QList<DesktopFile> entries() const;
    std::optional<DesktopFile> entry(const QString& desktopId) const;
    // The default application for a MIME type, if one is installed.
    std::optional<QString> defaultFor(const QString& mimeType) const;

    static QStringList dataDirs();
    static QStringList mimeappsFiles();

private:
    // The running applications come from the X server's window hints, read on first need, named
    // by the desktop entries, which are read once off the main thread.
    class X11Applications& x11() const;
    mutable std::shared_ptr<X11Applications> m_x11;
};

} // namespace platform
