#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace testing::orvinta {

// A private PulseAudio server with one null sink, for one test. It may not start on every
// machine (no pulseaudio installed, a sandbox without shared memory): check isRunning().
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool isRunning() const { return m_running; }
    // The address for libpulse, as in PULSE_SERVER ("unix:/…/native").
    QByteArray address() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace testing::orvinta
