/*
 * Keeps settings in memory as JSON values and writes them all to one file on a serial queue. A
 * change goes through store, which counts it in m_changes; after a delay requestWrite queues a
 * write, which takes a snapshot and, once that is on disk, raises m_saved to the snapshot's count.
 * Equal counters mean that everything is saved. A failed write is tried again by a timer. m_mutex
 * guards the values, counters and flags that callers and the writer share; for quitting,
 * commitAll, allSettled and reportUnsaved go over the listed instances.
 */
#include "platform/Defaults.h"

#include "platform/AtomicFile.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/QuitSaves.h"
#include "platform/RegularFile.h"
#include "platform/SaveProblems.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Data is kept as {"$data": "<base64>"} so it stays apart from text and objects.
const QString kDataTag = QStringLiteral("$data");

// Strict on purpose of telling data from plain objects: a second key beside the tag, a value that
// is not text, or text that is not valid base64 gives nothing, and objectValue then treats the
// value as an ordinary object.
std::optional<QByteArray> asData(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    if (o.size() != 1 || !o.value(kDataTag).isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(o.value(kDataTag).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Dates are kept as {"$date": "<ISO 8601 UTC with milliseconds>"}, tagged like data.
const QString kDateTag = QStringLiteral("$date");

std::optional<QDateTime> asDate(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    if (o.size() != 1 || !o.value(kDateTag).isString())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(o.value(kDateTag).toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    // A text with an offset is accepted as well: 12:00+02:00 comes back as 10:00 UTC.
    return t.toUTC();
}

// Settings are a few kilobytes; a file far larger would hold up every start and quit.
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
constexpr std::chrono::milliseconds kSaveDelay { 300 };
// The wait after a failed write before the next try; each failure starts it again.
constexpr int kRetryMs = 10000;

// Every instance, for quitting. Leaked: quitting may look while statics are destroyed.
std::mutex& instancesMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}
QList<Defaults*>& instances()
{
    static auto* all = new QList<Defaults*>();
    return *all;
}

// How the settings are named to the user.
QString settingsName()
{
    return QStringLiteral("Settings");
}

} // namespace

Defaults::Defaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_save(kSaveDelay, [this] { requestWrite(); })
    , m_writer(std::make_unique<SerialQueue>(QStringLiteral("orvinta.settings")))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &Defaults::requestWrite);
    load();
    // Listed only once loaded, so that going over the instances never meets a half-built one.
    std::lock_guard lock(instancesMutex());
    instances().append(this);
}

Defaults::~Defaults()
{
    {
        // Taken off the list first, so that nobody going over it reaches an object being
        // destroyed. The lock is let go before flush, which may wait.
        std::lock_guard lock(instancesMutex());
        instances().removeOne(this);
    }
    if (!flush())
        SaveProblems::shared().changesLost(settingsName(), m_path);
}

Defaults& Defaults::shared()
{
    // Never deleted, so the flush in the destructor does not run for this one; its last changes
    // depend on commitAll.
    static auto* defaults = new Defaults(Paths::configDir() + "/settings.json");
    return *defaults;
}

// Fills m_values without the lock, which holds only because the constructor calls this before the
// instance is listed or a write is queued. A missing file leaves the settings empty. One that is
// too large, unreadable or not a JSON object is moved aside.
void Defaults::load()
{
    // Before any write of ours: what is there was left by a save cut short in an earlier run.
    AtomicFile::removeLeftovers(m_path);
    const auto file = RegularFile::readBounded(m_path, kMaxBytes);
    if (file.status == RegularFile::Status::Missing)
        return;
    QJsonParseError error {};
    QJsonDocument doc;
    if (file.isRead())
        doc = QJsonDocument::fromJson(file.bytes, &error);
    // isRead is asked again because error still says NoError when nothing was parsed.
    if (file.isRead() && error.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            m_values.insert(it.key(), it.value());
        return;
    }
    // Keep the user's file for inspection and start from defaults; while it cannot be moved, it
    // is never written over.
    m_unreadableInTheWay = true;
    moveAsideUnreadable();
}

