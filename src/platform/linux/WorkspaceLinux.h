#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Applications from the desktop entries of the XDG data folders (the user's first), defaults
// from mimeapps.list in the order of the XDG MIME Applications rules.
class WorkspaceLinux : public Workspace {
public:
    QString fullUserName() override;
    std::optional<QString> application(Role role) override;
    bool launch(const QString& desktopId) override;

    // Every installed entry, each id once (the first folder that has it wins).
    QList<DesktopEntry> entries() const;
    std::optional<DesktopEntry> entry(const QString& desktopId) const;
    // The default application for a MIME type, if one is installed.
    std::optional<QString> defaultFor(const QString& mimeType) const;

    static QStringList dataDirs();
    static QStringList mimeappsFiles();
};

} // namespace platform
