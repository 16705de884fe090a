#include "support/fakes/FakeFileChooserPortal.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QUrl>

namespace testing::orvinta {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

FakeFileChooserPortal::FakeFileChooserPortal(QDBusConnection bus, Mode mode, QStringList chosen)
    : m_bus(std::move(bus))
    , m_mode(mode)
    , m_chosen(std::move(chosen))
{
    // The request objects live below the portal's object.
    m_registered = m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath) && m_bus.registerService(kService);
}

FakeFileChooserPortal::~FakeFileChooserPortal()
{
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
}

bool FakeFileChooserPortal::handleMessage(const QDBusMessage& call, const QDBusConnection& connection)
{
    if (call.interface() == QLatin1String("org.freedesktop.portal.Request") && call.member() == QLatin1String("Close")) {
        closed << call.path();
        connection.send(call.createReply());
        return true;
    }
    if (call.interface() != QLatin1String("org.freedesktop.portal.FileChooser") || call.member() != QLatin1String("OpenFile"))
        return false;
    ++requests;
    parentWindow = call.arguments().value(0).toString();
    title = call.arguments().value(1).toString();
    options = qdbus_cast<QVariantMap>(call.arguments().value(2));
    requestPath = QStringLiteral("%1/request/%2/%3")
                      .arg(kPath, call.service().mid(1).replace(u'.', u'_'), options.value(QStringLiteral("handle_token")).toString());
    if (m_mode == Mode::late) {
        call.setDelayedReply(true);
        m_unanswered = call;
        return true;
    }
    reply(call, connection, m_mode == Mode::answer);
    return true;
}

void FakeFileChooserPortal::answerLate()
{
    reply(m_unanswered, m_bus, true);
}

void FakeFileChooserPortal::leaveBus()
{
    const QString name = m_bus.name();
    // The connection closes once no object refers to it.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

void FakeFileChooserPortal::reply(const QDBusMessage& call, const QDBusConnection& connection, bool respond)
{
    connection.send(call.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
    if (!respond)
        return;
    QStringList uris;
    for (const QString& path : m_chosen)
        uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage response = QDBusMessage::createSignal(requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    response << 0u << QVariantMap { { QStringLiteral("uris"), uris } };
    connection.send(response);
}

} // namespace testing::orvinta
