#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace testing::orvinta {

// Collects what Qt prints (qWarning and the like, from any thread) while it lives, and passes it
// on to the handler it replaced. One at a time.
class MessageCatcher {
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    // The messages caught so far that contain text.
    QStringList containing(const QString& text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous = nullptr;
};

} // namespace testing::orvinta
