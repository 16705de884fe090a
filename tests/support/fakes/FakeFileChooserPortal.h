#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace testing::orvinta {

// The desktop portal's file chooser on the test's private bus. Each request is answered as the
// chosen mode says: at once with the files in `chosen` (a user who picks them), with its request
// object only (a chooser the user has not answered yet), or not at all until answerLate() (a
// portal still starting). It keeps what it was asked and which requests were closed.
class FakeFileChooserPortal : public QDBusVirtualObject {
public:
    enum class Mode { answer, takeOnly, late };

    // Owns the portal's name on bus (a connection of the caller's own).
    FakeFileChooserPortal(QDBusConnection bus, Mode mode, QStringList chosen = {});
    ~FakeFileChooserPortal() override;

    bool registered() const { return m_registered; }
    // Replies to the request left unanswered in the late mode and answers it with `chosen`.
    void answerLate();
    // Drops off the bus without a word, as a portal that crashes does.
    void leaveBus();

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override;
    QString introspect(const QString&) const override { return {}; }

    int requests = 0;
    // What the last request asked, and the path of its request object.
    QString parentWindow;
    QString title;
    QVariantMap options;
    QString requestPath;
    // The request objects closed by the caller.
    QStringList closed;

private:
    void reply(const QDBusMessage& call, const QDBusConnection& connection, bool respond);

    QDBusConnection m_bus;
    Mode m_mode;
    QStringList m_chosen;
    bool m_registered = false;
    QDBusMessage m_unanswered;
};

} // namespace testing::orvinta
