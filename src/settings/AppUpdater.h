#pragma once

#include "settings/Appcast.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class LiveActivityCenter;
namespace platform {
class Clock;
class Defaults;
}

// Closes the panel and brings our window forward before an update window or alert shows, so it
// is never hidden behind the panel.
namespace UpdateWindowsDelegate {
// True when the panel was open; then it is asked to close ("OrvintaClosePanel").
bool closeNotch(const LiveActivityCenter& center);
// Before the dialog offering a release.
void willShowUpdate(const LiveActivityCenter& center, bool shownByUs);
// Before an alert (up to date, check failed).
void willShowModalAlert(const LiveActivityCenter& center);
} // namespace UpdateWindowsDelegate

// Update checks that only notify: the program comes from the user's package tool, so nothing is
// downloaded or run. A signed feed is read, and a newer release is offered with its page.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    struct Config {
        // https, or http to this machine; anything else is refused and no check is offered.
        QUrl feedUrl;
        // Ed25519 public key, PEM.
        QByteArray publicKeyPem;
        qint64 currentBuild = 0;
    };

    // The program's updater, with the feed and key the build was given.
    static AppUpdater& shared();
    AppUpdater(Config config, platform::Defaults& defaults, const LiveActivityCenter& center, QObject* parent = nullptr);

    // A check may start now: a feed is configured and no check is running.
    bool canCheck() const;
    bool configured() const { return m_configured; }
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    // A check the user asked for: closes an open panel and starts 0.35 s later (at once when
    // the panel was closed); says afterwards when there is nothing new or what failed.
    void checkForUpdates();
    // Runs a quiet check now when automatic checks are on and the last one is a day old.
    void runAutomaticCheckIfDue();
    // Starts looking, now and then, whether an automatic check is due; the first look is well
    // after start-up.
    void startSchedule();

    static bool automaticCheckDue(bool enabled, const std::optional<QDateTime>& last, const QDateTime& now);
    // The delay before a user's check starts, given whether the panel was open.
    static int startDelayMs(bool panelWasOpen) { return panelWasOpen ? 350 : 0; }

signals:
    // canCheck or the automatic-checks switch changed.
    void changed();
    void updateFound(const AppcastItem& item, bool userInitiated);
    // Only for a check the user asked for.
    void upToDate();
    void checkFailed(const QString& reason, bool userInitiated);

private:
    void startCheck(bool userInitiated);
    void finish();
    void fail(const QString& reason, bool userInitiated);

    Config m_config;
    platform::Defaults& m_defaults;
    const LiveActivityCenter& m_center;
    bool m_configured = false;
    bool m_checking = false;
    QTimer m_schedule;
    // Requests of the running check die with it.
    std::unique_ptr<QObject> m_request;
};
