#include "launchers/EmojiGrid.h"
#include "launchers/EmojiLibrary.h"
#include "launchers/EmojiPickerLogic.h"
#include "launchers/EmojiView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using testing::orvinta::waitUntil;

namespace {

class EmojiViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::HapticSink>(haptics);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("emoji"));
    }

    std::unique_ptr<EmojiView> open()
    {
        auto view = std::make_unique<EmojiView>(*defaults, pasteboard);
        view->resize(420, 260);
        view->show();
        return view;
    }

    void storeRecents(int count)
    {
        QStringList raw;
        for (int i = 0; i < count; ++i)
            raw << EmojiLibrary::all()[100 + i].emoji;
        defaults->setString("emoji_recents", raw.join(' '));
    }

    std::shared_ptr<testing::orvinta::RecordingHapticSink> haptics = std::make_shared<testing::orvinta::RecordingHapticSink>();
    testing::orvinta::FakePasteboard pasteboard;
    std::unique_ptr<platform::Defaults> defaults;
};

TEST_F(EmojiViewTest, OpensOnSmileysWithFewRecentsAndOnRecentWithTwelve)
{
    struct Case {
        int recents;
        const char* group;
    };
    for (const Case c : { Case { 0, "Smileys & Emotion" }, Case { 11, "Smileys & Emotion" }, Case { 12, "Recent" } }) {
        SCOPED_TRACE(c.recents);
        storeRecents(c.recents);
        auto view = open();
        EXPECT_EQ(view->selectedGroup(), c.group);
    }
}

TEST_F(EmojiViewTest, EmptyRecentsAndUnmatchedQueryShowTheirTexts)
{
    auto view = open();
    view->chip("Recent")->click();
    EXPECT_EQ(view->selectedGroup(), "Recent");
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Emoji you use show up here.");
    EXPECT_FALSE(view->grid()->isVisible());

    QTest::keyClicks(view->searchField(), "<b>zz");
    EXPECT_EQ(view->emptyLabel()->text(), "No emoji match \u201C<b>zz\u201D.");
    EXPECT_EQ(view->emptyLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(view->chip("Recent")->isVisible()); // chips hide while searching
}

TEST_F(EmojiViewTest, ClickCopiesRemembersAndConfirmsForItsOwnFullTime)
{
    auto view = open();
    view->setQuery("ok hand");
    QAbstractButton* ok = view->grid()->cell("👌");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->toolTip(), "Ok Hand");
    EXPECT_EQ(ok->accessibleName(), "Ok Hand");

    QElapsedTimer clock;
    clock.start();
    ok->click();
    EXPECT_EQ(pasteboard.text().value_or(QString()), "👌");
    EXPECT_EQ(defaults->stringValue("emoji_recents", ""), "👌");
    EXPECT_EQ(haptics->taps.size(), 1u);
    EXPECT_TRUE(view->copiedLabel()->isVisible());
    EXPECT_EQ(view->copiedLabel()->text(), "Copied 👌");

    // A second pick half-way through takes the confirmation over and keeps it 1.2 s from then.
    QTest::qWait(600);
    view->setQuery("grinning face");
    const EmojiItem grin = *EmojiLibrary::item("😀");
    view->pick(grin);
    const qint64 secondPick = clock.elapsed();
    EXPECT_EQ(view->copiedLabel()->text(), "Copied 😀");
    EXPECT_EQ(defaults->stringValue("emoji_recents", ""), "😀 👌");
    ASSERT_TRUE(waitUntil([&] { return !view->copied().has_value(); }, 5000));
    EXPECT_GE(clock.elapsed() - secondPick, 1150);
    EXPECT_FALSE(view->copiedLabel()->isVisible());
}

TEST_F(EmojiViewTest, GridBuildsOnlyTheCellsInView)
{
    auto view = open();
    view->setQuery("a"); // hundreds of results
    const int results = int(view->shown().size());
    ASSERT_GT(results, 500);
    const int built = int(view->grid()->visibleCells().size());
    EXPECT_LE(built, view->grid()->columns() * 4);
    EXPECT_EQ(view->grid()->visibleCells().first()->toolTip(), EmojiPickerLogic::title(view->shown().first().name));

    // Scrolled to the end, the same few buttons show the last results.
    view->grid()->verticalScrollBar()->setValue(view->grid()->verticalScrollBar()->maximum());
    EXPECT_LE(view->grid()->visibleCells().size(), built + view->grid()->columns());
    EXPECT_NE(view->grid()->cell(view->shown().last().emoji), nullptr);
    view->grid()->cell(view->shown().last().emoji)->click();
    EXPECT_EQ(pasteboard.text().value_or(QString()), view->shown().last().emoji);
}

} // namespace
