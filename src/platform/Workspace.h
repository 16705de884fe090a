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

// The desktop's applications: which one is in front, which ones have windows, their icons.
class Workspace {
public:
    virtual ~Workspace() = default;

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
