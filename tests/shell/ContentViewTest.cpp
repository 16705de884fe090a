#include "ContentViewFixture.h"
#include "TabContent.h"

#include "app/TabCatalog.h"
#include "media/NowPlayingExpandedView.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/NotchSettingsView.h"
#include "shell/PanelHeader.h"
#include "shell/PanelTabBar.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QAbstractButton>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using testing::orvinta::waitUntil;

namespace {

// Every catalogue id but the given ones, as a disabled_tabs text.
QString allBut(const QStringList& keep)
{
    QStringList out;
    for (const NotchTab& t : TabCatalog::all())
        if (!keep.contains(t.id))
            out << t.id;
    return out.join(',');
}

// The ids of the tools the content area shows now.
QStringList shownTools(const ContentView& view)
{
    QStringList out;
    if (!testing::orvinta::tabContent(view))
        return out;
    for (QWidget* w : testing::orvinta::tabContent(view)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("toolID").isValid())
            out << w->property("toolID").toString();
    return out;
}

void activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

} // namespace

TEST_F(ContentViewFixture, ShortcutsActOnTheShortcutList)
{
    // Enabled, in catalogue order: home, revenue, notes, feedback.
    defaults.setString("disabled_tabs", allBut({ "home", "revenue", "notes", "feedback" }));
    make();
    activate(*view);
    struct Row {
        QString from;
        Qt::Key key;
        QString to;
    };
    const Row rows[] = {
        { "home", Qt::Key_BracketRight, "revenue" },
        { "feedback", Qt::Key_BracketRight, "home" }, // wraps to the first
        { "home", Qt::Key_BracketLeft, "feedback" },  // and back to the last
        { "notes", Qt::Key_BracketLeft, "revenue" },
        { "stocks", Qt::Key_BracketRight, "stocks" }, // not in the list: nothing happens
        { "stocks", Qt::Key_BracketLeft, "stocks" },
        { "home", Qt::Key_3, "notes" },
        { "home", Qt::Key_4, "feedback" },            // no tab-bar button, but a number
        { "revenue", Qt::Key_5, "revenue" },          // only as many numbers as ids
        { "notes", Qt::Key_1, "home" },
    };
    for (const Row& row : rows) {
        defaults.setString("selected_tab", row.from);
        QTest::keyClick(view.get(), row.key, Qt::ControlModifier);
        EXPECT_EQ(selected(), row.to) << row.from.toStdString() << " + " << QKeySequence(row.key).toString().toStdString();
    }
}

TEST_F(ContentViewFixture, CloseAndSettingsShortcutsPostToTheOverlay)
{
    make();
    activate(*view);
    QStringList posts;
    platform::NotificationHub::shared().observe("OrvintaClosePanel", view.get(), [&] { posts << "close"; });
    platform::NotificationHub::shared().observe("OrvintaOpenPanel", view.get(), [&] { posts << "open"; });

    QTest::keyClick(view.get(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return posts.size() == 1; }, 2000));
    EXPECT_EQ(posts.last(), "close");
    EXPECT_FALSE(center.settingsOpen());

    QTest::keyClick(view.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(center.settingsOpen());
    ASSERT_TRUE(waitUntil([&] { return posts.size() == 2; }, 2000));
    EXPECT_EQ(posts.last(), "open");
}

TEST_F(ContentViewFixture, ShortcutsWorkWhileAToolHasTheKeyboard)
{
    QList<AnyTool> tools = ToolRegistry::build();
    for (AnyTool& t : tools)
        if (t.id == "home_tool")
            t.view = [](QWidget* parent) { return new QLineEdit(parent); };
    make(tools);
    activate(*view);
    center.setPanelOpen(true);
    settle();
    auto* edit = testing::orvinta::tabContent(*view)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {}, onScreen(*view, edit));
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }, 2000));
    const QString first = selected();
    QTest::keyClick(view->graphicsView()->viewport(), Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_NE(selected(), first);
}

