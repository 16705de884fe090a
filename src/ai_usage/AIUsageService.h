#pragma once

#include "ai_usage/CodexLogic.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>

class PriceFeed;
class CodexLogScanner;

namespace platform {
class SerialQueue;
}

// What the usage tab shows about the Codex assistant: the latest rate-limit snapshot and thirty
// days of tokens and cost, read from ~/.codex/sessions on a background queue. Files unchanged
// since they were last read are not read again. Published state belongs to the main thread.
class AIUsageService : public QObject {
    Q_OBJECT
public:
    static constexpr int kDays = 30;

    // queue runs the scans (one of its own when none is given); zone defines the days (the
    // system's zone at each scan when none is given). A price list that arrives later starts a
    // new scan, so costs are computed again.
    AIUsageService(QString home, PriceFeed& prices, platform::SerialQueue* queue = nullptr,
        std::optional<QTimeZone> zone = std::nullopt, QObject* parent = nullptr);
    ~AIUsageService() override;
    // The user's home, the "orvinta.aiusage" queue and the shared price feed; made on first use.
    static AIUsageService& shared();

    // Starts a scan unless one runs; a call made meanwhile is dropped. Main thread.
    void refresh();

    // The current rate-limit snapshot; none when no recent log gives one.
    const std::optional<CodexSnapshot>& codex() const { return m_codex; }
    // At least one Codex log file existed at the last scan.
    bool codexFound() const { return m_codexFound; }
    bool loading() const { return m_loading; }
    // A scan has finished; until then nothing is known about the logs.
    bool hasData() const { return m_hasData; }
    // Tokens per day, oldest first, the last entry today; 30 entries after the first scan.
    const QList<qint64>& codexDays() const { return m_codexDays; }
    // US dollars per day, the same days.
    const QList<double>& codexDayCost() const { return m_codexDayCost; }

signals:
    void changed();

private:
    // A new price list: scan now, or as soon as the running scan is done.
    void pricesArrived();

    QString m_home;
    PriceFeed& m_prices;
    std::optional<QTimeZone> m_zone;
    std::unique_ptr<platform::SerialQueue> m_ownQueue;
    platform::SerialQueue* m_queue;
    std::shared_ptr<CodexLogScanner> m_scanner;
    std::optional<CodexSnapshot> m_codex;
    bool m_codexFound = false;
    bool m_loading = false;
    bool m_hasData = false;
    bool m_rescan = false;
    QList<qint64> m_codexDays;
    QList<double> m_codexDayCost;
};
