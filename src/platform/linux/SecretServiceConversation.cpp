#include "platform/linux/SecretServiceConversation.h"

#include "platform/Bus.h"
#include "platform/MainQueue.h"
#include "platform/QuitSaves.h"
#include "platform/linux/SecretServiceTypes.h"
#include "platform/linux/SecretTransferCipher.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::secretservice {

namespace {

using Lookup = SecretStore::Lookup;
using Status = SecretStore::Status;
using Paths = QList<QDBusObjectPath>;


const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// Stored in every item so that items written by earlier versions of the program keep matching.
const QString kSchema = QStringLiteral("com.orvinta.Keychain");
const QString kNoObject = QStringLiteral("/");

constexpr int kCallTimeoutMs = 5000;
// A prompt waits for the user.
constexpr int kPromptTimeoutMs = 120000;

// Waits in the calling thread for a prompt's Completed signal.
class PromptWaiter : public QObject {
    Q_OBJECT
public:
    explicit PromptWaiter(QString service)
        : m_service(std::move(service))
    {
    }

    QEventLoop loop;
    bool completed = false;
    bool dismissed = true;
    QVariant result;

public slots:
    void onCompleted(const QDBusMessage& message)
    {
        // Only the keyring that made the prompt says how it ended.
        if (message.service() != m_service)
            return;
        completed = true;
        if (message.signature() == QLatin1String("bv")) {
            dismissed = message.arguments().at(0).toBool();
            result = message.arguments().at(1).value<QDBusVariant>().variant();
        }
        loop.quit();
    }

private:
    // The keyring's unique name on the bus.
    QString m_service;
};

// Quitting waits for no answer the program only wanted to read: from then on every lookup fails
// at once, and a lookup or a prompt waiting for its answer gives up, so work still queued for the
// keyring ends in no time. A write or removal already asked for goes on until the quit's deadline
// (QuitSaves), so that a key just typed still reaches the keyring; it asks the user nothing more.
class Quitting {
public:
    static Quitting& shared()
    {
        static auto* quitting = new Quitting();
        return *quitting;
    }

    void watchQuit()
    {
        std::call_once(m_watching, [this] { QuitSaves::onBegin([this] { begin(); }); });
    }

    bool started() const
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

    // Runs loop until it is quit, unless the program quits first: at once for a loop that gives
    // up at quit, at the quit's deadline for one that goes on. False when the quit ended it.
    bool wait(QEventLoop& loop, bool goesOnAtQuit)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_started && !goesOnAtQuit)
                return false;
            m_waiting.insert({ &loop, goesOnAtQuit });
            if (m_started)
                endAtDeadline(&loop);
        }
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        std::lock_guard lock(m_mutex);
        m_waiting.erase(&loop);
        return !m_started || QuitSaves::Clock::now() < QuitSaves::deadline();
    }

private:
    void begin()
    {
        std::lock_guard lock(m_mutex);
        m_started = true;
        // Each loop lives in the keyring's thread: the quit reaches it there.
        for (const auto& [loop, goesOn] : m_waiting) {
            if (goesOn)
                endAtDeadline(loop);
            else
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }

    // m_mutex held.
    static void endAtDeadline(QEventLoop* loop)
    {
        QMetaObject::invokeMethod(loop, [loop] {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(QuitSaves::deadline() - QuitSaves::Clock::now());
            QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), loop, &QEventLoop::quit);
        }, Qt::QueuedConnection);
    }

    mutable std::mutex m_mutex;
    std::once_flag m_watching;
    bool m_started = false;
    std::map<QEventLoop*, bool> m_waiting;
};

// One conversation with the secrets service; every failed or malformed reply ends it as a failure.
class SecretService {
public:
    // A conversation that saves goes on at quit, within the quit's deadline.
    enum class AtQuit { GiveUp, GoOn };

    explicit SecretService(AtQuit atQuit = AtQuit::GiveUp)
        : m_bus(Bus::session())
        , m_goesOnAtQuit(atQuit == AtQuit::GoOn)
    {
        secretservice::registerTypes();
    }

    bool connected() const { return m_bus.isConnected(); }

