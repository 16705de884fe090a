#include "platform/DelayedSave.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using platform::DelayedSave;
using testing::orvinta::waitUntil;

namespace {

constexpr std::chrono::milliseconds kDelay { 300 };

} // namespace

// Changes that keep coming, faster than the delay: saves run while they go on, not only once
// they stop.
TEST(DelayedSaveTest, ChangesThatKeepComingAreSavedWhileTheyGoOn)
{
    int saves = 0;
    DelayedSave save(kDelay, [&] { ++saves; });
    QTimer changing;
    QObject::connect(&changing, &QTimer::timeout, [&] { save.changed(); });
    save.changed();
    changing.start(50);
    ASSERT_TRUE(waitUntil([&] { return saves >= 3; }, 20000)) << saves << " saves";
    EXPECT_TRUE(changing.isActive());
}

TEST(DelayedSaveTest, OneSavePerDelayAndNoneWithoutAChange)
{
    struct Case {
        const char* name;
        std::function<void(DelayedSave&)> act;
        // Saves at once, and once the delay has surely passed.
        int atOnce;
        int later;
    };
    const Case cases[] = {
        { "nothing changed", [](DelayedSave&) {}, 0, 0 },
        { "a burst of changes", [](DelayedSave& s) { for (int i = 0; i < 5; ++i) s.changed(); }, 0, 1 },
        { "flushed", [](DelayedSave& s) { s.changed(); s.flush(); }, 1, 1 },
        { "flushed with nothing pending", [](DelayedSave& s) { s.flush(); }, 0, 0 },
        { "cancelled", [](DelayedSave& s) { s.changed(); s.cancel(); }, 0, 0 },
        { "changed after a flush", [](DelayedSave& s) { s.changed(); s.flush(); s.changed(); }, 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int saves = 0;
        DelayedSave save(kDelay, [&] { ++saves; });
        c.act(save);
        EXPECT_EQ(saves, c.atOnce);
        QTest::qWait(int(kDelay.count()) * 3);
        EXPECT_EQ(saves, c.later);
        EXPECT_FALSE(save.isPending());
    }
}