// Returns true when the path is free to be written. The constructor tries first; if the file could
// not be moved then, every write tries again before it touches the path.
bool Defaults::moveAsideUnreadable(QString* error)
{
    if (!m_unreadableInTheWay)
        return true;
    const QString kept = AtomicFile::moveAside(m_path);
    // An empty result alone does not mean failure: the file may have gone by itself, and then
    // nothing stands in the way.
    if (kept.isEmpty() && QFile::exists(m_path)) {
        if (error)
            *error = QStringLiteral("the unreadable file there cannot be moved aside");
        return false;
    }
    m_unreadableInTheWay = false;
    if (kept.isEmpty())
        return true;
    {
        std::lock_guard lock(m_mutex);
        m_movedAside = kept;
    }
    SaveProblems::shared().movedAside(settingsName(), m_path, kept);
    return true;
}

QString Defaults::movedAsidePath() const
{
    std::lock_guard lock(m_mutex);
    return m_movedAside;
}

bool Defaults::hasUnsavedChanges() const
{
    std::lock_guard lock(m_mutex);
    return m_saved != m_changes;
}

bool Defaults::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QJsonValue Defaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    // Undefined keeps a missing key apart from a stored null. The typed getters turn down both,
    // and convert nothing: a stored 1 is no bool.
    return m_values.value(key, QJsonValue(QJsonValue::Undefined));
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> Defaults::intValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        return std::nullopt;
    // A whole number written as 3.0 is taken as 3, while 3.5 gives nothing.
    const double d = v.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Defaults::stringValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    return asData(value(key));
}

std::optional<QDateTime> Defaults::dateValue(const QString& key) const
{
    return asDate(value(key));
}

std::optional<QJsonArray> Defaults::listValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

std::optional<QJsonObject> Defaults::objectValue(const QString& key) const
{
    const QJsonValue v = value(key);
    // Data and dates are objects in the file too, but must not show up as the caller's own.
    if (!v.isObject() || asData(v) || asDate(v))
        return std::nullopt;
    return v.toObject();
}

void Defaults::setDouble(const QString& key, double v)
{
    // JSON has no place for NaN or infinity; such a write removes the value.
    if (!std::isfinite(v)) {
        remove(key);
        return;
    }
    set(key, QJsonValue(v));
}

void Defaults::setData(const QString& key, const QByteArray& v)
{
    set(key, QJsonObject { { kDataTag, QString::fromLatin1(v.toBase64()) } });
}

void Defaults::setDate(const QString& key, const QDateTime& v)
{
    // An invalid date has no text to store, so it removes the value, as NaN does.
    if (!v.isValid()) {
        remove(key);
        return;
    }
    set(key, QJsonObject { { kDateTag, v.toUTC().toString(Qt::ISODateWithMs) } });
}

void Defaults::setObject(const QString& key, const QJsonObject& v)
{
    set(key, QJsonValue(v));
}

void Defaults::remove(const QString& key)
{
    store(key, std::nullopt);
}

void Defaults::set(const QString& key, const QJsonValue& v)
{
    store(key, v);
}

// The one place where values change after loading; no value means remove. Callable from other
// threads: the change itself is made at once under the lock, while the delayed save and the signal
// are left to the main thread.
void Defaults::store(const QString& key, const std::optional<QJsonValue>& v)
{
    {
        std::lock_guard lock(m_mutex);
        const bool had = m_values.contains(key);
        if (v) {
            // Storing an equal value is no change: nothing is counted, written or announced.
            if (had && m_values.value(key) == *v)
                return;
            m_values.insert(key, *v);
        } else {
            if (!had)
                return;
            m_values.remove(key);
        }
        ++m_changes;
    }
    // Once the program quits, a change is written at once: no timer may run any more.
    if (QuitSaves::begun())
        requestWrite();
    auto announce = [this, key] {
        m_save.changed();
        emit changed(key);
    };
    // Without an application there is no event loop to deliver a queued call, so it runs right
    // here.
    if (MainQueue::isMainThread() || !QCoreApplication::instance())
        announce();
    else
        QMetaObject::invokeMethod(this, announce, Qt::QueuedConnection);
}

