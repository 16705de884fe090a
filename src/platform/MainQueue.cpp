#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace platform::MainQueue {

void async(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void after(int ms, QObject* context, std::function<void()> fn)
{
    if (isMainThread()) {
        QTimer::singleShot(ms, context, std::move(fn));
        return;
    }
    QPointer<QObject> guard(context);
    async([ms, guard, fn = std::move(fn)]() mutable {
        if (guard)
            QTimer::singleShot(ms, guard.data(), std::move(fn));
    });
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace platform::MainQueue