TEST_F(ContentViewFixture, ToolsStayLiveWidgetsWhenScaledAndClipped)
{
    center.setPanelScale(1.15);
    int clicks = 0;
    QList<AnyTool> tools = ToolRegistry::build();
    for (AnyTool& t : tools) {
        if (t.id != "home_tool")
            continue;
        t.view = [&clicks](QWidget* parent) {
            auto* box = new QWidget(parent);
            auto* layout = new QVBoxLayout(box);
            auto* edit = new QLineEdit(box);
            auto* button = new QPushButton("Press", box);
            layout->addWidget(edit);
            layout->addWidget(button);
            QObject::connect(button, &QPushButton::clicked, box, [&clicks] { ++clicks; });
            return box;
        };
    }
    make(tools);
    activate(*view);
    center.setPanelOpen(true);
    settle();

    auto* button = testing::orvinta::tabContent(*view)->findChild<QPushButton*>();
    auto* edit = testing::orvinta::tabContent(*view)->findChild<QLineEdit*>();
    ASSERT_TRUE(button && edit);
    const QPoint buttonAt = onScreen(*view, button);
    // Scaled about the top centre: the button sits further out and lower than unscaled.
    const QPointF unscaled = button->mapTo(testing::orvinta::tabContent(*view)->window(), QPointF(button->rect().center()));
    EXPECT_GT(buttonAt.y(), unscaled.y() + 52);
    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {}, buttonAt);
    EXPECT_EQ(clicks, 1);

    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {}, onScreen(*view, edit));
    QTest::keyClicks(view->graphicsView()->viewport(), "hello");
    EXPECT_EQ(edit->text(), "hello");

    // Outside the outline nothing is hit, even where the frame has room.
    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {}, QPoint(buttonAt.x(), 500));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ContentViewFixture, OpeningAndClosingDriveVisibleAndShown)
{
    make();
    view->show();
    EXPECT_FALSE(view->isPanelVisible());
    EXPECT_EQ(view->drawnSize(), QSizeF(190, 32)); // the notch size

    // Visible at once, shown one turn later.
    center.setPanelOpen(true);
    EXPECT_TRUE(view->isPanelVisible());
    EXPECT_FALSE(view->isShown());
    ASSERT_TRUE(waitUntil([&] { return view->isShown(); }));
    settle();

    // Closing: shown at once, visible 0.3 s later; reopening in between keeps it visible.
    center.setPanelOpen(false);
    EXPECT_FALSE(view->isShown());
    EXPECT_TRUE(view->isPanelVisible());
    waitUntil([] { return false; }, 150);
    center.setPanelOpen(true);
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(view->isPanelVisible());
    EXPECT_TRUE(view->isShown());

    // Opening and closing before the next turn never shows the panel.
    center.setPanelOpen(false);
    ASSERT_TRUE(waitUntil([&] { return !view->isPanelVisible(); }, 2000));
    center.setPanelOpen(true);
    center.setPanelOpen(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isShown());
    EXPECT_TRUE(view->isPanelVisible());
    ASSERT_TRUE(waitUntil([&] { return !view->isPanelVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return view->drawnSize() == QSizeF(190, 32); }, 8000));
}

TEST_F(ContentViewFixture, ToolsAreLaidOutOnlyWhenVisibleOrPrewarmed)
{
    make();
    view->show();
    EXPECT_EQ(testing::orvinta::tabContent(*view), nullptr);
    center.setPrewarm(true);
    ASSERT_NE(testing::orvinta::tabContent(*view), nullptr);
    EXPECT_EQ(shownTools(*view), QStringList { "home_tool" });
    EXPECT_FALSE(view->isPanelVisible());
    center.setPrewarm(false);
    EXPECT_EQ(testing::orvinta::tabContent(*view), nullptr);
}

