/*
 * Keeps the state of one key and publishes it through changed(). connect() and disconnect() first
 * drop whatever is running, then reset the state and write to the keyring. refresh() reads the key
 * back from the keyring and hands it to request(), whose completion ends in finish(). Keyring and
 * network answers pass through m_gate, so one that was dropped on its way can't touch the state of
 * a newer key.
 */
#include "ai_usage/OpenRouterUsageService.h"

#include "app/Keychain.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <QJsonDocument>

namespace {

// The key is stored under this name; with another one, keys saved earlier would no longer be
// found.
const QString kAccount = QStringLiteral("openrouter_ai");
// The keyring's word on the key stored last, the key read for a fetch, and the fetch.
const QString kKeyChoice = QStringLiteral("key");
const QString kKeyringRead = QStringLiteral("keyring read");
const QString kFetch = QStringLiteral("fetch");
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

QString rejectedText() { return QStringLiteral("OpenRouter didn't accept the key."); }
QString unreadableText() { return QStringLiteral("OpenRouter's reply wasn't readable. Try again shortly."); }

} // namespace

OpenRouterUsageService::OpenRouterUsageService(Keychain& keychain, platform::Defaults& defaults, int timeoutMs,
    QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_base(platform::Http::serviceBase(QStringLiteral("openrouter.ai"),
          QUrl(defaults.stringValue("openrouter_base_url", QString()))))
    , m_timeoutMs(timeoutMs)
{
    m_hasKey = !m_keychain.get(kAccount).value_or(QString()).isEmpty();
    // The keyring answers the first read later.
    QObject::connect(&m_keychain, &Keychain::keyChanged, this, [this](const QString& key) {
        if (key != kAccount)
            return;
        const bool hasKey = !m_keychain.get(kAccount).value_or(QString()).isEmpty();
        // Listeners hear only that a key appeared or went; one key replaced by another changes
        // nothing here.
        if (hasKey == m_hasKey)
            return;
        m_hasKey = hasKey;
        emit changed();
    });
}

OpenRouterUsageService::~OpenRouterUsageService() = default;

OpenRouterUsageService& OpenRouterUsageService::shared()
{
    // Never deleted, so its destructor doesn't run among those of other statics at exit.
    static auto* service = new OpenRouterUsageService(Keychain::shared(), platform::Defaults::shared());
    return *service;
}

void OpenRouterUsageService::abandonFetch()
{
    m_gate.dropAll();
    m_fetch.reset(); // aborts its request
    // finish() doesn't run for a dropped fetch, so the flag is cleared here; left set, it would
    // make request() return early from then on.
    m_loading = false;
}

void OpenRouterUsageService::connect(const QString& key)
{
    const QString trimmed = key.trimmed();
    // Comes before the ask below, because dropAll() would otherwise take the new ticket too.
    abandonFetch();
    const AnswerGate::Ticket saving = m_gate.ask(kKeyChoice);
    // Set before the keyring is called: it may answer inside set(), and the handler reads this
    // flag.
    m_hasKey = !trimmed.isEmpty();
    m_keyNotSaved = false;
    m_keyRejected = false;
    m_info.reset();
    m_error.reset();
    m_keychain.set(trimmed, kAccount, this,
        m_gate.guard(saving, [this, removing = trimmed.isEmpty()](Keychain::SetResult result) {
            if (result == Keychain::SetResult::Failed) {
                // Ends the fetch that refresh() may have started with the refused key. It also
                // drops the saving ticket, which is how connect() notices, after set() returns,
                // that it has to stop.
                abandonFetch();
                // Nothing changed in the keyring: whatever key was there still is.
                m_hasKey = !m_keychain.get(kAccount).value_or(QString()).isEmpty();
                m_error = removing ? QStringLiteral("The keyring didn't remove the key.")
                                   : QStringLiteral("Couldn't save the key to your keyring.");
                emit changed();
            } else if (result == Keychain::SetResult::MemoryOnly && m_hasKey) {
                // Reached only with a non-empty key: a removal leaves nothing that could be lost
                // at the end of the run.
                m_keyNotSaved = true;
                emit changed();
            }
        }));
    // A keyring that refused at once has been handled.
    if (!m_gate.wanted(saving))
        return;
    // Announced here because refresh() emits nothing by itself; after an empty key no request
    // follows that would do it.
    emit changed();
    refresh();
}

void OpenRouterUsageService::disconnect()
{
    abandonFetch();
    m_hasKey = false;
    m_keyNotSaved = false;
    m_keyRejected = false;
    m_info.reset();
    m_error.reset();
    // The state is cleared before this call, since a keyring that fails at once runs the handler
    // inside set(), and its m_hasKey and m_error must not be overwritten afterwards.
    m_keychain.set(QString(), kAccount, this, m_gate.guard(m_gate.ask(kKeyChoice), [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        m_hasKey = !m_keychain.get(kAccount).value_or(QString()).isEmpty();
        m_error = QStringLiteral("The keyring didn't remove the key.");
        emit changed();
    }));
    emit changed();
}

void OpenRouterUsageService::refresh()
{
    // A connect or disconnect while the keyring is being asked makes its answer stale.
    m_keychain.fetch(kAccount, this, m_gate.guard(m_gate.ask(kKeyringRead), [this](const std::optional<QString>& key) {
        request(key.value_or(QString()));
    }));
}

void OpenRouterUsageService::request(const QString& key)
{
    // An empty key means that none is stored. While a fetch runs, a second refresh sends nothing
    // and relies on the first one's result.
    if (key.isEmpty() || m_loading)
        return;
    m_loading = true;
    emit changed();

    platform::HttpRequest request;
    // The path starts with a slash, so it replaces a path in m_base instead of extending it.
    request.url = m_base.resolved(QUrl(QStringLiteral("/api/v1/key")));
    request.headers.append({ "Authorization", "Bearer " + key.toUtf8() });
    request.timeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxReplyBytes;
    request.carriesSecret = true;
    m_fetch = std::make_unique<QObject>();
    m_gate.send(m_gate.ask(kFetch), std::move(request), m_fetch.get(), [this](const platform::HttpResponse& response) {
        // These two statuses alone set keyRejected(); an unreachable server or a garbled reply
        // says nothing about the key.
        if (response.status == 401 || response.status == 403)
            return finish(std::nullopt, rejectedText(), true);
        if (response.status == 0 || response.tooLarge)
            return finish(std::nullopt,
                response.error.isEmpty() ? QStringLiteral("OpenRouter couldn't be reached.") : response.error);
        // Any other status is read like a good one: the body decides.
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        auto info = doc.isObject() ? OpenRouterLogic::parse(doc.object()) : std::nullopt;
        if (!info)
            return finish(std::nullopt, unreadableText());
        finish(std::move(info), std::nullopt);
    });
}

void OpenRouterUsageService::finish(std::optional<OpenRouterKeyInfo> info, std::optional<QString> error, bool rejected)
{
    m_fetch.release()->deleteLater(); // this completion is running inside it
    m_loading = false;
    m_keyRejected = rejected;
    if (info) {
        m_info = std::move(info);
        m_error.reset();
    } else {
        // m_info is left as it was, so the figures of the last good fetch remain beside the error.
        m_error = std::move(error);
    }
    emit changed();
}
