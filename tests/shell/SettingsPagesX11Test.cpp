// The settings pages in the real program's panel on an X server with openbox, with and without a
// compositor: what they show is whole, and what a button brings up comes into view.
#include "PanelX11Fixture.h"
#include "app/PanelScale.h"
#include "app/ShortcutRow.h"
#include "settings/MailFallbackNote.h"
#include "settings/NotchSettingsView.h"
#include "settings/SettingsPage.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeDesktopOpener.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QImage>
#include <QScrollArea>
#include <cstdlib>
#include <utility>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::named;
using testing::orvinta::ScreenReader;
using testing::orvinta::shareNear;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;

namespace {

class SettingsPagesX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
    }
};

// Whether the widget shows whole within what the scroll area that holds it shows.
bool wholeInView(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            const QRect inView(w->mapTo(area->viewport(), QPoint()), w->size());
            return w->isVisible() && area->viewport()->rect().contains(inView);
        }
    }
    return w->isVisible();
}

} // namespace

// The shortcut's label on the General page is whole, in the monospaced face, however long the
// shortcut: its row leaves the label the room it needs.
TEST_P(SettingsPagesX11Test, ShortcutLabelsShowWhole)
{
    const struct {
        const char* label;
        int code;
    } shortcuts[] = { { "Ctrl+Alt+Space", 65 }, { "Ctrl+Alt+K", 45 } };
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(s.label);
        defaults.setBool("hotkey_enabled", true);
        defaults.setInt("hotkey_code", s.code);
        defaults.setInt("hotkey_mods", 0x1800);
        defaults.setString("hotkey_label", s.label);
        center.setSettingsOpen(false);
        ASSERT_TRUE(openSettings("general"));
        ShortcutRow* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = shown<ShortcutRow>()) != nullptr; }));
        ASSERT_EQ(row->badgeText(), s.label);
        QWidget* badge = row->badge();
        // The plate draws its text 8 in from either side.
        const int needed = QFontMetrics(badge->font()).horizontalAdvance(row->badgeText()) + 16;
        EXPECT_TRUE(waitUntil([&] { return badge->width() >= needed; }))
            << "plate " << badge->width() << " wide for a label that needs " << needed;
        EXPECT_TRUE(wholeInView(badge));
    }
}

// "Report a bug" without a mail program shows where to write instead, below the buttons and out
// of the page's view at first: the note comes into view, so the press is seen to have done
// something.
TEST_P(SettingsPagesX11Test, ReportABugWithoutAMailProgramBringsItsNoteIntoView)
{
    testing::orvinta::FakeDesktopOpener noMailProgram(3);
    ASSERT_TRUE(openSettings("about"));
    QWidget* report = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (report = named("aboutFeedback_bug")) != nullptr; }));
    MailFallbackNote* note = report->window()->findChild<MailFallbackNote*>();
    ASSERT_TRUE(note);
    ASSERT_FALSE(note->isVisible());
    clickOn(centreOf(report));
    EXPECT_TRUE(waitUntil([&] { return note->isVisible(); }, 10000)) << "no note";
    EXPECT_TRUE(waitUntil([&] { return wholeInView(note); })) << "the note is out of view";
}

namespace {

// The share of pixels on screen whose colour is far from what drawn has at the same place.
double shareUnlike(const QImage& screen, const QImage& drawn)
{
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = drawn.convertToFormat(QImage::Format_RGB32).scaled(a.size());
    qsizetype unlike = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 90)
                ++unlike;
        }
    return a.isNull() ? 1.0 : double(unlike) / double(a.width() * a.height());
}

} // namespace

// A size chosen on the open Display page draws the whole page at the new size: its back and close
// buttons at the top corners and the sidebar's entry of the page show on the screen, not the
// black of what was never painted. Without a compositor the window is cut to the panel, and
// grows with it.
TEST_P(SettingsPagesX11Test, AnotherSizeOnTheDisplayPageShowsTheWholePage)
{
    ASSERT_TRUE(openSettings("display"));
    ContentView* view = overlay()->window()->findChild<ContentView*>();
    for (const auto& [size, title] : { std::pair { PanelScale::Small, "Small" }, std::pair { PanelScale::Large, "Large" } }) {
        QAbstractButton* choice = shown<QAbstractButton>([&](QAbstractButton* b) { return b->text() == title; });
        ASSERT_TRUE(choice);
        clickOn(centreOf(choice));
        ASSERT_TRUE(waitUntil([&] { return center.panelScale() == PanelScales::factor(size); }));
        ASSERT_TRUE(waitUntil([&] { return testing::orvinta::settled(view); }, 10000));
    }

    ScreenReader reader;
    const std::pair<const char*, QWidget*> parts[] = {
        { "back", named("settingsBack") },
        { "close", named("settingsClose") },
        { "Display", shown<SettingsSidebarItem>([](SettingsSidebarItem* item) { return item->page() == SettingsPage::Display; }) },
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(part);
        const QRect at = testing::orvinta::rectOnScreen(part);
        QWidget* window = overlay()->window();
        const QRect inWindow(window->mapFromGlobal(at.topLeft()), at.size());
        EXPECT_TRUE(waitUntil([&] {
            const QImage drawn = window->grab(inWindow).toImage();
            return shareNear(reader.pixels(at), Qt::black, 10) < 0.9 && shareUnlike(reader.pixels(at), drawn) < 0.1;
        })) << "the screen is not what the panel draws at " << at.x() << "," << at.y() << " " << at.width() << "×" << at.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, SettingsPagesX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });
