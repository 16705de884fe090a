#include "settings/AppUpdater.h"

#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/AppVersion.h"
#include "settings/UpdateDialogs.h"

#include <cstdio>
#include <utility>

#ifndef ORVINTA_UPDATE_FEED_URL
#define ORVINTA_UPDATE_FEED_URL ""
#endif
#ifndef ORVINTA_UPDATE_PUBLIC_KEY
#define ORVINTA_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const QString kAutomaticKey = QStringLiteral("updates_automatic");
const QString kLastCheckKey = QStringLiteral("updates_last_check");
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr int kFirstLookMs = 10 * 60 * 1000;
constexpr int kLookEveryMs = 60 * 60 * 1000;
constexpr int kTimeoutMs = 20000;

// The build setting holds the key's base64 (DER SubjectPublicKeyInfo); PEM is that, wrapped.
QByteArray pemFromBase64(const QByteArray& base64)
{
    if (base64.trimmed().isEmpty())
        return {};
    QByteArray pem = "-----BEGIN PUBLIC KEY-----\n";
    const QByteArray body = base64.trimmed();
    for (qsizetype i = 0; i < body.size(); i += 64)
        pem += body.mid(i, 64) + '\n';
    return pem + "-----END PUBLIC KEY-----\n";
}

} // namespace

namespace UpdateWindowsDelegate {

bool closeNotch(const LiveActivityCenter& center)
{
    const bool open = center.panelOpen();
    if (open)
        platform::NotificationHub::shared().post(QStringLiteral("OrvintaClosePanel"));
    return open;
}

void willShowUpdate(const LiveActivityCenter& center, bool shownByUs)
{
    if (shownByUs)
        closeNotch(center);
}

void willShowModalAlert(const LiveActivityCenter& center)
{
    closeNotch(center);
}

} // namespace UpdateWindowsDelegate

AppUpdater& AppUpdater::shared()
{
    static auto* updater = [] {
        auto* made = new AppUpdater(Config { QUrl(QStringLiteral(ORVINTA_UPDATE_FEED_URL)),
                                         pemFromBase64(QByteArrayLiteral(ORVINTA_UPDATE_PUBLIC_KEY)),
                                         AppVersion::buildNumber().toLongLong() },
            platform::Defaults::shared(), LiveActivityCenter::shared());
        UpdateDialogs::attach(*made, LiveActivityCenter::shared());
        return made;
    }();
    return *updater;
}

AppUpdater::AppUpdater(Config config, platform::Defaults& defaults, const LiveActivityCenter& center, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_defaults(defaults)
    , m_center(center)
{
    const QUrl& feed = m_config.feedUrl;
    if (!feed.isEmpty()) {
        const bool secure = feed.scheme() == u"https" || (feed.scheme() == u"http" && platform::Http::isLoopback(feed));
        m_configured = feed.isValid() && !feed.host().isEmpty() && secure && !m_config.publicKeyPem.isEmpty();
        if (!m_configured)
            std::fprintf(stderr, "Orvinta: the update feed %s is refused: it must be https with a public key\n",
                qPrintable(feed.toDisplayString()));
    }
    m_schedule.setSingleShot(false);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        m_schedule.setInterval(kLookEveryMs);
        runAutomaticCheckIfDue();
    });
}

bool AppUpdater::canCheck() const
{
    return m_configured && !m_checking;
}

bool AppUpdater::automaticChecks() const
{
    return m_defaults.boolValue(kAutomaticKey, true);
}

void AppUpdater::setAutomaticChecks(bool on)
{
    m_defaults.setBool(kAutomaticKey, on);
    emit changed();
}

bool AppUpdater::automaticCheckDue(bool enabled, const std::optional<QDateTime>& last, const QDateTime& now)
{
    if (!enabled)
        return false;
    // A last check in the future (the clock was set back) counts as long ago.
    return !last || *last > now || last->msecsTo(now) >= kDayMs;
}

void AppUpdater::startSchedule()
{
    if (!m_configured || m_schedule.isActive())
        return;
    m_schedule.start(kFirstLookMs);
}

void AppUpdater::runAutomaticCheckIfDue()
{
    if (!canCheck())
        return;
    const QDateTime now = platform::Platform::get<platform::Clock>().now();
    if (automaticCheckDue(automaticChecks(), m_defaults.dateValue(kLastCheckKey), now))
        startCheck(false);
}

void AppUpdater::checkForUpdates()
{
    if (!canCheck())
        return;
    const bool wasOpen = UpdateWindowsDelegate::closeNotch(m_center);
    m_checking = true;
    emit changed();
    // No window of ours to raise here: the dialog that follows raises itself.
    QTimer::singleShot(startDelayMs(wasOpen), this, [this] { startCheck(true); });
}

void AppUpdater::startCheck(bool userInitiated)
{
    // A user's check already holds the flag through its delay.
    if (!std::exchange(m_checking, true))
        emit changed();
    m_defaults.setDate(kLastCheckKey, platform::Platform::get<platform::Clock>().now());
    m_request = std::make_unique<QObject>();
    platform::HttpRequest feedRequest;
    feedRequest.url = m_config.feedUrl;
    feedRequest.timeoutMs = kTimeoutMs;
    feedRequest.maxBodyBytes = 4 * 1024 * 1024;
    auto& http = platform::Platform::get<platform::Http>();
    http.send(feedRequest, m_request.get(), [this, userInitiated](const platform::HttpResponse& feed) {
        if (!feed.ok())
            return fail(QStringLiteral("The update feed could not be read (%1).").arg(feed.error), userInitiated);
        platform::HttpRequest sigRequest;
        sigRequest.url = Appcast::signatureUrl(m_config.feedUrl);
        sigRequest.timeoutMs = kTimeoutMs;
        sigRequest.maxBodyBytes = 4096;
        platform::Platform::get<platform::Http>().send(sigRequest, m_request.get(),
            [this, userInitiated, body = feed.body](const platform::HttpResponse& signature) {
                if (!signature.ok())
                    return fail(QStringLiteral("The update feed's signature could not be read (%1).").arg(signature.error),
                        userInitiated);
                if (!Appcast::verify(body, signature.body, m_config.publicKeyPem))
                    return fail(QStringLiteral("The update feed's signature is not valid."), userInitiated);
                const auto items = Appcast::parse(body);
                if (!items)
                    return fail(QStringLiteral("The update feed could not be understood."), userInitiated);
                const auto newer = Appcast::newest(*items, m_config.currentBuild);
                finish();
                if (newer)
                    emit updateFound(*newer, userInitiated);
                else if (userInitiated)
                    emit upToDate();
            });
    });
}

void AppUpdater::finish()
{
    // Called from the request's own completion: the context goes once that has returned.
    if (m_request)
        m_request.release()->deleteLater();
    m_checking = false;
    emit changed();
}

void AppUpdater::fail(const QString& reason, bool userInitiated)
{
    finish();
    emit checkFailed(reason, userInitiated);
}
