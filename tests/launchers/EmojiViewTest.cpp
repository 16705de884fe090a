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
#include <QImage>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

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
    EXPECT_EQ(view->copiedLabel()->text(), "Copied");
    EXPECT_EQ(view->copiedEmoji()->text(), "👌");

    // A second pick half-way through takes the confirmation over and keeps it 1.2 s from then.
    QTest::qWait(600);
    view->setQuery("grinning face");
    const EmojiItem grin = *EmojiLibrary::item("😀");
    view->pick(grin);
    const qint64 secondPick = clock.elapsed();
    EXPECT_EQ(view->copiedEmoji()->text(), "😀");
    EXPECT_EQ(defaults->stringValue("emoji_recents", ""), "😀 👌");
    ASSERT_TRUE(waitUntil([&] { return !view->copied().has_value(); }, 5000));
    EXPECT_GE(clock.elapsed() - secondPick, 1150);
    EXPECT_FALSE(view->copiedLabel()->isVisible());
}

namespace {

// Where a widget drew on its own, on a clear image.
QImage inkOf(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns of an image that hold ink, as [first, last]; none when it is blank.
std::optional<std::pair<int, int>> inkColumns(const QImage& image)
{
    std::optional<std::pair<int, int>> out;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 60) {
                out = std::pair(out ? out->first : x, x);
                break;
            }
    return out;
}

} // namespace

// Emoji joined from several (a selector and joiners between them) are drawn as the one picture
// they are, inside their cell and in the confirmation, not as their parts side by side.
TEST_F(EmojiViewTest, JoinedEmojiShowWholeInTheirCellAndTheConfirmation)
{
    auto view = open();
    const char* joined[] = { "❤️‍🔥", "❤️‍🩹", "👩‍❤️‍👨", "👩‍❤️‍💋‍👨", "🏳️‍🌈", "😶‍🌫️", "#️⃣", "☺️", "🚀" };
    for (const char* text : joined) {
        const QString emoji = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        const auto item = EmojiLibrary::item(emoji);
        ASSERT_TRUE(item.has_value());
        view->setQuery(item->name);
        QAbstractButton* cell = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (cell = view->grid()->cell(emoji)) != nullptr; }));
        const auto columns = inkColumns(inkOf(cell));
        ASSERT_TRUE(columns.has_value()) << "nothing drawn";
        // One 22-point picture, centred: clear of the cell's edges.
        EXPECT_GE(columns->first, 2);
        EXPECT_LE(columns->second, cell->width() - 3);

        view->pick(*item);
        QLabel* copied = view->copiedEmoji();
        ASSERT_TRUE(copied->isVisible());
        const auto confirmed = inkColumns(inkOf(copied));
        ASSERT_TRUE(confirmed.has_value());
        EXPECT_LE(confirmed->second - confirmed->first, 20) << "parts side by side";
    }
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
