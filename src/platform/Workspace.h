#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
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

    // The application of the active window, looked at now and named once the installed
    // applications are known (they are read off the main thread): done gets it on the main thread,
    // at once when they are known, before this returns; none when no window is active. done is not
    // called once context is gone. Called on the main thread, as are the three below.
    virtual void frontmostApplication(QObject* context, std::function<void(const std::optional<RunningApp>&)> done) const = 0;
    // Applications with ordinary task-bar windows, in the window manager's order; given as above.
    virtual void runningApplications(QObject* context, std::function<void(const QList<RunningApp>&)> done) const = 0;
    // This program's own application id.
    virtual QString ownId() const = 0;
    // The icon of the application with this id, read off the main thread and kept: done gets it on
    // the main thread (at once when kept); null when there is no such application or icon.
    virtual void applicationIcon(const QString& id, QObject* context, std::function<void(const QIcon&)> done) const = 0;
    // The icon the desktop shows for a file of the kind at path, found off the main thread (the
    // file is never opened unless it is a regular file); null when there is none.
    virtual void fileIcon(const QString& path, QObject* context, std::function<void(const QIcon&)> done) const = 0;

    static std::shared_ptr<Workspace> createDefault();
};

} // namespace platform
