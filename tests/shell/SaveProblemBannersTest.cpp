#include "panel/LiveActivityCenter.h"
#include "platform/SaveProblems.h"
#include "shell/SaveProblemBanners.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

// Two reports at once: each shows what happened, then where, and neither hides the other.
TEST(SaveProblemBannersTest, ShowsEachReportInTurnHeadlineThenPlace)
{
    platform::SaveProblems problems;
    LiveActivityCenter center;
    SaveProblemBanners banners(problems, center, 0.05);
    QStringList shown;
    QStringList icons;
    QObject::connect(&center, &LiveActivityCenter::bannerChanged, [&] {
        if (center.banner() && (shown.isEmpty() || shown.last() != *center.banner())) {
            shown << *center.banner();
            icons << center.bannerIcon();
        }
    });

    const QString home = QDir::homePath();
    problems.writeFailed("Settings", home + "/.config/Orvinta/settings.json", "No space left on device");
    problems.writeFailed("Notes", "/srv/shared/notes.json", "Permission denied");
    // Told once: a second failure of the same file before it was saved again says nothing.
    problems.writeFailed("Notes", "/srv/shared/notes.json", "Permission denied");

    const QStringList expected { "Settings can't be saved", "in ~/.config/Orvinta", "Notes can't be saved",
        "in /srv/shared" };
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return shown.size() >= 4 && !center.banner(); }, 10000));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(icons, QStringList(4, "exclamationmark.triangle.fill")) << "a warning, not a sale's dollar sign";

    // After a successful write, a new failure is news again.
    problems.writeSucceeded("/srv/shared/notes.json");
    problems.writeFailed("Notes", "/srv/shared/notes.json", "Permission denied");
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return shown.size() >= 6; }, 10000));
    EXPECT_EQ(shown.mid(4), (QStringList { "Notes can't be saved", "in /srv/shared" }));
}
