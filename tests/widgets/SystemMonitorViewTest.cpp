/*
 * Shows a system monitor view over a made-up /proc and /sys and checks the texts, bars and symbols
 * that result. The fixture writes readings into a temporary tree and installs a fake clock, then
 * show() builds a model on that tree and a view on the model. Showing the view makes the first
 * refresh; later ones come from rewriting files and calling tick() by hand, so no test waits for a
 * timer.
 */
#include "SystemTree.h"
#include "app/PanelStyle.h"
#include "platform/Platform.h"
#include "support/fakes/FakeClock.h"
#include "widgets/PercentBar.h"
#include "widgets/Sparkline.h"
#include "widgets/SystemMonitorView.h"
#include "widgets/SystemStatsViewModel.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <algorithm>
#include <gtest/gtest.h>

using testing::orvinta::FakeClock;

namespace {

class SystemMonitorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        // 30 busy against 70 idle ticks give the 30% and the bar fraction of 0.3 in the first
        // refresh.
        tree.setTicks(30, 70);
        // 3 days are 259200 s and 4 hours 14400 s, together the 273600 s behind "Up 3d 4h".
        tree.write("proc/uptime", "273600.20 10.00\n");
        tree.interface("eth0", true, "1000", "1000");
    }
    // The installed clock is not tied to the fixture's lifetime, so it is taken out before the
    // next test.
    void TearDown() override { platform::Platform::install<platform::Clock>(nullptr); }

    void battery(const QByteArray& capacity, const QByteArray& status = "Discharging")
    {
        // 45 of 50 is the 90% health that the battery test expects.
        tree.supply("BAT0", { { "type", "Battery" }, { "capacity", capacity }, { "status", status }, { "energy_full", "45" },
                                { "energy_full_design", "50" } });
    }
    std::unique_ptr<SystemMonitorView> show()
    {
        auto view = std::make_unique<SystemMonitorView>(std::make_unique<SystemStatsViewModel>(tree.root(), tree.root()));
        PanelStyle::apply(view.get(), AppTheme::Minimal);
        view->resize(460, 200);
        view->show();
        return view;
    }
    // The colour in the middle of a bar's fill, drawn over black.
    static QColor fillColour(PercentBar* bar)
    {
        // Pending layout work is done now, so the bar has its final size before the image is made
        // to match it.
        bar->window()->layout()->activate();
        QImage image(bar->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        bar->render(&image);
        return image.pixelColor(int(bar->fillRect().center().x()), bar->height() / 2);
    }

    testing::orvinta::SystemTree tree;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

} // namespace

TEST_F(SystemMonitorViewTest, RowsShowTheFirstRefresh)
{
    auto view = show();
    EXPECT_TRUE(view->model().isRunning());
    EXPECT_EQ(view->cpuValue()->text(), "30%");
    EXPECT_DOUBLE_EQ(view->cpuBar()->fraction(), 0.3);
    // No meminfo: nothing to divide by, and the bar keeps its 4-pixel stub.
    EXPECT_EQ(view->memoryValue()->text(), "0 B");
    EXPECT_EQ(view->memoryBar()->fraction(), 0);
    EXPECT_EQ(view->memoryBar()->fillRect().width(), 4);
    EXPECT_TRUE(view->diskValue()->text().endsWith(" free"));
    EXPECT_EQ(view->downValue()->text(), "0 B/s");
    // One sample gives no rate yet, and the line then gets two zeros instead of an empty list.
    EXPECT_EQ(view->downLine()->values(), (std::vector<double> { 0, 0 }));
    EXPECT_EQ(view->toolTip(), "Up 3d 4h");
    EXPECT_FALSE(view->batteryRow()->isVisible());
    EXPECT_TRUE(view->noBatteryRow()->isVisible());
    const auto texts = view->noBatteryRow()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel* l) { return l->text() == "No battery"; }));
}

TEST_F(SystemMonitorViewTest, NetworkRatesAndLines)
{
    auto view = show();
    // Each round adds 1500 bytes down and 150 up within 1.5 s, so 1000 and 100 B/s. The counters
    // must change before tick() reads them.
    for (int i = 1; i <= 3; ++i) {
        tree.setCounters("eth0", QByteArray::number(1000 + i * 1500), QByteArray::number(1000 + i * 150));
        clock->advance(1500);
        view->model().tick();
    }
    EXPECT_EQ(view->downValue()->text(), "1.0 KB/s");
    EXPECT_EQ(view->upValue()->text(), "100 B/s");
    EXPECT_EQ(view->downLine()->values(), (std::vector<double> { 1000, 1000, 1000 }));
}

TEST_F(SystemMonitorViewTest, BatteryBarTurnsRedAtTwentyPercent)
{
    battery("20", "Charging");
    auto view = show();
    ASSERT_TRUE(view->batteryRow()->isVisible());
    EXPECT_EQ(view->batteryValue()->text(), "20%");
    EXPECT_EQ(view->healthValue()->text(), "90% health");
    EXPECT_TRUE(view->chargingSymbol()->isVisible());
    EXPECT_EQ(view->batterySymbol()->property("symbol").toString(), "battery.100.bolt");
    const QColor low = fillColour(view->batteryBar());
    EXPECT_GT(low.red(), 150);
    EXPECT_LT(low.green(), 100);

    battery("21");
    view->model().tick();
    EXPECT_FALSE(view->chargingSymbol()->isVisible());
    EXPECT_EQ(view->batterySymbol()->property("symbol").toString(), "battery.100");
    const QColor fine = fillColour(view->batteryBar());
    // The track gives 0.1 × 255 = 25.5, and the fill over it 0.55 × 255 + 0.45 × 25.5, about 152.
    EXPECT_NEAR(fine.red(), 152, 3); // white at 0.55 over the track's white at 0.1
    EXPECT_EQ(fine.red(), fine.green());
}

TEST_F(SystemMonitorViewTest, RefreshesOnlyWhileShown)
{
    auto view = show();
    view->hide();
    EXPECT_FALSE(view->model().isRunning());
    // A hide between two shows must not leave the model stopped; the last state counts.
    view->show();
    view->hide();
    view->show();
    EXPECT_TRUE(view->model().isRunning());
}
