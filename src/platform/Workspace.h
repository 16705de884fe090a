#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// A running application as the desktop knows it: its desktop-entry id (the application id) and
// its display name. Either may be missing.
struct RunningApp {
    std::optional<QString> id;
    std::optional<QString> name;

    bool operator==(const RunningApp&) const = default;
};

// The user's account and the desktop's applications: installed ones by role, which one is in
// front, which ones have windows, their icons.
class Workspace {
public:
    // Applications the panel opens by what they are for, not by name.
    enum class Role { webBrowser, fileManager, terminal, textEditor, systemSettings };

    virtual ~Workspace() = default;

    // The account's full name; empty when none is set.
    virtual QString fullUserName() = 0;
    // The desktop-entry id of the installed application that fills role, if any.
    virtual std::optional<QString> application(Role role) = 0;
    // Starts the application of a desktop-entry id on its own; false when it could not start.
    virtual bool launch(const QString& desktopId) = 0;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApp> frontmostApplication() const = 0;
    // Applications with ordinary task-bar windows, in the window manager's order.
    virtual QList<RunningApp> runningApplications() const = 0;
    // This program's own application id.
    virtual QString ownId() const = 0;
    // The icon of the application with this id; null when there is no such application.
    virtual QIcon applicationIcon(const QString& id) const = 0;
    // The icon the desktop shows for a file; null when there is none.
    virtual QIcon fileIcon(const QString& path) const = 0;

    static std::shared_ptr<Workspace> createDefault();
};

} // namespace platform
