#pragma once

#include "ai_usage/PriceList.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <mutex>
#include <optional>

namespace platform {
struct HttpResponse;
}

// The model price list on disk ("model_prices.json" in the data folder) and in memory. A scan
// asks for it with load(), from any thread; a copy older than a day (or none) starts one download
// in the background, and the list in hand is returned meanwhile. The file is read once per run,
// through the bounded reader (a pipe or device in its place gives no list); only the rates are
// kept of it, and before it, what writes of it an earlier run left cut short is removed. The
// downloaded bytes are only ever parsed as JSON data.
class PriceFeed : public QObject {
    Q_OBJECT
public:
    // feedUrl is the download address; tests aim it at a loopback server.
    PriceFeed(QString filePath, QUrl feedUrl, QObject* parent = nullptr);

    static PriceFeed& shared();

    // The list's rates, or nothing until a file or download supplies them. Any thread.
    std::optional<PriceList::Table> load();
    bool fetching() const;

    // The list is about a megabyte; this leaves it room to grow without holding an answer that
    // never ends in memory.
    static constexpr qint64 kMaxBytes = 8LL * 1000 * 1000;
    static constexpr qint64 kMaxAgeSeconds = 86400;

signals:
    // A new list arrived (main thread): costs can be computed again.
    void downloaded();

private:
    // Starts a download unless one runs or one succeeded within the last day. Lock held.
    void fetch();
    void finish(const platform::HttpResponse& response);
    // A downloaded list parsed (none when it was no list): main thread.
    void arrived(std::optional<PriceList::Table> table);

    QString m_path;
    QUrl m_url;
    mutable std::mutex m_lock;
    std::optional<PriceList::Table> m_cached;
    bool m_fetching = false;
    bool m_leftoversRemoved = false;
    // A list that could not be written leaves the file stale; this keeps that from starting a
    // download on every scan.
    std::optional<QDateTime> m_lastDownload;
};
