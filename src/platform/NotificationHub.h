#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// Named in-process notifications ("OrvintaOpenPanel", …). Posts from any thread are delivered on
// the main thread.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    static NotificationHub& shared();

    void post(const QString& name);
    // Calls fn for each post of name until context is destroyed.
    QMetaObject::Connection observe(const QString& name, QObject* context, std::function<void()> fn);

signals:
    void posted(const QString& name);
};

} // namespace platform