void Defaults::requestWrite()
{
    {
        std::lock_guard lock(m_mutex);
        // A new request makes an earlier failure out of date, even when a write is already queued.
        m_failed = false;
        // One queued write is enough for any number of changes, since it takes its snapshot only
        // when it runs.
        if (m_writeQueued || m_saved == m_changes)
            return;
        m_writeQueued = true;
    }
    m_writer->async([this] {
        {
            std::lock_guard lock(m_mutex);
            // Cleared before write takes its snapshot: a change that arrives during the write can
            // then queue another one instead of being taken as covered.
            m_writeQueued = false;
            m_writing = true;
        }
        const bool written = write();
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
            ++m_attempts;
            // With another write already queued, this failure is not the last word.
            m_failed = !written && !m_writeQueued;
        }
        QuitSaves::progressed();
        // A QTimer may be started only on its own thread, so the writer passes the start on.
        if (!written)
            QMetaObject::invokeMethod(this, [this] { m_retryTimer.start(); }, Qt::QueuedConnection);
    });
}

// Runs on the writer's queue. Values and count are copied together under the lock and the file is
// written without it, so callers do not wait for the disk.
bool Defaults::write()
{
    Values values;
    quint64 changes;
    {
        std::lock_guard lock(m_mutex);
        if (m_saved == m_changes)
            return true;
        values = m_values;
        changes = m_changes;
    }
    // Built here rather than kept: one object would hold every value in one buffer, which the
    // main thread would copy whole on its next change while this thread still reads it.
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    QString error;
    // The order matters: when the unreadable file cannot be moved, the write is skipped and that
    // file stays as it is. error tells which of the two failed.
    const bool written = moveAsideUnreadable(&error)
        && AtomicFile::write(m_path, QJsonDocument(object).toJson(QJsonDocument::Indented), &error);
    if (!written) {
        SaveProblems::shared().writeFailed(settingsName(), m_path, error);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        // The snapshot's count, not the current one: if it was taken at 5 and a change made it 6
        // during the write, m_saved becomes 5 and the settings still count as unsaved.
        m_saved = std::max(m_saved, changes);
    }
    SaveProblems::shared().writeSucceeded(m_path);
    return true;
}

// The caller holds m_mutex. A failed write also counts as settled once none is queued or running,
// although the retry timer may be going: otherwise a full disk would keep quitting waiting to its
// limit.
bool Defaults::settledLocked() const
{
    if (m_saved == m_changes && !m_writing)
        return true;
    return m_failed && !m_writeQueued && !m_writing;
}

bool Defaults::flush(std::chrono::milliseconds within)
{
    // The write is requested right below, so the delayed one is not needed.
    m_save.cancel();
    quint64 before;
    {
        std::lock_guard lock(m_mutex);
        before = m_attempts;
    }
    requestWrite();
    QuitSaves::waitUntil(QuitSaves::Clock::now() + within, [&] {
        std::lock_guard lock(m_mutex);
        // A failure ends the wait only if an attempt has finished since the call began; an older
        // one says nothing about this write.
        return settledLocked() && (!m_failed || m_attempts > before);
    });
    return !hasUnsavedChanges();
}

// Only queues the writes and does not wait; allSettled tells when they are through.
void Defaults::commitAll()
{
    std::lock_guard lock(instancesMutex());
    for (Defaults* defaults : std::as_const(instances()))
        defaults->requestWrite();
}

bool Defaults::allSettled()
{
    std::lock_guard lock(instancesMutex());
    return std::all_of(instances().cbegin(), instances().cend(), [](const Defaults* defaults) {
        // Taken inside the list's lock; nothing here takes the two in the opposite order, which
        // could deadlock.
        std::lock_guard values(defaults->m_mutex);
        return defaults->settledLocked();
    });
}

// Returns true when nothing was lost. Asked before the writes have settled, it would also name
// changes that are still being saved.
bool Defaults::reportUnsaved()
{
    std::lock_guard lock(instancesMutex());
    bool none = true;
    for (const Defaults* defaults : std::as_const(instances())) {
        if (defaults->hasUnsavedChanges()) {
            none = false;
            SaveProblems::shared().changesLost(settingsName(), defaults->m_path);
        }
    }
    return none;
}

} // namespace platform
