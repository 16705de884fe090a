/*
 * Serves the parsed price table from memory, from the file or from a download. load() checks the
 * file's age, calls fetch() when it is too old, and reads the file only while nothing is cached. A
 * download goes from finish() to a parse and write in the background and ends in arrived(), which
 * swaps the new table in. m_lock guards the cache, the flags and the time of the last download.
 */
#include "ai_usage/PriceFeed.h"

#include "ai_usage/PriceList.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/RunThenCallback.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

PriceFeed::PriceFeed(QString filePath, QUrl feedUrl, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_url(std::move(feedUrl))
{
}

PriceFeed& PriceFeed::shared()
{
    static auto* feed = new PriceFeed(platform::Paths::dataDir() + QStringLiteral("/model_prices.json"), PriceList::feedURL());
    return *feed;
}

bool PriceFeed::fetching() const
{
    std::lock_guard lock(m_lock);
    return m_fetching;
}

std::optional<PriceList::Table> PriceFeed::load()
{
    {
        std::lock_guard lock(m_lock);
        QDir().mkpath(QFileInfo(m_path).path());
        // Runs before fetch() can start a download, so the cleanup comes ahead of this run's own
        // writes.
        if (!std::exchange(m_leftoversRemoved, true))
            platform::AtomicFile::removeLeftovers(m_path);
        const QFileInfo info(m_path);
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        const QDateTime now = platform::Clock::currentTime();
        // A missing file has no valid date and counts as stale. An age of 90000 seconds is past
        // 86400 and calls fetch(); a date in the future gives a negative age and counts as fresh.
        if (!modified.isValid() || modified.secsTo(now) > kMaxAgeSeconds)
            fetch();
        if (m_cached)
            return m_cached;
    }
    // Read and parsed without the lock, which a download's end takes on the main thread.
    const auto file = platform::RegularFile::readBounded(m_path, kMaxBytes);
    auto table = file.isRead() ? PriceList::parse(file.bytes) : std::nullopt;
    std::lock_guard lock(m_lock);
    // Another thread or a finished download may have filled the cache during the read. What is
    // there stays, so the older file can't replace a newer list.
    if (!m_cached)
        m_cached = std::move(table);
    return m_cached;
}

void PriceFeed::fetch()
{
    // load() already holds m_lock, which is not recursive, so locking it again here would hang.
    if (m_fetching)
        return;
    if (m_lastDownload && m_lastDownload->secsTo(platform::Clock::currentTime()) < kMaxAgeSeconds)
        return;
    m_fetching = true;
    platform::HttpRequest request;
    request.url = m_url;
    request.maxBodyBytes = kMaxBytes;
    platform::Platform::get<platform::Http>().send(std::move(request), this,
        [this](const platform::HttpResponse& response) { finish(response); });
}

void PriceFeed::finish(const platform::HttpResponse& response)
{
    if (response.status != 200 || response.body.isEmpty()) {
        // Needed on failure too: arrived() clears m_fetching, without which no later download
        // could start.
        arrived(std::nullopt);
        return;
    }
    // The list is large: parse and write it away from the main thread. Quitting waits for the
    // write; a failed one leaves the list in memory only.
    platform::saveThenCallback(
        QStringLiteral("the price list %1").arg(m_path),
        [body = response.body, path = m_path]() -> std::pair<bool, std::optional<PriceList::Table>> {
            auto table = PriceList::parse(body);
            // An empty object parses well but holds no prices. It is turned away before the write,
            // so the file on disk keeps its list.
            if (!table || table->entries == 0)
                return { true, std::nullopt };
            const bool written = platform::AtomicFile::write(path, body);
            return { written, std::move(table) };
        },
        this, [this](std::optional<PriceList::Table> table) { arrived(std::move(table)); });
}

void PriceFeed::arrived(std::optional<PriceList::Table> table)
{
    const bool good = table.has_value();
    {
        std::lock_guard lock(m_lock);
        if (good) {
            m_cached = std::move(table);
            // Set on success only, so after a failed download the next load() that finds the file
            // stale tries again.
            m_lastDownload = platform::Clock::currentTime();
        }
        m_fetching = false;
    }
    // Emitted with the lock released, because a slot may call load(), which takes it.
    if (good)
        emit downloaded();
}
