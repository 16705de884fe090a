#include "app/SegmentedControl.h"
#include "app/TabCatalog.h"
#include "app/ThemeManager.h"
#include "app/UiFont.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/AppearanceSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/GeneralSettings.h"
#include "settings/NotchSettingsView.h"
#include "settings/PanelSizeRow.h"
#include "settings/ToolsSettings.h"
#include "settings/ToolsSettingsLogic.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeGlobalHotKey.h"
#include "support/fakes/FakeLoginItem.h"
#include "support/fakes/FakeScreens.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::FakeScreens;

class SettingsPagesTest : public ::testing::Test {
protected:
    SettingsPagesTest()
        : defaults(testing::orvinta::homeDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json")
        , themes(defaults)
    {
        // The shortcut row and the login switch reach these through the platform.
        platform::Platform::install<platform::GlobalHotKey>(std::make_shared<testing::orvinta::FakeGlobalHotKey>());
        platform::Platform::install<platform::LoginItem>(std::make_shared<testing::orvinta::FakeLoginItem>());
    }

    template <class W>
    void show(W& w)
    {
        w.resize(569, 460);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    QString text(const QString& key) const { return defaults.stringValue(key).value_or("<missing>"); }

    platform::Defaults defaults;
    ThemeManager themes;
};

// Chooses an entry of a drop-down as the keyboard would, which reports it as the user's choice.
void choose(QComboBox* combo, int index)
{
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

platform::ScreenInfo screen(const QString& name, const QRectF& frame)
{
    platform::ScreenInfo s;
    s.name = name;
    s.frame = frame;
    return s;
}

QStringList ids(const QList<ToolsSettingsRow*>& rows)
{
    QStringList out;
    for (auto* row : rows)
        out << row->tab().id;
    return out;
}

} // namespace

TEST_F(SettingsPagesTest, GeneralShowsTheDefaultsAndWritesEveryChange)
{
    QLocale::setDefault(QLocale(QLocale::German));
    GeneralSettings page(defaults);
    show(page);
    EXPECT_EQ(page.openPicker()->currentText(), "On hover");
    EXPECT_EQ(page.delaySlider()->value(), 100);
    EXPECT_EQ(page.delayLabel()->text(), "0.10s");
    EXPECT_TRUE(page.fullscreenSwitch()->isChecked());
    EXPECT_TRUE(page.hapticsSwitch()->isChecked());
    EXPECT_FALSE(defaults.contains("open_delay"));

    choose(page.openPicker(), 1);
    EXPECT_EQ(defaults.boolValue("open_on_click"), true);
    choose(page.openPicker(), 0);
    EXPECT_EQ(defaults.boolValue("open_on_click"), false);

    struct End {
        Qt::Key key;
        double stored;
        QString shown;
    };
    for (const End& e : { End { Qt::Key_Home, 0.0, "0.00s" }, End { Qt::Key_End, 1.0, "1.00s" } }) {
        QTest::keyClick(page.delaySlider(), e.key);
        EXPECT_EQ(defaults.doubleValue("open_delay"), e.stored);
        EXPECT_EQ(page.delayLabel()->text(), e.shown);
    }
    // Every step of a drag writes.
    QTest::keyClick(page.delaySlider(), Qt::Key_Left);
    EXPECT_EQ(defaults.doubleValue("open_delay"), 0.999);

    QTest::mouseClick(page.fullscreenSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue("hide_fullscreen"), false);
    QTest::mouseClick(page.hapticsSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue("haptics_enabled"), false);
    QLocale::setDefault(QLocale::c());
}

TEST_F(SettingsPagesTest, GeneralReadsStoredValues)
{
    defaults.setBool("open_on_click", true);
    defaults.setDouble("open_delay", 0.5);
    defaults.setBool("hide_fullscreen", false);
    GeneralSettings page(defaults);
    EXPECT_EQ(page.openPicker()->currentText(), "On click");
    EXPECT_EQ(page.delayLabel()->text(), "0.50s");
    EXPECT_FALSE(page.fullscreenSwitch()->isChecked());
    // Text where a number belongs reads as the default.
    defaults.setString("open_delay", "soon");
    GeneralSettings fallback(defaults);
    EXPECT_EQ(fallback.delayLabel()->text(), "0.10s");
}

TEST_F(SettingsPagesTest, AppearanceWritesThemeModeAndNotch)
{
    AppearanceSettings page(themes, defaults);
    show(page);
    EXPECT_EQ(page.themePicker()->currentIndex(), 0);
    EXPECT_EQ(page.descriptionLabel()->text(), "Black and white. Nothing competes with the reading.");
    EXPECT_EQ(page.showPicker()->currentText(), "Automatic");
    EXPECT_TRUE(page.simulateSwitch()->isChecked());
    EXPECT_EQ(page.themePicker()->labels(), QStringList({ "Minimal", "Playful", "Neon", "Liquid Glass" }));

    QSignalSpy themeChanges(&themes, &ThemeManager::currentThemeChanged);
    page.themePicker()->activate(3);
    EXPECT_EQ(text("selected_theme_v2"), "glass");
    EXPECT_EQ(themeChanges.size(), 1);
    EXPECT_EQ(page.descriptionLabel()->text(), AppearanceSettings::description(AppTheme::Glass));
    EXPECT_EQ(page.themePicker()->currentIndex(), 3);

    struct Mode {
        QString title, stored;
    };
    for (const Mode& m : { Mode { "Scratchpad", "scratch" }, Mode { "Clock", "clock" }, Mode { "Automatic", "none" } }) {
        choose(page.showPicker(), page.showPicker()->findText(m.title));
        EXPECT_EQ(text("live_activity"), m.stored) << m.title.toStdString();
    }
    QTest::mouseClick(page.simulateSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue("simulate_notch"), false);
}

TEST_F(SettingsPagesTest, AppearanceShowsNoModeForAnUnknownValueAndMinimalForAnUnknownTheme)
{
    defaults.setString("live_activity", "scratchpad");
    defaults.setString("selected_theme_v2", "sepia");
    ThemeManager fresh(defaults);
    AppearanceSettings page(fresh, defaults);
    EXPECT_EQ(page.showPicker()->currentIndex(), -1);
    EXPECT_EQ(page.themePicker()->currentIndex(), 0);
    EXPECT_EQ(text("live_activity"), "scratchpad");
}

TEST_F(SettingsPagesTest, TabsListsDefaultsAndSwitchesRewriteOnlyTheDisabledList)
{
    namespace Logic = ToolsSettingsLogic;
    ToolsSettings page(defaults);
    show(page);
    const QList<NotchTab> all = TabCatalog::defaultTabs();
    const QSet<QString> off = Logic::disabled(TabCatalog::defaultDisabledRaw());
    EXPECT_EQ(ids(page.inNotchRows()), Logic::ids(Logic::inNotch(all, off)));
    EXPECT_EQ(ids(page.moreToolsRows()), QStringList({ "scratchpad", "capture", "screentime", "files", "links", "sounds", "message", "claude" }));
    EXPECT_FALSE(page.restoreButton()->isEnabled());
    EXPECT_TRUE(page.emptyLabel()->isHidden());

    // Switching links on rewrites disabled_tabs sorted, and nothing else.
    QTest::mouseClick(page.moreToolsRows()[4]->toggle(), Qt::LeftButton);
    EXPECT_EQ(text("disabled_tabs"), "capture,claude,files,message,scratchpad,screentime,sounds");
    EXPECT_FALSE(defaults.contains("tab_order"));
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return page.inNotchRows().size() == all.size() - 7; }));
    EXPECT_TRUE(page.restoreButton()->isEnabled());
    EXPECT_TRUE(ids(page.inNotchRows()).contains("links"));

    page.restoreButton()->click();
    EXPECT_EQ(text("tab_order"), "");
    EXPECT_EQ(text("disabled_tabs"), TabCatalog::defaultDisabledRaw());
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return !page.restoreButton()->isEnabled(); }));

    // Every tab on: "More tools" says so.
    defaults.setString("disabled_tabs", "");
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return page.moreToolsRows().isEmpty(); }));
    EXPECT_FALSE(page.emptyLabel()->isHidden());
}

