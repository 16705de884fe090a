// Scroll bars and keyboard focus of the panel's controls as they reach the screen, in every
// theme: the controls sit on a dark page hosted in a graphics scene as the panel hosts its pages,
// the keyboard comes through XTest and the colours are read back from the X server.
#include "app/AppTheme.h"
#include "app/PanelStyle.h"
#include "support/Contrast.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QMap>
#include <QDateTimeEdit>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using testing::orvinta::contrast;
using testing::orvinta::luminance;
using testing::orvinta::over;
using testing::orvinta::ScreenReader;
using testing::orvinta::shareNear;
using testing::orvinta::waitUntil;

namespace {

constexpr uint8_t kTabKeycode = 23;
const QColor kGround(22, 22, 26);

// A dark settings-like page: a switch, a button, a scrolling list and a text editor.
class Page {
public:
    explicit Page(AppTheme theme)
    {
        window.setWindowTitle("panel style");
        window.setFixedSize(480, 360);
        auto* view = new QGraphicsView(&scene, &window);
        view->setGeometry(window.rect());
        view->setFrameShape(QFrame::NoFrame);
        view->setBackgroundBrush(kGround);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scene.setSceneRect(0, 0, 480, 360);
        m_view = view;

        auto* page = new QWidget;
        page->setAttribute(Qt::WA_TranslucentBackground);
        PanelStyle::apply(page, theme);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        toggle = new QCheckBox(page);
        column->addWidget(toggle);
        button = new QPushButton("Done", page);
        column->addWidget(button, 0, Qt::AlignLeft);
        auto* row = new QHBoxLayout;
        row->setSpacing(20);
        list = new QScrollArea(page);
        list->setFrameShape(QFrame::NoFrame);
        auto* tall = new QWidget;
        tall->setFixedSize(150, 240);
        list->setWidget(tall);
        list->setFixedSize(180, 120);
        list->viewport()->setAutoFillBackground(false);
        tall->setAutoFillBackground(false);
        row->addWidget(list);
        editor = new QPlainTextEdit(page);
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QString("Line %1 of the script").arg(i);
        editor->setPlainText(lines.join('\n'));
        editor->setFixedSize(200, 120);
        row->addWidget(editor);
        column->addLayout(row);
        date = new QDateTimeEdit(QDateTime(QDate(2026, 3, 14), QTime(9, 30)), page);
        date->setDisplayFormat("d MMM HH:mm");
        date->setCalendarPopup(true);
        date->setFixedWidth(140);
        column->addWidget(date, 0, Qt::AlignLeft);
        page->resize(480, 360);
        // As in the panel: its pop-ups are windows of their own, not items of the scene.
        page->setWindowFlag(Qt::BypassGraphicsProxyWidget);
        proxy = scene.addWidget(page);
        window.move(60, 60);
        window.show();
    }

    // Where a widget of the page is on the screen.
    QRect onScreen(const QWidget* w) const
    {
        const QRectF inPage(w->mapTo(proxy->widget(), QPoint(0, 0)), w->size());
        const QRect inView = m_view->mapFromScene(proxy->mapToScene(inPage)).boundingRect();
        return inView.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QWidget window;
    QGraphicsScene scene;
    QGraphicsProxyWidget* proxy = nullptr;
    QCheckBox* toggle = nullptr;
    QPushButton* button = nullptr;
    QScrollArea* list = nullptr;
    QPlainTextEdit* editor = nullptr;
    QDateTimeEdit* date = nullptr;

private:
    QGraphicsView* m_view = nullptr;
};

// The bands a ring around rect would take above and below it, three pixels deep, away from the
// rounded corners.
QList<QImage> ringBand(ScreenReader& screen, const QRect& r)
{
    const int left = r.left() + r.width() / 4;
    return { screen.pixels(QRect(left, r.top() - 3, r.width() / 2, 3)), screen.pixels(QRect(left, r.bottom() + 1, r.width() / 2, 3)) };
}

double ringShare(ScreenReader& screen, const QRect& r, const QColor& ring)
{
    double least = 1;
    for (const QImage& side : ringBand(screen, r))
        least = std::min(least, shareNear(side, ring, 48));
    return least;
}

int brightest(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max({ most, c.red(), c.green(), c.blue() });
        }
    return most;
}

void checkEveryTheme()
{
    ScreenReader screen;
    for (AppTheme theme : AppThemes::allCases()) {
        SCOPED_TRACE(AppThemes::toRaw(theme).toStdString());
        Page page(theme);
        ASSERT_TRUE(waitUntil([&] { return page.window.isVisible() && page.list->verticalScrollBar()->isVisible(); }));
        page.window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &page.window; }));
        const QColor accent = AppThemes::accent(theme);

        // Scroll bars: a capsule in the accent over a faint track, never a bright white bar.
        const QColor track = over(Qt::white, 0.06, kGround);
        const QColor handle = over(accent, 0.45, track);
        for (QScrollBar* bar : { page.list->verticalScrollBar(), page.editor->verticalScrollBar() }) {
            const QRect r = page.onScreen(bar);
            ASSERT_TRUE(waitUntil([&] { return shareNear(screen.pixels(r), handle, 14) > 0.05; }))
                << "handle colour " << handle.name().toStdString() << " in " << bar->parentWidget()->metaObject()->className();
            const int ceiling = std::max({ handle.red(), handle.green(), handle.blue() }) + 16;
            EXPECT_LE(brightest(screen.pixels(r)), ceiling);
        }

        // Tab moves the keyboard onto the switch, then the button; each shows the ring in the accent.
        const QColor ring = over(accent, 0.95, kGround);
        EXPECT_LT(ringShare(screen, page.onScreen(page.toggle), ring), 0.05);
        screen.key(kTabKeycode);
        ASSERT_TRUE(waitUntil([&] { return page.toggle->hasFocus(); }));
        EXPECT_TRUE(waitUntil([&] { return ringShare(screen, page.onScreen(page.toggle), ring) > 0.5; }));
        screen.key(kTabKeycode);
        ASSERT_TRUE(waitUntil([&] { return page.button->hasFocus(); }));
        EXPECT_TRUE(waitUntil([&] { return ringShare(screen, page.onScreen(page.button), ring) > 0.5; }));
        EXPECT_TRUE(waitUntil([&] { return ringShare(screen, page.onScreen(page.toggle), ring) < 0.05; }));
    }
}