TEST_F(ContentViewFixture, PanelSizeFollowsScaleAndSettings)
{
    make();
    view->show();
    EXPECT_EQ(center.panelSize, QSizeF(640, 284));
    center.setPanelScale(1.15);
    EXPECT_EQ(center.panelSize, QSizeF(736, 284 * 1.15));

    center.lastTabSwitch = QDateTime();
    center.setSettingsOpen(true);
    EXPECT_EQ(center.panelSize, QSizeF(760 * 1.15, 520 * 1.15));
    EXPECT_TRUE(center.lastTabSwitch.isValid());

    // A tab change while the settings are open keeps the settings size.
    activate(*view);
    QTest::keyClick(view.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_NE(selected(), "home");
    EXPECT_EQ(center.panelSize, QSizeF(760 * 1.15, 520 * 1.15));

    center.setPanelScale(0.85);
    center.setSettingsOpen(false);
    EXPECT_EQ(center.panelSize, QSizeF(640 * 0.85, 284 * 0.85));
}

TEST_F(ContentViewFixture, SettingsPagesReplaceTheColumn)
{
    defaults.setString("disabled_tabs", allBut({ "home", "weather" }));
    defaults.setString("settings_page", "display");
    make();
    showOpen();
    ASSERT_EQ(view->settingsPage(), nullptr);
    QSignalSpy opens(&platform::NotificationHub::shared(), &platform::NotificationHub::posted);
    PanelTabBar* bar = view->tabBar();
    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {},
        view->graphicsView()->mapFromScene(bar->graphicsProxyWidget()->mapToScene(bar->buttonRect("settings").center())));
    EXPECT_TRUE(center.settingsOpen());
    ASSERT_NE(view->settingsPage(), nullptr);
    EXPECT_EQ(testing::orvinta::tabContent(*view), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->drawnSize() == QSizeF(760, 520); }, 8000));
    // The settings open on the page chosen last.
    auto* frame = qobject_cast<NotchSettingsView*>(view->settingsPage());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->shownPage(), SettingsPage::Display);

    auto* back = view->settingsPage()->findChild<QAbstractButton*>("settingsBack");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_FALSE(center.settingsOpen());
    EXPECT_EQ(view->settingsPage(), nullptr);
    EXPECT_EQ(shownTools(*view), QStringList { "home_tool" });
    ASSERT_TRUE(waitUntil([&] { return view->drawnSize() == QSizeF(640, 284); }, 8000));
}

TEST_F(ContentViewFixture, TabChangesTapSwitchAndRebuildTheContent)
{
    auto sink = std::make_shared<testing::orvinta::RecordingHapticSink>();
    platform::Platform::install<platform::HapticSink>(sink);
    defaults.setString("disabled_tabs", allBut({ "home", "message", "weather", "feedback" }));
    make();
    showOpen();
    const QDateTime before = center.lastTabSwitch;

    QTest::mouseClick(view->graphicsView()->viewport(), Qt::LeftButton, {},
        view->graphicsView()->mapFromScene(view->tabBar()->graphicsProxyWidget()->mapToScene(view->tabBar()->buttonRect("message").center())));
    EXPECT_EQ(selected(), "message");
    EXPECT_EQ(shownTools(*view), (QStringList { "message_tool", "notification_tool" }));
    EXPECT_EQ(view->header()->title(), "Message");
    EXPECT_EQ(view->tabBar()->selected(), "message");
    EXPECT_NE(center.lastTabSwitch, before);
    ASSERT_EQ(sink->taps.size(), 1u);
    EXPECT_EQ(sink->taps[0], platform::HapticPattern::Alignment);

    // Another part writing the setting counts as a change too.
    defaults.setString("selected_tab", "weather");
    EXPECT_EQ(shownTools(*view), QStringList { "weather_tool" });
}

TEST_F(ContentViewFixture, HeaderFollowsTheTabAndTheLyricsView)
{
    make();
    showOpen();
    PanelHeader* header = view->header();
    EXPECT_EQ(header->title(), "Orvinta");
    EXPECT_FALSE(header->backButton()->isVisibleTo(header));

    lyrics.setExpanded(true);
    EXPECT_EQ(header->title(), "Now Playing");
    EXPECT_TRUE(header->backButton()->isVisibleTo(header));
    ASSERT_NE(testing::orvinta::tabContent(*view), nullptr);
    EXPECT_NE(testing::orvinta::tabContent(*view)->findChild<NowPlayingExpandedView*>(), nullptr);
    EXPECT_TRUE(shownTools(*view).isEmpty());

    header->backButton()->click();
    EXPECT_FALSE(lyrics.expanded());
    EXPECT_EQ(header->title(), "Orvinta");
    EXPECT_EQ(shownTools(*view), QStringList { "home_tool" });

    lyrics.setExpanded(true);
    defaults.setString("selected_tab", "weather");
    EXPECT_EQ(header->title(), "Weather");
    EXPECT_FALSE(header->backButton()->isVisibleTo(header));
    EXPECT_EQ(shownTools(*view), QStringList { "weather_tool" });
}

