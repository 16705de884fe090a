/*
 * Gathers Qt's messages in file-wide state shared under one mutex, since a Qt message handler is a
 * plain function with no object to reach. Constructing empties the list before installing the
 * handler; destroying puts the previous handler back.
 */
#include "support/MessageCatcher.h"

#include <QMutex>
#include <QMutexLocker>

namespace testing::orvinta {

namespace {

QMutex mutex;
QStringList caught;
QtMessageHandler forwardTo = nullptr;

} // namespace

MessageCatcher::MessageCatcher()
{
    QMutexLocker lock(&mutex);
    caught.clear();
    m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    forwardTo = m_previous;
}

MessageCatcher::~MessageCatcher()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&mutex);
    forwardTo = nullptr;
}

QStringList MessageCatcher::containing(const QString& text) const
{
    QMutexLocker lock(&mutex);
    return caught.filter(text);
}

void MessageCatcher::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QtMessageHandler next = nullptr;
    {
        QMutexLocker lock(&mutex);
        caught << message;
        next = forwardTo;
    }
    // Called after the lock is released, so a slow handler holds up neither other threads'
    // messages nor containing().
    if (next)
        next(type, context, message);
}

} // namespace testing::orvinta
