#include "app/AdaptiveSlider.h"
#include "app/PillSlider.h"
#include "app/SliderCard.h"
#include "app/ThemeManager.h"
#include "app/TileStyle.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 200;

class ThemedControlsTest : public ::testing::Test {
protected:
    // The slider shown in a window of its own, kWidth wide.
    std::unique_ptr<PillSlider> shownPill(double lower, double upper, double value)
    {
        auto pill = std::make_unique<PillSlider>("speaker.wave.2.fill");
        pill->setRange(lower, upper);
        pill->setValue(value);
        pill->resize(kWidth, PillSlider::kHeight);
        pill->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pill.get()));
        return pill;
    }

    // The control drawn over black, as in the panel.
    static QImage render(QWidget& w)
    {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    platform::Defaults defaults { testing::orvinta::homeDir() + "/controls.json" };
    ThemeManager themes { defaults };
};

} // namespace

TEST_F(ThemedControlsTest, PillMathTable)
{
    struct Row {
        double value, lower, upper;
        double fraction;
        double fill; // in a kWidth wide control
        bool darkIcon;
    };
    const Row rows[] = {
        { 0, 0, 1, 0, 28, false },
        { 0.1, 0, 1, 0.1, 28, false },
        { 0.1001, 0, 1, 0.1001, 28, true },
        { 0.5, 0, 1, 0.5, 100, true },
        { 1, 0, 1, 1, 200, true },
        { 25, 10, 30, 0.75, 150, true },
        // Equal bounds: an empty track with the knob.
        { 5, 5, 5, 0, 28, false },
        // A value outside the range never draws past the control.
        { 2, 0, 1, 2, 200, true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        const double f = PillSlider::fraction(r.value, r.lower, r.upper);
        EXPECT_DOUBLE_EQ(f, r.fraction);
        EXPECT_DOUBLE_EQ(PillSlider::fillWidth(f, kWidth), r.fill);
        EXPECT_EQ(PillSlider::iconColor(f),
            r.darkIcon ? QColor::fromRgbF(0, 0, 0, 0.55f) : QColor::fromRgbF(1, 1, 1, 0.75f));
    }
    EXPECT_DOUBLE_EQ(PillSlider::valueAt(150, kWidth, 0, 1), 0.75);
    EXPECT_DOUBLE_EQ(PillSlider::valueAt(-20, kWidth, 0, 1), 0);
    EXPECT_DOUBLE_EQ(PillSlider::valueAt(999, kWidth, 10, 30), 30);
}

TEST_F(ThemedControlsTest, ClickWithoutMovingSetsTheValueAndEndsOnce)
{
    auto pill = shownPill(10, 30, 10);
    QSignalSpy edited(pill.get(), &PillSlider::valueEdited);
    QSignalSpy ended(pill.get(), &PillSlider::editingFinished);
    QTest::mouseClick(pill.get(), Qt::LeftButton, {}, QPoint(kWidth * 3 / 4, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 25);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_DOUBLE_EQ(edited.at(0).at(0).toDouble(), 25);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ThemedControlsTest, DragPastEitherEndPinsTheValueAndEndsOnlyAtRelease)
{
    auto pill = shownPill(0, 1, 0.5);
    QSignalSpy ended(pill.get(), &PillSlider::editingFinished);
    QTest::mousePress(pill.get(), Qt::LeftButton, {}, QPoint(100, 14));
    QTest::mouseMove(pill.get(), QPoint(50, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 0.25);
    QTest::mouseMove(pill.get(), QPoint(-40, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 0);
    QTest::mouseMove(pill.get(), QPoint(kWidth + 60, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 1);
    EXPECT_EQ(ended.count(), 0);
    QTest::mouseRelease(pill.get(), Qt::LeftButton, {}, QPoint(kWidth + 60, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 1);
    EXPECT_EQ(ended.count(), 1);
    // Moving after the release changes nothing.
    QTest::mouseMove(pill.get(), QPoint(10, 14));
    EXPECT_DOUBLE_EQ(pill->value(), 1);
}

TEST_F(ThemedControlsTest, EmptyPillShowsAWhiteKnobAtTheLeadingEnd)
{
    for (auto [lower, upper] : { std::pair(0.0, 1.0), std::pair(3.0, 3.0) }) {
        SCOPED_TRACE(upper);
        auto pill = shownPill(lower, upper, lower);
        const QImage image = render(*pill);
        // Inside the knob (left of the icon) and on the bare track well beyond 28 pt.
        EXPECT_GT(qGray(image.pixel(4, 14)), 240);
        EXPECT_NEAR(qGray(image.pixel(60, 14)), 46, 4);
        EXPECT_NEAR(qGray(image.pixel(60, 14)), qGray(image.pixel(180, 14)), 1);
    }
}

TEST_F(ThemedControlsTest, TileLookPerTheme)
{
    const TileStyle::Look glass { QColor::fromRgbF(1, 1, 1, 0.12f), 22, QColor::fromRgbF(1, 1, 1, 0.07f), 0.5 };
    EXPECT_EQ(TileStyle::look(AppTheme::Glass, 0.06, 12), glass);
    EXPECT_EQ(TileStyle::look(AppTheme::Glass, 0.1, 8), glass);
    for (AppTheme t : { AppTheme::Minimal, AppTheme::Playful, AppTheme::Neon }) {
        const TileStyle::Look look = TileStyle::look(t, 0.06, 12);
        EXPECT_EQ(look.fill, QColor::fromRgbF(1, 1, 1, 0.06f));
        EXPECT_EQ(look.radius, 12);
        EXPECT_EQ(look.borderWidth, 0);
    }
}

TEST_F(ThemedControlsTest, TileClipsItsContentToTheRoundedShape)
{
    TileStyle tile(themes, 0.1, 12);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, Qt::red);
    content->setPalette(p);
    tile.setContent(content);
    tile.resize(100, 60);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    const QRegion mask = tile.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 30)));

    themes.setCurrentTheme(AppTheme::Glass);
    // The glass corner (22) is rounder: a point the 12 pt corner keeps is now cut.
    EXPECT_FALSE(tile.mask().contains(QPoint(4, 4)));
    EXPECT_TRUE(mask.contains(QPoint(4, 4)));
}

TEST_F(ThemedControlsTest, AdaptiveSliderFollowsTheThemeAndKeepsItsValue)
{
    AdaptiveSlider slider(themes, "sun.max.fill");
    slider.setRange(0, 1);
    slider.setValue(0.3);
    slider.resize(kWidth, 40);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    EXPECT_FALSE(slider.showsPill());
    EXPECT_EQ(slider.plainSlider()->value(), 300);

    themes.setCurrentTheme(AppTheme::Glass);
    ASSERT_TRUE(slider.showsPill());
    EXPECT_DOUBLE_EQ(slider.pillSlider()->value(), 0.3);

    QSignalSpy edited(&slider, &AdaptiveSlider::valueEdited);
    QSignalSpy ended(&slider, &AdaptiveSlider::editingFinished);
    QTest::mouseClick(slider.pillSlider(), Qt::LeftButton, {}, QPoint(slider.pillSlider()->width() / 2, 14));
    EXPECT_DOUBLE_EQ(slider.value(), 0.5);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(ended.count(), 1);

    themes.setCurrentTheme(AppTheme::Neon);
    EXPECT_FALSE(slider.showsPill());
    EXPECT_EQ(slider.plainSlider()->value(), 500);
}

TEST_F(ThemedControlsTest, PlainSliderDragEditsAndEndsAtRelease)
{
    AdaptiveSlider slider(themes, "sun.max.fill");
    slider.setRange(0, 100);
    slider.resize(kWidth, 40);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QSlider* plain = slider.plainSlider();
    QSignalSpy ended(&slider, &AdaptiveSlider::editingFinished);

    // Grab the handle at the start and drag it to the far end.
    const QPoint handle(plain->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, plain) / 2, plain->height() / 2);
    QTest::mousePress(plain, Qt::LeftButton, {}, handle);
    QTest::mouseMove(plain, QPoint(plain->width() + 20, handle.y()));
    EXPECT_EQ(ended.count(), 0);
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(plain->width() + 20, handle.y()));
    EXPECT_DOUBLE_EQ(slider.value(), 100);
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ThemedControlsTest, SliderCardPerTheme)
{
    SliderCard card(themes, "Volume", "speaker.wave.2.fill");
    card.resize(240, 90);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const auto margins = [&] { return card.content()->layout()->contentsMargins(); };

    EXPECT_FALSE(card.titleLabel()->isVisible());
    EXPECT_EQ(margins(), QMargins(12, 12, 12, 12));
    EXPECT_EQ(card.currentLook(), TileStyle::look(AppTheme::Minimal, 0.1, 8));
    EXPECT_FALSE(card.slider()->showsPill());

    themes.setCurrentTheme(AppTheme::Glass);
    EXPECT_TRUE(card.titleLabel()->isVisible());
    EXPECT_EQ(card.titleLabel()->text(), "Volume");
    EXPECT_EQ(card.titleLabel()->font().pointSizeF(), 13);
    EXPECT_EQ(margins(), QMargins(14, 14, 14, 14));
    EXPECT_EQ(card.currentLook().radius, 22);
    EXPECT_TRUE(card.slider()->showsPill());
}
