#include "ai_usage/PriceFeed.h"

#include "ai_usage/PriceList.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

PriceFeed::PriceFeed(QString filePath, QUrl feedUrl, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_url(std::move(feedUrl))
{
}

PriceFeed::~PriceFeed()
{
    m_parser.waitForDone();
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
    std::lock_guard lock(m_lock);
    QDir().mkpath(QFileInfo(m_path).path());
    const QFileInfo info(m_path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const QDateTime now = platform::Clock::currentTime();
    if (!modified.isValid() || modified.secsTo(now) > kMaxAgeSeconds)
        fetch();
    if (!m_cached) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes)
            m_cached = PriceList::parse(file.readAll());
    }
    return m_cached;
}

void PriceFeed::fetch()
{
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
        std::lock_guard lock(m_lock);
        m_fetching = false;
        return;
    }
    // The list is large: parse and write it away from the main thread.
    QPointer<PriceFeed> self(this);
    const QByteArray body = response.body;
    m_parser.start([self, body, path = m_path, feed = this] {
        auto table = PriceList::parse(body);
        const bool good = table && table->entries > 0;
        if (good)
            platform::AtomicFile::write(path, body); // a failed write leaves the list in memory only
        {
            std::lock_guard lock(feed->m_lock);
            if (good) {
                feed->m_cached = std::move(table);
                feed->m_lastDownload = platform::Clock::currentTime();
            }
            feed->m_fetching = false;
        }
        if (good)
            platform::MainQueue::async([self] {
                if (self)
                    emit self->downloaded();
            });
    });
}
