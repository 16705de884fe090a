#include "platform/ZoneNames.h"

#include <gmock/gmock.h>

namespace {

struct Case {
    const char* name;
    const char* zone; // the zone id it stands for; none when it stands for no zone
};

// Names calendars write: zone ids and their old aliases, Windows names, and names that are no
// zone, some of them paths into or out of the system's zone folder.
TEST(ZoneNames, AreLookedUpAmongTheSystemsZones)
{
    const Case cases[] = {
        { "Europe/Berlin", "Europe/Berlin" },
        { "UTC", "UTC" },
        { "US/Eastern", "US/Eastern" },
        { "Asia/Calcutta", "Asia/Calcutta" },
        { "Etc/GMT+5", "Etc/GMT+5" },
        { "W. Europe Standard Time", "Europe/Berlin" },
        { "Eastern Standard Time", "America/New_York" },
        { "Office Time", nullptr },
        { "", nullptr },
        { "../../../../etc/passwd", nullptr },
        { "/etc/localtime", nullptr },
        { "Europe/../Europe/Berlin", nullptr },
        { "Europe/Berlin/", nullptr },
    };
    for (const Case& c : cases) {
        const auto zone = platform::ZoneNames::zone(QString::fromUtf8(c.name));
        if (!c.zone) {
            EXPECT_FALSE(zone) << c.name;
            continue;
        }
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(zone->id(), QByteArray(c.zone)) << c.name;
        EXPECT_TRUE(zone->isValid()) << c.name;
    }
}

} // namespace