// The strongest contrast any pixel of the picture has against its top left corner, its ground:
// that of a text's core.
double inkContrast(const QImage& picture)
{
    const QColor ground = picture.pixelColor(0, 0);
    double most = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            most = std::max(most, contrast(picture.pixelColor(x, y), ground));
    return most;
}

} // namespace

// The month a date field opens in every theme: its bar of month and year on the pop-up's dark
// ground, not a bright one, and every date (the weekend's too) readable on its ground.
TEST(PanelStyleX11Test, ADateFieldsMonthTakesTheTheme)
{
    ScreenReader screen;
    testing::orvinta::X11Driver hand;
    for (AppTheme theme : AppThemes::allCases()) {
        SCOPED_TRACE(AppThemes::toRaw(theme).toStdString());
        Page page(theme);
        ASSERT_TRUE(waitUntil([&] { return page.window.isVisible(); }));
        page.window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &page.window; }));
        const QRect field = page.onScreen(page.date);
        hand.click(QPoint(field.right() - 8, field.center().y()));
        QWidget* popup = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (popup = QApplication::activePopupWidget()) != nullptr && popup->isVisible(); }))
            << "no month came up";
        auto* calendar = popup->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

        QWidget* bar = calendar->findChild<QWidget*>("qt_calendar_navigationbar");
        ASSERT_TRUE(bar);
        QWidget* month = bar->findChild<QWidget*>("qt_calendar_monthbutton");
        ASSERT_TRUE(month);
        auto* days = calendar->findChild<QTableView*>();
        ASSERT_TRUE(days);
        // The bar's ground, the month's name on it, and each date of the second week (the
        // weekend's among them) on its own ground.
        struct Reading {
            double barGround = 1;
            double month = 1;
            QMap<QString, double> dates;
        };
        const auto read = [&] {
            Reading r;
            const QImage barPixels = screen.pixels(onScreen(bar));
            r.barGround = luminance(barPixels.pixelColor(2, 2));
            r.month = inkContrast(screen.pixels(onScreen(month)));
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QString name = days->model()->index(0, column).data().toString();
                if (name.isEmpty())
                    continue;
                const QRect cell = days->visualRect(days->model()->index(2, column));
                r.dates[name] = inkContrast(screen.pixels(QRect(days->viewport()->mapToGlobal(cell.topLeft()), cell.size()).adjusted(1, 1, -1, -1)));
            }
            return r;
        };
        Reading reading;
        const auto readable = [&] {
            reading = read();
            const bool dates = std::all_of(reading.dates.begin(), reading.dates.end(), [](double c) { return c >= 4.5; });
            return reading.barGround < 0.1 && reading.month >= 4.5 && dates && reading.dates.size() == 7;
        };
        // Read again until it holds: the month may still be on its way to the screen.
        EXPECT_TRUE(waitUntil(readable, 5000)) << "bar ground luminance " << reading.barGround << ", month " << reading.month;
        int weekend = 0;
        for (auto it = reading.dates.begin(); it != reading.dates.end(); ++it) {
            EXPECT_GE(it.value(), 4.5) << it.key().toStdString();
            if (it.key().startsWith("S"))
                ++weekend;
        }
        EXPECT_EQ(weekend, 2);
        popup->close();
    }
}

TEST(PanelStyleX11Test, ScrollBarsAndFocusRingsTakeTheThemeWithACompositor)
{
    checkEveryTheme();
}

TEST(PanelStyleX11Test, ScrollBarsAndFocusRingsTakeTheThemeWithoutACompositor)
{
    ScreenReader screen;
    ASSERT_TRUE(screen.stopCompositor());
    checkEveryTheme();
}
