#include "platform/ZoneNames.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

namespace platform::ZoneNames {

namespace {

// Qt lists the zones of the system's zone table, ICU every id and alias of the zone database
// ("US/Eastern", "Etc/GMT+5", "Asia/Calcutta"); neither list holds a path.
QSet<QByteArray> knownIds()
{
    const QList<QByteArray> qtIds = QTimeZone::availableTimeZoneIds();
    QSet<QByteArray> ids(qtIds.begin(), qtIds.end());
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::StringEnumeration> icuIds(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
    if (U_SUCCESS(status) && icuIds) {
        int32_t length = 0;
        while (const char* id = icuIds->next(&length, status)) {
            if (U_FAILURE(status))
                break;
            ids.insert(QByteArray(id, length));
        }
    }
    return ids;
}

std::optional<QTimeZone> systemZone(const QByteArray& id)
{
    static const QSet<QByteArray> ids = knownIds();
    if (!ids.contains(id))
        return std::nullopt;
    // Making a QTimeZone reads the zone's file; thousands of events share a handful of zones.
    // The file is read with no lock held.
    static std::mutex mutex;
    static QHash<QByteArray, std::optional<QTimeZone>> zones;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = zones.constFind(id); it != zones.constEnd())
            return *it;
    }
    const QTimeZone made(id);
    const std::optional<QTimeZone> zone = made.isValid() ? std::optional(made) : std::nullopt;
    const std::lock_guard lock(mutex);
    zones.insert(id, zone);
    return zone;
}

} // namespace

std::optional<QTimeZone> zone(QStringView name)
{
    const QByteArray id = name.toUtf8();
    if (id.isEmpty())
        return std::nullopt;
    if (auto zone = systemZone(id))
        return zone;
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
    return iana.isEmpty() ? std::nullopt : systemZone(iana);
}

} // namespace platform::ZoneNames
