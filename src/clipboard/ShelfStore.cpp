/*
 * Holds the shelf list in memory, writes it to the defaults as JSON and announces changes through
 * entriesChanged. The list rules come from ShelfLogic; the store adds the current time, the
 * retention setting and the check that files still exist. Changes go through publish first and
 * save second, so listeners run before the defaults are written. Sending is separate: it leaves
 * the list alone and reports through a callback.
 */
#include "clipboard/ShelfStore.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/NearbyShare.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <memory>

namespace {

const QString kEntries = QStringLiteral("shelf_entries");
const QString kOlderFiles = QStringLiteral("shelf_files");
const QString kRetention = QStringLiteral("shelf_retention");

} // namespace

ShelfStore::ShelfStore(platform::Defaults& defaults, platform::Clock& clock, platform::NearbyShare& nearby, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_nearby(nearby)
{
    // A purge in here may emit entriesChanged before anyone can have connected, so listeners must
    // read entries() for the starting state.
    load();
}

ShelfStore& ShelfStore::shared()
{
    // Created on first use and not deleted, so it stays usable while other statics are being
    // destroyed.
    static auto* store = new ShelfStore(platform::Defaults::shared(), platform::Platform::get<platform::Clock>(),
        platform::Platform::get<platform::NearbyShare>());
    return *store;
}

void ShelfStore::load()
{
    if (const auto data = m_defaults.dataValue(kEntries)) {
        // A saved "[]" decodes to an empty list, not to none, so an emptied shelf returns here and
        // does not bring the older list back.
        if (const auto entries = ShelfLogic::decode(*data)) {
            m_entries = *entries;
            purge();
            return;
        }
    }
    // The older list of paths, each given the full window from now on.
    const QJsonArray older = m_defaults.listValue(kOlderFiles).value_or(QJsonArray());
    // One element that is not text rules out the whole older list.
    const bool allTexts = std::all_of(older.begin(), older.end(), [](const QJsonValue& v) { return v.isString(); });
    if (allTexts) {
        for (const QJsonValue& v : older)
            m_entries << ShelfEntry { v.toString(), m_clock.now() };
    }
    purge();
}

void ShelfStore::publish(const QList<ShelfEntry>& entries)
{
    // Assigned before the signal so that slots see the new list. As save() encodes m_entries, a
    // slot that changes the shelf again is not overwritten by the list passed here.
    m_entries = entries;
    emit entriesChanged();
}

void ShelfStore::setEntries(const QList<ShelfEntry>& entries)
{
    publish(entries);
    save();
}

QList<QUrl> ShelfStore::files() const
{
    QList<QUrl> urls;
    for (const ShelfEntry& e : m_entries)
        urls << QUrl::fromLocalFile(e.path);
    return urls;
}

ShelfRetention ShelfStore::retention() const
{
    // Read from the defaults on each call, so a changed setting takes effect at the next purge or
    // time text.
    return ShelfRetentions::fromRaw(m_defaults.stringValue(kRetention));
}

void ShelfStore::purge()
{
    QList<ShelfEntry> kept;
    // Age is tested first, so the disk is asked only about entries still within their window.
    for (const ShelfEntry& e : ShelfLogic::live(m_entries, retention(), m_clock.now())) {
        if (QFileInfo::exists(e.path))
            kept << e;
    }
    // An unchanged list causes neither a signal nor a write.
    if (kept != m_entries) {
        publish(kept);
        save();
    }
}

void ShelfStore::add(const QUrl& url)
{
    add(QList<QUrl> { url });
}

void ShelfStore::add(const QList<QUrl>& urls)
{
    const QDateTime now = m_clock.now();
    QList<ShelfEntry> next = m_entries;
    // Each step checks against the result of the one before, so a path that occurs twice in urls
    // is added once.
    for (const QUrl& url : urls)
        next = ShelfLogic::adding(url.toLocalFile(), next, now);
    if (next != m_entries) {
        publish(next);
        save();
    }
}

void ShelfStore::remove(const QUrl& url)
{
    const QString path = url.toLocalFile();
    QList<ShelfEntry> next = m_entries;
    next.removeIf([&](const ShelfEntry& e) { return ShelfLogic::samePath(e.path, path); });
    if (next != m_entries)
        publish(next);
    save();
}

std::optional<QString> ShelfStore::timeLeft(const QUrl& url) const
{
    return timesLeft({ url }).constFirst();
}

QList<std::optional<QString>> ShelfStore::timesLeft(const QList<QUrl>& urls) const
{
    const QDateTime now = m_clock.now();
    const ShelfRetention kept = retention();
    QList<std::optional<QString>> texts;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const ShelfEntry& e) { return ShelfLogic::samePath(e.path, path); });
        // None can mean either that the file is not on the shelf or that it is kept forever.
        texts << (entry == m_entries.end() ? std::nullopt : ShelfLogic::timeLeft(*entry, kept, now));
    }
    return texts;
}

void ShelfStore::save()
{
    m_defaults.setData(kEntries, ShelfLogic::encode(m_entries));
}

void ShelfStore::sendToDevice(const QList<QUrl>& urls, const DevicePicker& pick, std::function<void(bool)> done)
{
    // Without this exit waiting would start at 0, no send would count it down and done would not
    // be called.
    if (urls.isEmpty()) {
        done(false);
        return;
    }
    m_nearby.reachableDevices(this, [this, urls, pick, done = std::move(done)](const QList<platform::NearbyDevice>& devices) {
        std::optional<QString> target;
        // A single device is used without asking. With several, pick decides, and the first is
        // taken if pick is an empty function.
        if (!devices.isEmpty())
            target = devices.size() > 1 && pick ? pick(devices) : devices.first().id;
        if (!target) {
            done(false);
            return;
        }
        struct Sending {
            qsizetype waiting = 0;
            bool allTaken = true;
        };
        auto sending = std::make_shared<Sending>();
        // Set to the full number before the first send, so an answer that comes at once cannot
        // bring it to 0 early. Three files answered true, false, true count 3, 2, 1, 0 and end in
        // one done(false).
        sending->waiting = urls.size();
        for (const QUrl& url : urls) {
            m_nearby.send(*target, url, this, [sending, done](bool taken) {
                sending->allTaken = sending->allTaken && taken;
                if (--sending->waiting == 0)
                    done(sending->allTaken);
            });
        }
    });
}
