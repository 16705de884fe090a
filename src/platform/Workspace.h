#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// The user's account and installed applications.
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

    static std::shared_ptr<Workspace> createDefault();
};

} // namespace platform
