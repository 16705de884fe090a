#include "platform/NotificationHub.h"

#include "platform/MainQueue.h"

namespace platform {

NotificationHub& NotificationHub::shared()
{
    static auto* hub = new NotificationHub();
    return *hub;
}

void NotificationHub::post(const QString& name)
{
    if (MainQueue::isMainThread()) {
        emit posted(name);
        return;
    }
    MainQueue::async([this, name] { emit posted(name); });
}

QMetaObject::Connection NotificationHub::observe(const QString& name, QObject* context, std::function<void()> fn)
{
    return connect(this, &NotificationHub::posted, context, [name, fn = std::move(fn)](const QString& posted) {
        if (posted == name)
            fn();
    });
}

} // namespace platform
