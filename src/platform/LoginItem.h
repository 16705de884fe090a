#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// Starting the program when the user logs in.
class LoginItem {
public:
    enum class Status {
        NotRegistered = 0,
        Enabled = 1,
        // Registered, but the desktop's session settings keep it from starting.
        RequiresApproval = 2,
        NotFound = 3,
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Each gives the reason when the change failed, nothing on success.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;

    static std::shared_ptr<LoginItem> createDefault();
};

} // namespace platform
