#include "app/AdaptiveSlider.h"
#include "app/PanelStyle.h"
#include "app/PillSlider.h"
#include "app/ThemeManager.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace {

// A wheel turn as it comes from the system: only such events travel on to the parents of a
// widget that leaves them.
void turnWheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

class PanelStyleTest : public ::testing::Test {
protected:
    // The slider's own control under the current theme: the capsule or the plain slider.
    static QWidget* control(AdaptiveSlider& slider)
    {
        return slider.showsPill() ? static_cast<QWidget*>(slider.pillSlider()) : slider.plainSlider();
    }

    platform::Defaults defaults { testing::orvinta::homeDir() + "/style.json" };
    ThemeManager themes { defaults };
};

struct ThemeRow {
    AppTheme theme;
    const char* control;
};
const ThemeRow kThemes[] = { { AppTheme::Minimal, "plain slider" }, { AppTheme::Glass, "capsule" } };

} // namespace

// A click on the track puts the value where the pointer is (not one step towards it), and
// counts as one finished edit.
TEST_F(PanelStyleTest, AClickOnTheTrackSetsTheValueThere)
{
    for (const ThemeRow& row : kThemes) {
        themes.setCurrentTheme(row.theme);
        for (double at : { 0.8, 0.25 }) {
            QWidget root;
            PanelStyle::apply(&root, row.theme);
            auto* layout = new QVBoxLayout(&root);
            auto* slider = new AdaptiveSlider(themes, "sun.max.fill");
            slider->setRange(0, 100);
            slider->setValue(50);
            layout->addWidget(slider);
            root.resize(300, 60);
            root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
            QSignalSpy ended(slider, &AdaptiveSlider::editingFinished);

            QWidget* target = control(*slider);
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(int(target->width() * at), target->height() / 2));
            EXPECT_NEAR(slider->value(), at * 100, 6) << row.control << " at " << at;
            EXPECT_EQ(ended.count(), 1) << row.control;
        }
    }
}

// A wheel turned over a slider inside a scrolling column moves the column and leaves the value
// (the system volume or brightness behind it) alone.
TEST_F(PanelStyleTest, AWheelOverASliderInAScrollingColumnScrollsTheColumn)
{
    for (const ThemeRow& row : kThemes) {
        themes.setCurrentTheme(row.theme);
        QScrollArea area;
        PanelStyle::apply(&area, row.theme);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* slider = new AdaptiveSlider(themes, "speaker.wave.2.fill");
        slider->setRange(0, 100);
        slider->setValue(50);
        layout->addWidget(slider);
        layout->addSpacing(600);
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.resize(300, 120);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        QSignalSpy edits(slider, &AdaptiveSlider::valueEdited);

        for (int i = 0; i < 3; ++i)
            turnWheel(control(*slider), -120);
        EXPECT_DOUBLE_EQ(slider->value(), 50) << row.control;
        EXPECT_EQ(edits.count(), 0) << row.control;
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << row.control;
    }
}

// Outside a scroll area the plain slider still answers the wheel.
TEST_F(PanelStyleTest, ASliderOnItsOwnStillTakesTheWheel)
{
    themes.setCurrentTheme(AppTheme::Minimal);
    QWidget root;
    PanelStyle::apply(&root, AppTheme::Minimal);
    auto* layout = new QVBoxLayout(&root);
    auto* slider = new AdaptiveSlider(themes, "speaker.wave.2.fill");
    slider->setRange(0, 100);
    slider->setValue(50);
    layout->addWidget(slider);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    turnWheel(slider->plainSlider(), 120);
    EXPECT_GT(slider->value(), 50);
}