TEST_F(ContentViewFixture, FeedbackAndPinButtons)
{
    auto sink = std::make_shared<testing::orvinta::RecordingHapticSink>();
    platform::Platform::install<platform::HapticSink>(sink);
    defaults.setString("disabled_tabs", TabCatalog::defaultDisabledRaw() + ",feedback");
    make();
    showOpen();
    PanelHeader* header = view->header();

    // Feedback has no tab-bar button; the header leads there even when the tab is disabled.
    header->feedbackButton()->click();
    EXPECT_EQ(selected(), "feedback");
    EXPECT_TRUE(header->feedbackButton()->isActive());
    EXPECT_EQ(shownTools(*view), QStringList { "feedback_tool" });
    EXPECT_EQ(header->title(), "Feedback");

    sink->taps.clear();
    waitUntil([] { return false; }, 120); // taps closer than 0.08 s are one
    header->pinButton()->click();
    EXPECT_TRUE(center.pinned());
    EXPECT_EQ(header->pinButton()->symbol(), "pin.fill");
    EXPECT_FALSE(header->pinButton()->isRotated());
    EXPECT_EQ(header->pinButton()->toolTip(), "Unpin panel");
    ASSERT_EQ(sink->taps.size(), 1u);
    EXPECT_EQ(sink->taps[0], platform::HapticPattern::Generic);
    header->pinButton()->click();
    EXPECT_FALSE(center.pinned());
    EXPECT_EQ(header->pinButton()->toolTip(), "Pin panel open");
    EXPECT_TRUE(header->pinButton()->isRotated());
}

TEST_F(ContentViewFixture, SelectionIsCorrectedWhenTheViewComesOnScreen)
{
    struct Row {
        QString disabled;
        QString selected;
        QString corrected;
        QStringList bar;
    };
    const Row rows[] = {
        { allBut({ "notes", "stocks" }), "home", "notes", { "notes", "stocks", "settings" } },
        { allBut({ "notes", "stocks" }), "stocks", "stocks", { "notes", "stocks", "settings" } },
        { allBut({ "notes", "feedback" }), "nosuch", "notes", { "notes", "settings" } },
        { allBut({}), "notes", "home", { "settings" } },
    };
    for (const Row& row : rows) {
        defaults.setString("disabled_tabs", row.disabled);
        defaults.setString("selected_tab", row.selected);
        ContentView& v = make();
        v.show();
        EXPECT_EQ(selected(), row.corrected) << row.selected.toStdString();
        QStringList bar;
        for (const NotchTab& t : v.tabBar()->entries())
            bar << t.id;
        EXPECT_EQ(bar, row.bar);
        view.reset();
    }
    // Disabling the selected tab while on screen leaves it selected until the next showing.
    defaults.setString("disabled_tabs", "");
    defaults.setString("selected_tab", "weather");
    make();
    view->show();
    defaults.setString("disabled_tabs", "weather");
    EXPECT_EQ(selected(), "weather");
    view->hide();
    view->show();
    EXPECT_NE(selected(), "weather");
}

TEST_F(ContentViewFixture, OnboardingComesFirst)
{
    defaults.setBool("onboarding_done", false);
    defaults.setString("selected_tab", "weather");
    center.setPinned(true);
    make();
    showOpen();
    EXPECT_EQ(view->header()->title(), "Orvinta");
    EXPECT_FALSE(view->tabBar()->graphicsProxyWidget()->isVisible());
    EXPECT_TRUE(shownTools(*view).isEmpty());
    EXPECT_EQ(testing::orvinta::tabContent(*view)->parentWidget()->height(), 232);

    auto* finish = testing::orvinta::tabContent(*view)->findChild<QAbstractButton*>("onboardingFinish");
    ASSERT_NE(finish, nullptr);
    finish->click();
    EXPECT_TRUE(defaults.boolValue("onboarding_done", false));
    EXPECT_FALSE(center.pinned());
    EXPECT_EQ(view->header()->title(), "Weather");
    EXPECT_TRUE(view->tabBar()->graphicsProxyWidget()->isVisible());
    EXPECT_EQ(shownTools(*view), QStringList { "weather_tool" });
    EXPECT_EQ(testing::orvinta::tabContent(*view)->parentWidget()->height(), 182);
}
