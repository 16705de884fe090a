/*
 * Samples the application in front on a timer and adds up seconds per day and name in one nested
 * map. A sample passes the idle check, then the window lookup, and only then changes the map,
 * saves it whole and raises the revision. The queries read that map alone; the weekly ones are
 * built from the daily ones, so all of them find a day by the same key. Loading happens once, in
 * the constructor, before any sample can be counted.
 */
#include "widgets/ScreenTimeService.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/IdleTime.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>

namespace {

// A stable sort keeps equal times in the store's (name) order.
QList<ScreenTimeService::AppTime> ranked(QList<ScreenTimeService::AppTime> list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

// The stored JSON object of objects of numbers; none when any part has another shape.
std::optional<ScreenTimeService::Store> decode(const QByteArray& data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    ScreenTimeService::Store store;
    const QJsonObject days = document.object();
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (!day.value().isObject())
            return std::nullopt;
        const QJsonObject apps = day.value().toObject();
        // Creates the day even if it has no applications, so an empty day survives loading.
        QMap<QString, double>& entry = store[day.key()];
        for (auto app = apps.begin(); app != apps.end(); ++app) {
            if (!app.value().isDouble())
                return std::nullopt;
            entry.insert(app.key(), app.value().toDouble());
        }
    }
    return store;
}

// Writes the shape that decode reads: an object per day, holding seconds by application name.
QByteArray encode(const ScreenTimeService::Store& store)
{
    QJsonObject days;
    for (auto day = store.begin(); day != store.end(); ++day) {
        QJsonObject apps;
        for (auto app = day->begin(); app != day->end(); ++app)
            apps.insert(app.key(), app.value());
        days.insert(day.key(), apps);
    }
    return QJsonDocument(days).toJson(QJsonDocument::Compact);
}

} // namespace

ScreenTimeService::ScreenTimeService(platform::Defaults& defaults, std::optional<QTimeZone> zone, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_zone(std::move(zone))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenTimeService::tick);
    load();
}

ScreenTimeService& ScreenTimeService::shared()
{
    // Never deleted, so the timer and store are not torn down at program exit.
    static auto* service = new ScreenTimeService(platform::Defaults::shared());
    return *service;
}

void ScreenTimeService::start()
{
    // Starting an active QTimer again would restart its interval and put off the next sample.
    if (!m_timer.isActive())
        m_timer.start();
}

void ScreenTimeService::load()
{
    const auto data = m_defaults.dataValue(QString::fromLatin1(kDefaultsKey));
    if (!data)
        return;
    // Data that does not decode is left in the settings until the next counted sample replaces it.
    if (auto store = decode(*data))
        m_store = std::move(*store);
}

void ScreenTimeService::save()
{
    m_defaults.setData(QString::fromLatin1(kDefaultsKey), encode(m_store));
}

void ScreenTimeService::tick()
{
    // The cheap question first: an idle desktop needs no window lookup. No answer counts as idle.
    const std::optional<double> idle = platform::Platform::get<platform::IdleTime>().secondsSinceLastInput();
    // Exactly 120 s already counts as idle. The negated comparison also turns away NaN.
    if (!idle || !(*idle < kIdleLimit))
        return;
    // The moment is this tick's, whenever the window's application is named.
    const QString key = dayKey(platform::Clock::currentTime());
    platform::Platform::get<platform::Workspace>().frontmostApplication(
        this, [this, key](const std::optional<platform::RunningApp>& front) {
            if (!front || !front->name || front->name->isEmpty())
                return;
            // Missing days and names start at 0. Each sample adds a flat 5 s, whatever time really
            // passed since the last one: 12 counted samples make 60 s.
            m_store[key][*front->name] += kCredit;
            // Day keys sort as text in date order, so the first ones are the oldest.
            while (m_store.size() > kDays)
                m_store.erase(m_store.begin());
            // The whole store is written with each counted sample, so the settings are up to date
            // before listeners hear of the change.
            save();
            emit revisionChanged(++m_revision);
        });
}

QDateTime ScreenTimeService::local(const QDateTime& t) const
{
    return m_zone ? t.toTimeZone(*m_zone) : t.toLocalTime();
}

// Converted to the counting zone before the date is taken: 23:30 UTC falls on the next day in a
// zone one hour ahead. Writing and reading both go through here, so they agree on where a day
// ends.
QString ScreenTimeService::dayKey(const QDateTime& t) const
{
    return local(t).date().toString(Qt::ISODate);
}

// A day without samples gives 0, and the lookup does not add it to the store.
double ScreenTimeService::total(const QDateTime& t) const
{
    const auto day = m_store.constFind(dayKey(t));
    if (day == m_store.cend())
        return 0;
    double sum = 0;
    for (double seconds : *day)
        sum += seconds;
    return sum;
}

// The day's map yields names in order, which the stable sort keeps between equal times. An unknown
// day gives an empty list.
QList<ScreenTimeService::AppTime> ScreenTimeService::apps(const QDateTime& t) const
{
    QList<AppTime> list;
    const auto day = m_store.constFind(dayKey(t));
    if (day == m_store.cend())
        return list;
    for (auto app = day->begin(); app != day->end(); ++app)
        list.append({ app.key(), app.value() });
    return ranked(std::move(list));
}

QList<ScreenTimeService::DayTime> ScreenTimeService::week() const
{
    // Calendar days back from now, at the same clock time.
    const QDateTime now = local(platform::Clock::currentTime());
    QList<DayTime> days;
    for (int i = 0; i < 7; ++i) {
        // i = 0 is six days ago and i = 6 is today. Days without samples stay in the list with 0,
        // so there are always seven entries.
        const QDateTime date = now.addDays(i - 6);
        days.append({ date, total(date) });
    }
    return days;
}

QList<ScreenTimeService::AppTime> ScreenTimeService::weekApps() const
{
    // Sums by name over the seven days: 300 s on one day and 200 s on another give 500. The map
    // also puts the names in order before ranking, so equal sums come out by name.
    QMap<QString, double> sums;
    for (const DayTime& day : week())
        for (const AppTime& app : apps(day.first))
            sums[app.first] += app.second;
    QList<AppTime> list;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        list.append({ it.key(), it.value() });
    return ranked(std::move(list));
}
