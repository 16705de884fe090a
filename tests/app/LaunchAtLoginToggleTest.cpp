/*
 * Clicks the real check box inside a LaunchAtLoginToggle and compares the switch, its message and
 * its approval hint with a fake login item. The fake decides how a change ends: success, an error
 * text, or a state that still needs approval.
 */
#include "app/LaunchAtLoginToggle.h"
#include "support/fakes/FakeLoginItem.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

using Status = platform::LoginItem::Status;

// Finds the box by type among the toggle's children, so tests can click as a user would; the
// result is null if there is none.
QCheckBox* toggleOf(LaunchAtLoginToggle& t)
{
    return t.findChild<QCheckBox*>();
}

TEST(LaunchAtLoginToggleTest, SwitchFollowsTheLoginItem)
{
    testing::orvinta::FakeLoginItem item;
    LaunchAtLoginToggle toggle(item);
    EXPECT_FALSE(toggle.enabled());
    EXPECT_EQ(toggleOf(toggle)->text(), "Launch at login");

    toggleOf(toggle)->click();
    EXPECT_EQ(item.registerCalls, 1);
    EXPECT_TRUE(toggle.enabled());
    EXPECT_TRUE(toggleOf(toggle)->isChecked());
    EXPECT_TRUE(toggle.message().isEmpty());

    toggleOf(toggle)->click();
    EXPECT_EQ(item.unregisterCalls, 1);
    EXPECT_FALSE(toggle.enabled());
}

TEST(LaunchAtLoginToggleTest, AFailedChangeFlipsBackAndSaysWhy)
{
    testing::orvinta::FakeLoginItem item;
    item.failure = QString("Permission denied");
    LaunchAtLoginToggle toggle(item);
    toggleOf(toggle)->click();
    EXPECT_FALSE(toggle.enabled());
    EXPECT_FALSE(toggleOf(toggle)->isChecked());
    EXPECT_EQ(toggle.message(), "Couldn't change it: Permission denied");

    // A second click that succeeds must also clear the old error text.
    item.failure.reset();
    toggleOf(toggle)->click();
    EXPECT_TRUE(toggle.message().isEmpty());
}

TEST(LaunchAtLoginToggleTest, AnEntryTheDesktopKeepsOffShowsSwitchOffWithTheHint)
{
    testing::orvinta::FakeLoginItem item;
    // Registration itself succeeds here, but the item is not in effect, so the switch stays off
    // with a hint and no error.
    item.stateAfterRegister = Status::RequiresApproval;
    LaunchAtLoginToggle toggle(item);
    EXPECT_FALSE(toggle.showsApprovalText());
    toggleOf(toggle)->click();
    EXPECT_FALSE(toggle.enabled());
    EXPECT_FALSE(toggleOf(toggle)->isChecked());
    EXPECT_TRUE(toggle.showsApprovalText());
    EXPECT_TRUE(toggle.message().isEmpty());
}

TEST(LaunchAtLoginToggleTest, ShowingReadsTheStateAfresh)
{
    testing::orvinta::FakeLoginItem item;
    LaunchAtLoginToggle toggle(item);
    // Changed behind the widget's back after construction; only reading again on show can reveal
    // it.
    item.state = Status::Enabled;
    toggle.show();
    EXPECT_TRUE(toggle.enabled());
    EXPECT_TRUE(toggleOf(toggle)->isChecked());
}

} // namespace
