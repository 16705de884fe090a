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
    // Posted to context itself: a call still waiting when context goes is dropped with it.
    QMetaObject::invokeMethod(
        context, [ms, context, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, context, std::move(fn)); },
        Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace platform::MainQueue
