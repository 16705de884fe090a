#include "ClaudeLogFixture.h"
#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/ClaudeUsageView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace ClaudeLogFixture;
using testing::orvinta::waitUntil;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

class ClaudeUsageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("claude-view"));
        service = std::make_unique<ClaudeUsageService>(*defaults, home.path());
    }
    void TearDown() override
    {
        view.reset();
        service.reset();
        platform::Platform::install<platform::Clock>(nullptr);
    }
    void show()
    {
        view = std::make_unique<ClaudeUsageView>(*service);
        view->resize(360, 300);
        view->show();
    }
    // Visible label texts, top to bottom and left to right.
    QStringList texts() const
    {
        QList<QLabel*> labels;
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->isVisible())
                labels << l;
        std::sort(labels.begin(), labels.end(), [this](QLabel* a, QLabel* b) {
            const QPoint pa = a->mapTo(view.get(), QPoint()), pb = b->mapTo(view.get(), QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList out;
        for (QLabel* l : labels)
            out << l->text();
        return out;
    }
    QLabel* status() const
    {
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->wordWrap())
                return l;
        return nullptr;
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(kNow);
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ClaudeUsageService> service;
    std::unique_ptr<ClaudeUsageView> view;
    QTemporaryDir home { testing::orvinta::homeDir() + "/claude-view-XXXXXX" };
};

TEST_F(ClaudeUsageViewTest, WithoutLogsSaysSoAndShowsZeros)
{
    show();
    ASSERT_TRUE(waitUntil([&] { return !service->loading(); }));
    EXPECT_EQ(texts(),
        (QStringList { "No Claude Code logs found in ~/.claude/projects.", "0", "0", "0", "Tokens today", "Messages",
            "Tool calls", "0", "0d", QString::fromUtf8("\u2014"), "Sessions", "Active streak", "Project" }));
    auto* grid = view->findChild<ClaudeActivityGrid*>();
    ASSERT_TRUE(grid);
    for (int slot = 0; slot < 35; ++slot)
        EXPECT_EQ(grid->cellColor(slot), QColor::fromRgbF(1, 1, 1, 0.08f));
}

TEST_F(ClaudeUsageViewTest, StatusLineFollowsTheScans)
{
    Line l;
    l.toolUses = 1;
    l.input = 12000;
    l.output = 345;
    write(home.path() + "/.claude/projects/-home-u-src-app/a.jsonl", assistant(l));
    show();
    // First launch, no cache yet.
    EXPECT_EQ(status()->text(), "Reading your Claude Code logs…");
    ASSERT_TRUE(waitUntil([&] { return !service->loading(); }));
    EXPECT_FALSE(status()->isVisible());
    EXPECT_EQ(texts().mid(0, 3), (QStringList { "12.3k", "1", "1" }));
    EXPECT_EQ(texts().mid(6, 3), (QStringList { "1", "1d", "app" }));

    service->refresh();
    EXPECT_TRUE(status()->isVisible());
    EXPECT_EQ(status()->text(), "Updating…");
    EXPECT_EQ(texts()[1], "12.3k"); // the last figures stay below
    ASSERT_TRUE(waitUntil([&] { return !service->loading(); }));
}

TEST(ClaudeActivityGridTest, CellsAreStrongerForBusierDays)
{
    ClaudeActivityGrid grid;
    QList<qint64> counts(35, 0);
    counts[34] = 4;
    counts[0] = 1;
    grid.setCounts(counts);
    EXPECT_FLOAT_EQ(grid.cellColor(34).alphaF(), 1.0f);
    EXPECT_NEAR(grid.cellColor(0).alphaF(), 0.475, 0.002);
    EXPECT_EQ(grid.cellColor(0).rgb(), QColor(255, 149, 0).rgb());
    EXPECT_EQ(grid.cellColor(1), QColor::fromRgbF(1, 1, 1, 0.08f));
    // A short array leaves the missing days empty.
    grid.setCounts({ 2 });
    EXPECT_EQ(grid.cellColor(20), QColor::fromRgbF(1, 1, 1, 0.08f));

    // The cell of slot 34 sits in the bottom right corner.
    grid.setCounts(counts);
    QImage image(grid.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    grid.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(QColor(image.pixel(grid.width() - 6, grid.height() - 6)).red(), 200);
    EXPECT_LT(QColor(image.pixel(6, grid.height() - 6)).red(), 60);
}

TEST(ClaudeUsageViewShortCountTest, Table)
{
    const std::pair<qint64, const char*> cases[] { { 0, "0" }, { -5, "-5" }, { 999, "999" }, { 1000, "1.0k" },
        { 12345, "12.3k" }, { 999949, "999.9k" }, { 999999, "1000.0k" }, { 1000000, "1.0M" }, { 2560000, "2.6M" } };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(ClaudeUsageView::shortCount(n), text) << n;
}

} // namespace
