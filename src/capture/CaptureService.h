#pragma once

#include "capture/CaptureMode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Defaults;
class RunningChild;
}

// Takes screenshots and screen recordings through the capture helper, keeps the recent captures
// (newest first, at most 8, stored under "recent_captures"), the status line of the last action
// and the recording clock. Main thread.
class CaptureService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The capture helper, run with an argument list.
        QString toolPath;
        // Where captures are saved.
        QString desktopDir;
        // The recording clock's step.
        int tickMs = 1000;
    };

    CaptureService(platform::Defaults& defaults, Options options, QObject* parent = nullptr);
    ~CaptureService() override;

    // The process's service: the helper beside the program, captures on the Desktop.
    static CaptureService& shared();

    bool recording() const { return m_recorder != nullptr; }
    int seconds() const { return m_seconds; }
    QString status() const { return m_status; }
    // Paths of the recent captures, newest first.
    QStringList recent() const { return m_recent; }
    bool hasAccess() const { return m_hasAccess; }
    // Notifies even when the value is the same, so watchers redraw.
    void setHasAccess(bool allowed);

    // Saves a PNG on the Desktop (save) or copies the picture to the clipboard; returns at once.
    void shoot(CaptureMode mode, bool save);
    // Starts a recording when none runs, otherwise asks the running one to finish.
    void toggleRecording();
    void requestAccess();
    // Drops a capture from the list; the file stays.
    void forget(const QString& path);
    // Finishes a running recording and waits briefly for its file (at quit): a movie the recorder
    // finishes later, on its own, is listed at the next launch.
    void finishRecording();
    // At launch: recordings an earlier run left going (it died while recording) are asked to
    // finish their files, which then join the recent captures, and so does the movie an earlier
    // run was recording when it ended, once its recorder has finished it. Looks and waits off the
    // main thread.
    void stopLeftoverRecordings();
    // The same for the program's own helper, at launch: the service is only built when a
    // leftover was found, so a launch without one costs no more than the look.
    static void stopLeftoverRecordingsAtLaunch();

    // Whether the program may capture the screen. X11 lets every client read the screen.
    static bool screenCaptureAllowed();

signals:
    void changed();

private:
    static QString defaultToolPath();
    // Looks off the main thread; what was finished joins the list of service, while context lives.
    static void stopLeftovers(const Options& options, platform::Defaults& defaults, QObject* context,
        std::function<CaptureService&()> service);
    // A free name on the Desktop for a new capture of that kind.
    QString newTarget(const QString& prefix, const QString& ext) const;
    void remember(const QString& path);
    void storeRecent(const QStringList& paths);
    void shotEnded(const std::optional<QString>& target, int exitStatus, const QByteArray& error);
    void recordingEnded(const QString& target, int exitStatus, const QByteArray& error);
    void setStatus(const QString& status);

    platform::Defaults& m_defaults;
    Options m_options;
    int m_seconds = 0;
    QString m_status;
    QStringList m_recent;
    bool m_hasAccess = true;
    platform::RunningChild* m_recorder = nullptr;
    QTimer m_ticker;
};