    bool present() const
    {
        if (!m_bus.isConnected())
            return false;
        const auto owned = askBus(QStringLiteral("NameHasOwner"), { kBusName }, "b");
        if (owned && owned->constFirst().toBool())
            return true;
        const auto activatable = askBus(QStringLiteral("ListActivatableNames"), {}, "as");
        return activatable && activatable->constFirst().toStringList().contains(kBusName);
    }

    // The unlocked items and the locked ones carrying these attributes.
    std::optional<std::pair<Paths, Paths>> search(const Attributes& attributes)
    {
        const auto reply
            = call(kServicePath, kServiceInterface, "SearchItems", { QVariant::fromValue(attributes) }, "aoao");
        if (!reply)
            return std::nullopt;
        return std::pair { qdbus_cast<Paths>(reply->at(0)), qdbus_cast<Paths>(reply->at(1)) };
    }

    // The objects now unlocked, after the user was asked if the service needs to.
    std::optional<Paths> unlock(const Paths& objects)
    {
        const auto reply = call(kServicePath, kServiceInterface, "Unlock", { QVariant::fromValue(objects) }, "aoo");
        if (!reply)
            return std::nullopt;
        Paths unlocked = qdbus_cast<Paths>(reply->at(0));
        const auto prompted = prompt(reply->at(1).value<QDBusObjectPath>());
        if (!prompted)
            return std::nullopt;
        if (prompted->isValid())
            unlocked += qdbus_cast<Paths>(*prompted);
        return unlocked;
    }

    // The collection the "default" alias names, made first when there is none.
    std::optional<QDBusObjectPath> defaultCollection()
    {
        const auto alias = call(kServicePath, kServiceInterface, "ReadAlias", { QStringLiteral("default") }, "o");
        if (!alias)
            return std::nullopt;
        const auto path = alias->at(0).value<QDBusObjectPath>();
        if (path.path() != kNoObject)
            return path;

        const QVariantMap properties {
            { QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring") },
        };
        const auto created = call(kServicePath, kServiceInterface, "CreateCollection",
            { properties, QStringLiteral("default") }, "oo");
        if (!created)
            return std::nullopt;
        auto collection = created->at(0).value<QDBusObjectPath>();
        const auto prompted = prompt(created->at(1).value<QDBusObjectPath>());
        if (!prompted)
            return std::nullopt;
        if (prompted->isValid())
            collection = qdbus_cast<QDBusObjectPath>(*prompted);
        if (collection.path().isEmpty() || collection.path() == kNoObject)
            return std::nullopt;
        return collection;
    }

    // Opens a session whose secrets cross the bus encrypted. Only when the service refuses that
    // (it answers OpenSession with an error) does it fall back to a plain session.
    bool openSession()
    {
        auto cipher = SecretTransferCipher::create();
        if (!cipher)
            return false;
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, kServicePath, kServiceInterface, "OpenSession");
        message.setArguments({ QString::fromLatin1(SecretTransferCipher::kAlgorithm),
            QVariant::fromValue(QDBusVariant(cipher->publicKey())) });
        const QDBusMessage reply = exchange(message);
        if (reply.type() == QDBusMessage::ErrorMessage && refusedByService(QDBusError(reply)))
            return openPlainSession();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("vo"))
            return false;
        const QVariant output = reply.arguments().at(0).value<QDBusVariant>().variant();
        if (output.metaType() != QMetaType::fromType<QByteArray>() || !cipher->agree(output.toByteArray()))
            return false;
        m_session = reply.arguments().at(1).value<QDBusObjectPath>();
        m_cipher = std::move(cipher);
        return true;
    }

    std::optional<QByteArray> secret(const QDBusObjectPath& item)
    {
        const auto reply
            = call(item.path(), kItemInterface, "GetSecret", { QVariant::fromValue(m_session) }, "(oayays)");
        if (!reply)
            return std::nullopt;
        const Secret secret = qdbus_cast<Secret>(reply->at(0));
        if (!m_cipher)
            return secret.value;
        return m_cipher->decrypt(secret.parameters, secret.value);
    }

    bool createItem(const QDBusObjectPath& collection, const QString& label, const Attributes& attributes,
        const QByteArray& data)
    {
        const QVariantMap properties {
            { QStringLiteral("org.freedesktop.Secret.Item.Label"), label },
            { QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes) },
        };
        Secret secret { m_session, {}, data, QStringLiteral("text/plain") };
        if (m_cipher) {
            const auto sealed = m_cipher->encrypt(data);
            if (!sealed)
                return false;
            secret.parameters = sealed->iv;
            secret.value = sealed->data;
        }
        const auto reply = call(collection.path(), kCollectionInterface, "CreateItem",
            { properties, QVariant::fromValue(secret), true }, "oo");
        return reply && prompt(reply->at(1).value<QDBusObjectPath>());
    }

    bool deleteItem(const QDBusObjectPath& item)
    {
        const auto reply = call(item.path(), kItemInterface, "Delete", {}, "o");
        return reply && prompt(reply->at(0).value<QDBusObjectPath>());
    }

    ~SecretService()
    {
        if (!m_session.path().isEmpty() && m_session.path() != kNoObject)
            m_bus.send(QDBusMessage::createMethodCall(kBusName, m_session.path(), kSessionInterface, "Close"));
    }

