#pragma once

#include "ai_usage/ClaudeStats.h"
#include "app/AnswerGate.h"

#include <QObject>
#include <QString>
#include <memory>

class ClaudeLogScanner;

namespace platform {
class Defaults;
class SerialQueue;
} // namespace platform

// Reads the Claude Code logs below the home folder on its own queue and publishes their summary.
// The last summary is kept in "claude_stats_cache", so a new launch shows it at once; the per-file
// reading state lives in memory only, so the first scan of a launch reads the last 35 days anew.
class ClaudeUsageService : public QObject {
    Q_OBJECT
public:
    // queue runs the scans; without one, the service makes a queue of its own.
    ClaudeUsageService(platform::Defaults& defaults, QString home, platform::SerialQueue* queue = nullptr,
        QObject* parent = nullptr);
    ~ClaudeUsageService() override;

    // The process's service: the user's home, the "orvinta.claude" queue.
    static ClaudeUsageService& shared();

    // Starts a scan unless one runs. Main thread.
    void refresh();
    // The calibration changed: a scan under way read the old one, so its summary is dropped and a
    // new scan follows it. Main thread.
    void rescan();

    const ClaudeStats& stats() const { return m_stats; }
    bool loading() const { return m_loading; }
    // A Claude Code log folder existed at the last scan.
    bool found() const { return m_found; }
    // stats came from the cache or from a finished scan.
    bool hasData() const { return m_hasData; }

signals:
    void changed();

private:
    platform::Defaults& m_defaults;
    QString m_home;
    std::unique_ptr<platform::SerialQueue> m_ownQueue;
    platform::SerialQueue* m_queue;
    std::shared_ptr<ClaudeLogScanner> m_scanner;
    ClaudeStats m_stats;
    bool m_loading = false;
    bool m_found = true;
    bool m_hasData = false;
    // The latest scan asked for.
    AnswerGate m_gate;
};