TEST_F(SettingsPagesTest, TabsMovesByKeyboardWriteTheWholeOrder)
{
    defaults.setString("disabled_tabs", "capture, links,claude,files,message,scratchpad,screentime,sounds");
    ToolsSettings page(defaults);
    show(page);
    // The piece with a blank names no tab, so links stays in the notch.
    ASSERT_TRUE(ids(page.inNotchRows()).contains("links"));
    const QStringList before = ids(page.inNotchRows());
    const QStringList more = ids(page.moreToolsRows());

    QTest::keyClick(page.inNotchRows().first(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(page.moreToolsRows().first(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(defaults.contains("tab_order"));
    QTest::keyClick(page.inNotchRows().last(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(defaults.contains("tab_order"));

    QTest::keyClick(page.inNotchRows().first(), Qt::Key_Down, Qt::AltModifier);
    QStringList expected = before;
    expected.swapItemsAt(0, 1);
    EXPECT_EQ(text("tab_order"), (expected + more).join(","));
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return ids(page.inNotchRows()) == expected; }));

    // A switch after a move leaves the order alone; the blank piece is written back as it stood.
    const QString order = text("tab_order");
    // Rebuilt rows are shown and sized by queued layout events; click once the switch is there.
    ToolsSettingsRow* last = page.inNotchRows().last();
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return last->toggle()->isVisible(); }));
    last->layout()->activate();
    QCheckBox* toggle = last->toggle();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(text("tab_order"), order);
    EXPECT_TRUE(text("disabled_tabs").startsWith(" links,capture,"));
}