private:
    // An answer from the service itself, rather than a bus that could not deliver the call.
    static bool refusedByService(const QDBusError& error)
    {
        switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
        case QDBusError::Disconnected:
        case QDBusError::ServiceUnknown:
        case QDBusError::NoServer:
        case QDBusError::NoMemory:
            return false;
        default:
            return true;
        }
    }

    bool openPlainSession()
    {
        static std::once_flag told;
        std::call_once(told, [] {
            qWarning("Orvinta: the keyring refuses encrypted transfers; secrets cross the session bus unencrypted");
        });
        const auto reply = call(kServicePath, kServiceInterface, "OpenSession",
            { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) }, "vo");
        if (!reply)
            return false;
        m_session = reply->at(1).value<QDBusObjectPath>();
        return true;
    }

    std::optional<QVariantList> call(const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments, const char* signature)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = exchange(message);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(signature))
            return std::nullopt;
        m_service = reply.service();
        return reply.arguments();
    }

    // The bus's own answer, with the same deadline as the keyring's.
    std::optional<QVariantList> askBus(const QString& method, const QVariantList& arguments, const char* signature) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        const QDBusMessage reply = exchange(message);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(signature))
            return std::nullopt;
        return reply.arguments();
    }

    // The reply, or an error when the call failed, timed out or the program quit meanwhile.
    QDBusMessage exchange(const QDBusMessage& message) const
    {
        const QDBusMessage gaveUp = message.createErrorReply(QDBusError::NoReply, QString());
        int timeoutMs = kCallTimeoutMs;
        if (Quitting::shared().started()) {
            if (!m_goesOnAtQuit)
                return gaveUp;
            const auto left = std::chrono::floor<std::chrono::milliseconds>(QuitSaves::deadline() - QuitSaves::Clock::now());
            if (left.count() <= 0)
                return gaveUp;
            timeoutMs = int(std::min<qint64>(timeoutMs, left.count()));
        }
        // The blocking calls are for callers that chose to wait; the main thread runs no loop here.
        if (MainQueue::isMainThread())
            return m_bus.call(message, QDBus::Block, timeoutMs);
        QDBusPendingCall pending = m_bus.asyncCall(message, timeoutMs);
        if (!pending.isFinished()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            if (!Quitting::shared().wait(loop, m_goesOnAtQuit) || !pending.isFinished())
                return gaveUp;
        }
        return pending.reply();
    }

    // Lets the user answer the prompt at this path ("/" means none is needed). The value it
    // completed with (invalid when there was no prompt), or nothing when it was dismissed, failed
    // or went unanswered.
    std::optional<QVariant> prompt(const QDBusObjectPath& path)
    {
        if (path.path() == kNoObject)
            return QVariant();
        // Nobody is there to answer once the program quits.
        if (Quitting::shared().started())
            return std::nullopt;
        PromptWaiter waiter(m_service);
        // Matched by the prompt's own path rather than by the service's name: a match on a name
        // makes Qt ask the bus for its owner while it holds the connection, which every call on
        // the main thread then waits for.
        if (!m_bus.connect(QString(), path.path(), kPromptInterface, "Completed", &waiter,
                SLOT(onCompleted(QDBusMessage))))
            return std::nullopt;
        if (call(path.path(), kPromptInterface, "Prompt", { QString() }, "")) {
            QTimer::singleShot(kPromptTimeoutMs, &waiter.loop, &QEventLoop::quit);
            Quitting::shared().wait(waiter.loop, false);
            // Not waited for: the answer changes nothing, and quitting must not wait either.
            if (!waiter.completed)
                m_bus.send(QDBusMessage::createMethodCall(kBusName, path.path(), kPromptInterface, "Dismiss"));
        }
        m_bus.disconnect(QString(), path.path(), kPromptInterface, "Completed", &waiter,
            SLOT(onCompleted(QDBusMessage)));
        if (!waiter.completed || waiter.dismissed)
            return std::nullopt;
        return waiter.result;
    }

    QDBusConnection m_bus;
    const bool m_goesOnAtQuit;
    // The unique name of the keyring that answered last.
    QString m_service;
    QDBusObjectPath m_session;
    // Set when the session is encrypted.
    std::unique_ptr<SecretTransferCipher> m_cipher;
};

Attributes attributes(const QString& service, const QString& account)
{
    return {
        { QStringLiteral("service"), service },
        { QStringLiteral("account"), account },
        { QStringLiteral("xdg:schema"), kSchema },
    };
}

// A failed call means "no store here" only when the session has no secrets service at all.
Status failure(const SecretService& secrets)
{
    if (Quitting::shared().started())
        return Status::Failed;
    return secrets.present() ? Status::Failed : Status::Unavailable;
}

} // namespace

Status write(const QString& service, const QString& account, const QByteArray& data)
{
    SecretService secrets(SecretService::AtQuit::GoOn);
    if (!secrets.connected())
        return Status::Unavailable;
    const auto collection = secrets.defaultCollection();
    if (!collection)
        return failure(secrets);
    const auto opened = secrets.unlock({ *collection });
    if (!opened || opened->isEmpty() || !secrets.openSession())
        return failure(secrets);
    if (!secrets.createItem(*collection, QStringLiteral("Orvinta: %1").arg(account), attributes(service, account),
            data))
        return failure(secrets);
    return Status::Ok;
}

Status erase(const QString& service, const QString& account)
{
    SecretService secrets(SecretService::AtQuit::GoOn);
    if (!secrets.connected())
        return Status::Unavailable;
    const auto found = secrets.search(attributes(service, account));
    if (!found)
        return failure(secrets);
    auto [items, locked] = *found;
    if (!locked.isEmpty()) {
        const auto opened = secrets.unlock(locked);
        if (!opened)
            return failure(secrets);
        for (const QDBusObjectPath& item : locked) {
            if (!opened->contains(item))
                return failure(secrets);
        }
        items += locked;
    }
    for (const QDBusObjectPath& item : items) {
        if (!secrets.deleteItem(item))
            return failure(secrets);
    }
    return Status::Ok;
}

Lookup lookUp(const QString& service, const QString& account)
{
    SecretService secrets;
    if (!secrets.connected())
        return { Status::Unavailable, {} };
    const auto found = secrets.search(attributes(service, account));
    if (!found)
        return { failure(secrets), {} };
    auto [unlocked, locked] = *found;
    if (unlocked.isEmpty() && locked.isEmpty())
        return { Status::NotFound, {} };
    if (unlocked.isEmpty()) {
        const auto opened = secrets.unlock(locked);
        if (!opened || opened->isEmpty())
            return { failure(secrets), {} };
        unlocked = *opened;
    }
    if (!secrets.openSession())
        return { failure(secrets), {} };
    const auto data = secrets.secret(unlocked.first());
    if (!data)
        return { failure(secrets), {} };
    return { Status::Ok, *data };
}

bool present()
{
    return SecretService().present();
}

void giveUpAtQuit()
{
    Quitting::shared().watchQuit();
}

} // namespace platform::secretservice

#include "SecretServiceConversation.moc"