TEST_F(SettingsPagesTest, DisplayPictureAndPickerWriteTheChoiceAndSizesPerScreen)
{
    FakeScreens screens;
    screens.list = { screen("A", QRectF(0, 0, 1512, 982)), screen("B", QRectF(1512, 200, 1920, 1080)) };
    defaults.setString("panel_scales", "A=small");
    DisplaySettings page(defaults, screens);
    show(page);
    QComboBox* picker = page.displayPicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), "Automatic");

    // A click on B's tile stores its name, never "auto".
    QTest::mouseClick(page.picture(), Qt::LeftButton, {}, page.picture()->tileRect(1).center().toPoint());
    EXPECT_EQ(text("display_choice"), "B");
    EXPECT_EQ(picker->currentText(), "B");
    QTest::mouseClick(page.picture(), Qt::LeftButton, {}, page.picture()->tileRect(0).center().toPoint());
    EXPECT_EQ(text("display_choice"), "A");
    choose(picker, 0);
    EXPECT_EQ(text("display_choice"), "auto");

    const QList<PanelSizeRow*> rows = page.findChildren<PanelSizeRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->segments()->currentIndex(), 0);
    EXPECT_EQ(rows[1]->segments()->currentIndex(), 1);
    rows[1]->segments()->activate(2);
    EXPECT_EQ(text("panel_scales"), "A=small;B=large");
    rows[0]->segments()->activate(1);
    EXPECT_EQ(text("panel_scales"), "B=large");
    EXPECT_EQ(rows[0]->segments()->currentIndex(), 1);

    // A chosen screen that is gone: the picker shows no choice.
    defaults.setString("display_choice", "Projector");
    EXPECT_EQ(picker->currentIndex(), -1);
}

TEST_F(SettingsPagesTest, DisplayWithoutScreensOffersOnlyAutomatic)
{
    FakeScreens screens;
    DisplaySettings page(defaults, screens);
    EXPECT_EQ(page.displayPicker()->count(), 1);
    EXPECT_TRUE(page.findChildren<PanelSizeRow*>().isEmpty());
    EXPECT_EQ(page.picture()->sizeHint().width(), 0);
}

TEST_F(SettingsPagesTest, FrameSwitchesPagesAndLeaves)
{
    FakeScreens screens;
    screens.list = { screen("A", QRectF(0, 0, 1512, 982)) };
    LiveActivityCenter center;
    center.setSettingsOpen(true);
    defaults.setString("settings_page", "Tabs");
    NotchSettingsView view(defaults, themes, center, screens);
    view.resize(760, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QStringList order;
    for (auto* item : view.items())
        order << item->text();
    EXPECT_EQ(order, QStringList({ "General", "Display", "Tabs", "Appearance", "About" }));
    EXPECT_EQ(view.shownPage(), SettingsPage::General);
    EXPECT_TRUE(view.items()[0]->isChecked());
    EXPECT_NE(qobject_cast<GeneralSettings*>(view.pageView()), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>("settingsSubtitle")->text(), "How Orvinta behaves on your computer.");
    EXPECT_EQ(view.versionLabel()->text(), "Orvinta 1.0 (1)");

    struct Step {
        int item;
        QString stored;
        const char* pageClass;
        QString title;
    };
    const Step steps[] = {
        { 2, "tabs", "ToolsSettings", "Tabs" },
        { 1, "display", "DisplaySettings", "Display" },
        { 3, "appearance", "AppearanceSettings", "Appearance" },
        { 4, "about", "AboutSettings", "About" },
        { 0, "general", "GeneralSettings", "General" },
    };
    for (const Step& s : steps) {
        QTest::mouseClick(view.items()[s.item], Qt::LeftButton);
        EXPECT_EQ(text("settings_page"), s.stored);
        EXPECT_STREQ(view.pageView()->metaObject()->className(), s.pageClass);
        EXPECT_EQ(view.findChild<QLabel*>("settingsTitle")->text(), s.title);
        for (int i = 0; i < view.items().size(); ++i)
            EXPECT_EQ(view.items()[i]->isChecked(), i == s.item);
    }
    // The page already shown keeps its view.
    QWidget* general = view.pageView();
    QTest::mouseClick(view.items()[0], Qt::LeftButton);
    EXPECT_EQ(view.pageView(), general);

    QSignalSpy posts(&platform::NotificationHub::shared(), &platform::NotificationHub::posted);
    view.closeButton()->click();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0][0].toString(), "OrvintaClosePanel");
    EXPECT_TRUE(center.settingsOpen());
    view.backButton()->click();
    EXPECT_FALSE(center.settingsOpen());
    EXPECT_EQ(posts.size(), 1);
}

// A wrapping text gets the lines it needs at the width its page has, inside the scrolling page,
// rather than the height of some other width (its last line cut off, or its first).
TEST_F(SettingsPagesTest, WrappedTextsGetTheLinesTheyNeed)
{
    // The program's own font, whose lines wrap where the panel's do.
    UiFont::install();
    FakeScreens screens;
    screens.list = { screen("A", QRectF(0, 0, 1512, 982)) };
    LiveActivityCenter center;
    NotchSettingsView view(defaults, themes, center, screens);
    view.resize(760, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int item = 0; item < view.items().size(); ++item) {
        QTest::mouseClick(view.items()[item], Qt::LeftButton);
        QApplication::processEvents();
        SCOPED_TRACE(view.items()[item]->text().toStdString());
        int wrapped = 0;
        for (QLabel* label : view.pageView()->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            ++wrapped;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        EXPECT_GT(wrapped, 0);
    }
}
