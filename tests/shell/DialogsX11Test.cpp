// The program's dialogs on an X server with openbox, with and without a compositor: each is a
// window of its own above the open panel and transient for it, the panel stays open while it is
// up, and once it is closed a click on a text field of the panel gives the field the keyboard.
// Pointer and keys come in through XTest, as a user's would.
#include "PanelX11Fixture.h"
#include "clipboard/ImageConverter.h"
#include "panel/LiveActivityCenter.h"
#include "panel/MessageSettings.h"
#include "platform/Defaults.h"
#include "productivity/TimersStore.h"
#include "settings/AppUpdater.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/OverlayManager.h"
#include "support/DBusSession.h"
#include "support/SilentDBusService.h"
#include "support/TestEnvironment.h"
#include "support/X11Driver.h"
#include "support/fakes/FakeFileChooserPortal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testing::orvinta::centreOf;
using testing::orvinta::settled;
using testing::orvinta::shown;
using testing::orvinta::waitUntil;
using testing::orvinta::X11Driver;

namespace {

const QPoint kOnNotch(720, 5);
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kReturn = 0xff0d;

// The visible button with that text or accessible name.
QAbstractButton* button(const QString& name)
{
    return shown<QAbstractButton>([&](QAbstractButton* b) { return b->text() == name || b->accessibleName() == name; });
}

class DialogsX11Test : public ::testing::TestWithParam<bool>, protected testing::orvinta::PanelX11Fixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(hand.setCompositor(GetParam()));
        hand.moveTo(kAway);
        testing::orvinta::prepareLaunch(defaults);
        defaults.setString("analytics_provider", "google");
    }

    // The program ends while its bus is still there.
    void TearDown() override { delegate.reset(); }

    // The panel opened by the shortcut on tab: open until the pointer has once been over it, and
    // then as long as the pointer stays.
    void openPanel(const QString& tab) { ASSERT_TRUE(PanelX11Fixture::openPanel(tab, false)); }

    // A click on a button of the panel.
    void clickOn(QAbstractButton* target)
    {
        ASSERT_TRUE(target);
        PanelX11Fixture::clickOn(centreOf(target));
    }
    QList<uint32_t> windowsOnScreen()
    {
        QList<uint32_t> ids;
        for (const X11Driver::TopLevel& top : hand.topLevels())
            ids << top.window;
        return ids;
    }
    // A window the window manager took on since `before` was seen.
    std::optional<X11Driver::TopLevel> newWindow(const QList<uint32_t>& before)
    {
        for (const X11Driver::TopLevel& top : hand.topLevels())
            if (!before.contains(top.window) && !top.overrideRedirect)
                return top;
        return std::nullopt;
    }
    // A dialog the user opened is up as a window of its own above the panel.
    std::optional<X11Driver::TopLevel> dialogAbovePanel(const QList<uint32_t>& before)
    {
        std::optional<X11Driver::TopLevel> dialog;
        EXPECT_TRUE(waitUntil([&] { return (dialog = newWindow(before)).has_value(); }, 15000))
            << "no window of its own";
        if (!dialog)
            return dialog;
        EXPECT_EQ(dialog->transientFor, panelWindow());
        EXPECT_TRUE(waitUntil([&] { return hand.stackedAbove(dialog->window, panelWindow()); }))
            << dialog->title.toStdString();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_GE(dialog->geometry.width(), 200);
        EXPECT_GE(dialog->geometry.height(), 100);
        EXPECT_TRUE(screen.contains(dialog->geometry)) << dialog->geometry.width() << "×" << dialog->geometry.height();
        EXPECT_TRUE(waitUntil([&] { return hand.focus() == dialog->window; })) << "the dialog has the keyboard";
        return dialog;
    }

    // The program's own top-level widget shown in window.
    static QWidget* widgetOf(uint32_t window)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->internalWinId() == window)
                return w;
        return nullptr;
    }

    testing::orvinta::DBusSession bus;
};

} // namespace

// Each dialog in turn: it opens as a window of its own above the panel, the panel stays open
// while the pointer is on the dialog, a key closes it, and then a click on the panel's text
// field and typing put the text in the field. No desktop portal answers here, so the file
// choosers are our own.
TEST_P(DialogsX11Test, DialogsOpenAboveThePanelAndLeaveTheKeyboardToIt)
{
    const struct {
        const char* name;
        const char* tab;
        std::function<void()> open;
        uint32_t closeKey;
    } cases[] = {
        { "Choose files…", "files", [&] { clickOn(button("Choose files…")); }, kEscape },
        { "Choose key file…", "analytics", [&] { clickOn(button("Choose key file…")); }, kEscape },
        { "calendar access", "calendar", [&] { clickOn(button("Connect Calendar")); }, kReturn },
        { "message colour", "message", [&] { clickOn(button("Colour")); }, kEscape },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openPanel(c.tab);
        if (HasFatalFailure())
            return;
        const QList<uint32_t> before = windowsOnScreen();
        c.open();
        const auto dialog = dialogAbovePanel(before);
        ASSERT_TRUE(dialog);

        // Away from the panel, on the dialog.
        const QPoint onDialog(dialog->geometry.center().x(), dialog->geometry.bottom() - 6);
        ASSERT_GT(onDialog.y(), center.panelSize.height() + 20);
        hand.glideTo(onDialog, 6);
        QTest::qWait(1000);
        EXPECT_TRUE(center.panelOpen()) << "the panel stays open while its dialog is up";

        // Back to the panel's text field, the dialog closed by its key, then a click and typing.
        defaults.setString("selected_tab", "analytics");
        QLineEdit* field = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (field = shown<QLineEdit>([](QLineEdit* e) { return e->placeholderText().startsWith("GA4 property ID"); }));
        }));
        field->clear();
        pointAt(centreOf(field));
        hand.key(c.closeKey);
        EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); }));
        EXPECT_TRUE(center.panelOpen());
        hand.press();
        hand.release();
        hand.type("abc");
        EXPECT_TRUE(waitUntil([&] { return field->text() == "abc"; })) << field->text().toStdString();
        field->clear();
    }
}

// The message's colour follows what is tried in its dialog, and Cancel (its button, or Escape
// after a colour picked from the screen) puts back the colour from before the dialog.
TEST_P(DialogsX11Test, CancelInTheColourDialogKeepsTheColourFromBefore)
{
    const auto stored = [&] { return MessageSettings::color(defaults); };
    const QColor before = QColor::fromRgbF(0.2f, 0.4f, 0.6f);
    const struct {
        const char* name;
        std::function<void(QWidget* dialog)> tryColour;
        std::function<void(QWidget* dialog)> cancel;
    } cases[] = {
        { "a basic colour clicked, then Cancel",
            [&](QWidget* dialog) {
                // The grid of basic colours, which its label names.
                QWidget* basic = nullptr;
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    if (label->text().remove('&') == "Basic colors")
                        basic = label->buddy();
                ASSERT_TRUE(basic);
                hand.click(basic->mapToGlobal(QPoint(8, 8)));
            },
            [&](QWidget* dialog) {
                hand.click(centreOf(shown<QAbstractButton>([&](QAbstractButton* b) { return b->window() == dialog && b->text() == "Cancel"; })));
            } },
        { "a colour picked from the screen, then Escape",
            [&](QWidget* dialog) {
                hand.click(centreOf(shown<QAbstractButton>([&](QAbstractButton* b) {
                    return b->window() == dialog && b->text().remove('&') == "Pick Screen Color";
                })));
                QTest::qWait(300);
                hand.click(QPoint(5, 890));
            },
            [&](QWidget*) { hand.key(kEscape); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageSettings::storeColor(defaults, before);
        openPanel("message");
        if (HasFatalFailure())
            return;
        const QList<uint32_t> windowsBefore = windowsOnScreen();
        clickOn(button("Colour"));
        const auto dialog = dialogAbovePanel(windowsBefore);
        ASSERT_TRUE(dialog);
        QWidget* colourDialog = widgetOf(dialog->window);
        ASSERT_TRUE(colourDialog);
        c.tryColour(colourDialog);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(waitUntil([&] { return stored() != before; })) << "the message does not follow the colour tried";
        c.cancel(colourDialog);
        EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); }));
        EXPECT_TRUE(waitUntil([&] { return stored() == before; })) << stored().name().toStdString();
        hand.glideTo(kAway, 6);
        overlay()->toggleFromShortcut();
        ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    }
}

// A dialog of the panel closed by its key gives the keyboard back to the panel, to the widget
// that had it: typing goes on in the field, and Escape closes the panel. The panel was opened by
// hovering and clicked in, or opened by the shortcut.
TEST_P(DialogsX11Test, TheKeyboardComesBackToThePanelWhenItsDialogCloses)
{
    const struct {
        const char* name;
        const char* tab;
        bool byHover;
        const char* opener;
        uint32_t closeKey;
    } cases[] = {
        { "key file chooser", "analytics", true, "Choose key file…", kEscape },
        { "calendar access", "calendar", true, "Connect Calendar", kReturn },
        { "image chooser", "files", false, "Choose files…", kEscape },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hand.glideTo(kAway, 6);
        if (c.byHover)
            ASSERT_TRUE(openByHover(c.tab));
        else
            openPanel(c.tab);
        if (HasFatalFailure())
            return;
        // A field of the tab, typed in first where there is one.
        QLineEdit* field = shown<QLineEdit>([](QLineEdit* e) { return e->placeholderText().startsWith("GA4 property ID"); });
        if (field) {
            field->clear();
            PanelX11Fixture::clickOn(centreOf(field));
            hand.type("123");
            ASSERT_TRUE(waitUntil([&] { return field->text() == "123"; })) << field->text().toStdString();
        }
        const QList<uint32_t> before = windowsOnScreen();
        clickOn(button(c.opener));
        const auto dialog = dialogAbovePanel(before);
        ASSERT_TRUE(dialog);
        hand.key(c.closeKey);
        ASSERT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); }));
        EXPECT_TRUE(waitUntil([&] { return hand.focus() == panelWindow(); })) << "the keyboard stayed elsewhere";
        if (field) {
            hand.type("456");
            EXPECT_TRUE(waitUntil([&] { return field->text() == "123456"; })) << field->text().toStdString();
        }
        ASSERT_TRUE(center.panelOpen());
        hand.key(kEscape);
        EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); })) << "Escape left the panel open";
        center.setPinned(false);
    }
}

// With a countdown running the pill shows its digits beside the notch. While a dialog of the
// panel is up the panel stays above the pill; closed, the panel takes the dialog with it.
TEST_P(DialogsX11Test, ThePanelStaysAboveThePillWhileItsDialogIsUp)
{
    TimersStore::shared().countdownStartPause();
    const struct {
        const char* tab;
        const char* button;
    } cases[] = { { "files", "Choose files…" }, { "analytics", "Choose key file…" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        openPanel(c.tab);
        if (HasFatalFailure())
            return;
        const uint32_t pill = uint32_t(overlay()->pillWindow()->winId());
        ASSERT_TRUE(hand.stackedAbove(panelWindow(), pill));
        const QList<uint32_t> before = windowsOnScreen();
        clickOn(button(c.button));
        const auto dialog = dialogAbovePanel(before);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(hand.stackedAbove(panelWindow(), pill)) << "the pill is drawn over the open panel";

        overlay()->toggleFromShortcut();
        ASSERT_TRUE(waitUntil([&] { return !hand.topLevel(panelWindow()); }, 10000));
        EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); }));
    }
}

// The panel closed by the shortcut while one of its dialogs is up takes the dialog with it,
// cancelled: nothing of the panel floats on above the programs opened after it, and nothing
// holds the next panel open. Our own dialogs, and the desktop's chooser through its portal.
TEST_P(DialogsX11Test, TheDialogsOfThePanelCloseWithIt)
{
    const struct {
        const char* tab;
        const char* opener;
    } cases[] = { { "files", "Choose files…" }, { "analytics", "Choose key file…" }, { "calendar", "Connect Calendar" },
        { "message", "Colour" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        openPanel(c.tab);
        if (HasFatalFailure())
            return;
        const QList<uint32_t> before = windowsOnScreen();
        clickOn(button(c.opener));
        const auto dialog = dialogAbovePanel(before);
        ASSERT_TRUE(dialog);
        overlay()->toggleFromShortcut();
        EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); })) << "it outlived the panel";
        EXPECT_TRUE(waitUntil([&] { return !center.heldOpen(); })) << "it still holds the panel";
        hand.glideTo(kAway, 6);
    }
    EXPECT_TRUE(ImageConverter::shared().results().isEmpty());

    testing::orvinta::FakeFileChooserPortal portal(
        bus.connection("portal"), testing::orvinta::FakeFileChooserPortal::Mode::takeOnly);
    ASSERT_TRUE(portal.registered());
    openPanel("files");
    ASSERT_FALSE(HasFatalFailure());
    clickOn(button("Choose files…"));
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    overlay()->toggleFromShortcut();
    EXPECT_TRUE(waitUntil([&] { return portal.closed.contains(portal.requestPath); })) << "the desktop's chooser stays up";
    ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));

    // Opened by hovering now, the panel closes once the pointer leaves it.
    hand.glideTo(kOnNotch, 10);
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
    hand.glideTo(kAway, 10);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); })) << "something still holds the panel open";
}

// The welcome tour, the About box and the update alerts are windows of the program, not of the
// panel: another program comes up above them as above any window, and a panel opened by hovering
// closes when the pointer leaves while one of them is up.
TEST_P(DialogsX11Test, TheProgramsOwnWindowsNeitherHoldThePanelNorFloatAboveOthers)
{
    ASSERT_TRUE(launch());
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        { "About", [&] { delegate->showAbout(); } },
        { "Welcome", [&] { delegate->showWelcome(); } },
        { "update alert", [] { emit AppUpdater::shared().upToDate(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<uint32_t> before = windowsOnScreen();
        c.show();
        std::optional<X11Driver::TopLevel> window;
        ASSERT_TRUE(waitUntil([&] { return (window = newWindow(before)).has_value(); }, 15000));
        EXPECT_NE(window->transientFor, panelWindow());

        // Another program brought to the front, as a taskbar does, comes up above it.
        testing::orvinta::DragSourceProgram other("text");
        ASSERT_TRUE(other.ready());
        std::optional<X11Driver::TopLevel> otherWindow;
        ASSERT_TRUE(waitUntil([&] {
            for (const X11Driver::TopLevel& top : hand.topLevels())
                if (!top.overrideRedirect && top.geometry.contains(other.centre()) && !widgetOf(top.window))
                    otherWindow = top;
            return otherWindow.has_value();
        }));
        ASSERT_EQ(QProcess::execute("xdotool", { "windowactivate", QString::number(otherWindow->window) }), 0);
        EXPECT_TRUE(waitUntil([&] { return hand.stackedAbove(otherWindow->window, window->window); }))
            << "it stays above every other program";

        // Opened by hovering, the panel closes once the pointer has left it.
        hand.glideTo(kOnNotch, 10);
        ASSERT_TRUE(waitUntil([&] { return center.panelOpen(); }, 10000));
        hand.glideTo(kAway, 10);
        EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); })) << "it holds the panel open";

        // Opened again, the panel answers meanwhile: a click in its field, and typing.
        ContentView* view = openByHover("analytics");
        ASSERT_TRUE(view);
        QLineEdit* field = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (field = shown<QLineEdit>([](QLineEdit* e) { return e->placeholderText().startsWith("GA4 property ID"); }));
        }));
        field->clear();
        PanelX11Fixture::clickOn(centreOf(field));
        hand.type("42");
        EXPECT_TRUE(waitUntil([&] { return field->text() == "42"; })) << "the panel ignores the user while it is up";
        center.setPinned(false);
        hand.glideTo(kAway, 10);
        ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));

        QWidget* shownWindow = widgetOf(window->window);
        ASSERT_TRUE(shownWindow);
        shownWindow->close();
        ASSERT_TRUE(waitUntil([&] { return !hand.topLevel(window->window); }));
    }
}

// A window of the program opened while the panel is open on the settings (from the tray, or an
// update alert) is never left under the panel with the keyboard: it comes up below the panel
// where the screen has room for it there (the About box), else the panel gives way (the welcome
// tour); an update alert closes the panel in any case. The window has the keyboard where it can
// be seen, and its keys reach it.
TEST_P(DialogsX11Test, AWindowOpenedOverTheOpenPanelIsSeenWithTheKeyboard)
{
    const struct {
        const char* name;
        std::function<void()> show;
        bool panelStays;
        // Escape closes it.
        bool escapeCloses;
    } cases[] = {
        { "About", [&] { delegate->showAbout(); }, true, true },
        { "Welcome Tour", [&] { delegate->showWelcome(); }, false, false },
        { "update alert", [] { emit AppUpdater::shared().upToDate(); }, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openSettings("general"));
        const QList<uint32_t> before = windowsOnScreen();
        c.show();
        std::optional<X11Driver::TopLevel> window;
        ASSERT_TRUE(waitUntil([&] { return (window = newWindow(before)).has_value(); }, 15000));
        EXPECT_TRUE(waitUntil([&] { return hand.focus() == window->window; })) << "the window has no keyboard";
        const auto clear = [&] {
            const auto shown = hand.topLevel(window->window);
            return shown && (!center.panelOpen() || shown->geometry.top() > center.panelSize.height());
        };
        EXPECT_TRUE(waitUntil(clear)) << "the window is under the panel";
        EXPECT_EQ(center.panelOpen(), c.panelStays);
        EXPECT_FALSE(waitUntil([&] { return hand.focus() != window->window || !clear(); }, 1000)) << "the keyboard went elsewhere";
        if (c.escapeCloses) {
            hand.key(kEscape);
            EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(window->window); })) << "Escape went elsewhere";
        } else {
            widgetOf(window->window)->close();
            ASSERT_TRUE(waitUntil([&] { return !hand.topLevel(window->window); }));
        }
        if (center.panelOpen())
            overlay()->toggleFromShortcut();
        ASSERT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
        hand.glideTo(kAway, 6);
    }
}

// "Open Settings" in the welcome tour while the panel is already open (opened by hovering, the
// tour clicked beside it) brings the panel above the tour with the keyboard; Escape closes the
// panel and the keyboard is the tour's again.
TEST_P(DialogsX11Test, OpenSettingsOnTheOpenPanelGivesItTheKeyboard)
{
    ASSERT_TRUE(launch());
    const QList<uint32_t> before = windowsOnScreen();
    delegate->showWelcome();
    std::optional<X11Driver::TopLevel> welcome;
    ASSERT_TRUE(waitUntil([&] { return (welcome = newWindow(before)).has_value(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return hand.focus() == welcome->window; }));
    welcome = hand.topLevel(welcome->window);
    ASSERT_TRUE(welcome);
    QAbstractButton* openSettings = button("Open Settings");
    ASSERT_TRUE(openSettings);
    ASSERT_TRUE(openByHover("home"));
    const QPoint onButton = welcome->geometry.topLeft() + openSettings->mapTo(openSettings->window(), openSettings->rect().center());
    ASSERT_GT(onButton.y(), center.panelSize.height() + 10) << "the button lies under the panel";
    hand.glideTo(onButton, 10);
    hand.press();
    hand.release();
    ASSERT_TRUE(waitUntil([&] { return center.settingsOpen(); }, 10000));
    EXPECT_TRUE(center.panelOpen());
    EXPECT_TRUE(waitUntil([&] { return hand.stackedAbove(panelWindow(), welcome->window); })) << "the tour covers the panel";
    EXPECT_TRUE(waitUntil([&] { return hand.focus() == panelWindow(); })) << "the keyboard stays with the tour under the panel";
    hand.key(kEscape);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); })) << "Escape went to the tour";
    EXPECT_TRUE(waitUntil([&] { return hand.focus() == welcome->window; }));
    center.setPinned(false);
    widgetOf(welcome->window)->close();
}

// "Open Settings" in the welcome tour opens the panel on the settings, above the tour, which
// stays open behind it.
TEST_P(DialogsX11Test, OpenSettingsShowsThePanelAboveTheWelcomeTour)
{
    ASSERT_TRUE(launch());
    const QList<uint32_t> before = windowsOnScreen();
    delegate->showWelcome();
    std::optional<X11Driver::TopLevel> welcome;
    ASSERT_TRUE(waitUntil([&] { return (welcome = newWindow(before)).has_value(); }, 15000));
    QAbstractButton* openSettings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (openSettings = button("Open Settings")) != nullptr; }));
    // Where the window manager has put the tour, once it has taken it on.
    ASSERT_TRUE(waitUntil([&] { return hand.focus() == welcome->window; }));
    welcome = hand.topLevel(welcome->window);
    ASSERT_TRUE(welcome);
    hand.click(welcome->geometry.topLeft() + openSettings->mapTo(openSettings->window(), openSettings->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return center.panelOpen() && center.settingsOpen(); }, 10000));
    ContentView* view = overlay()->window()->findChild<ContentView*>();
    ASSERT_TRUE(waitUntil([&] { return view && view->isShown() && settled(view); }, 10000));
    EXPECT_TRUE(hand.topLevel(welcome->window)) << "the welcome tour stays open";
    EXPECT_TRUE(hand.stackedAbove(panelWindow(), welcome->window)) << "the welcome tour covers the settings";
    EXPECT_FALSE(waitUntil([&] { return !hand.stackedAbove(panelWindow(), welcome->window); }, 1000))
        << "the panel went below the welcome tour";
    widgetOf(welcome->window)->close();
}

// Where the desktop has a portal, its file chooser asks, over the panel's window, and the file
// the user picks there is converted. A portal that takes the request and never answers it leaves
// the asking to our own dialog.
TEST_P(DialogsX11Test, TheDesktopsFileChooserAsksWhereThereIsOne)
{
    const QString picture = testing::orvinta::homeDir() + "/Desktop/portal.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    {
        testing::orvinta::FakeFileChooserPortal portal(
            bus.connection("portal"), testing::orvinta::FakeFileChooserPortal::Mode::answer, { picture });
        ASSERT_TRUE(portal.registered());
        openPanel("files");
        ASSERT_FALSE(HasFatalFailure());
        const QList<uint32_t> before = windowsOnScreen();
        clickOn(button("Choose files…"));
        EXPECT_TRUE(waitUntil([] { return ImageConverter::shared().busy() > 0 || !ImageConverter::shared().results().isEmpty(); }));
        EXPECT_EQ(portal.parentWindow, QString("x11:%1").arg(panelWindow(), 0, 16));
        EXPECT_EQ(portal.title, "Choose images");
        EXPECT_FALSE(newWindow(before)) << "no dialog of our own";
    }
    // The drop zone changes while the picture converts, moving its button: the second click
    // waits until that is done.
    ContentView* view = overlay()->window()->findChild<ContentView*>();
    ASSERT_TRUE(waitUntil([&] {
        return ImageConverter::shared().busy() == 0 && !ImageConverter::shared().results().isEmpty() && settled(view);
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    testing::orvinta::SilentDBusService hung(bus.connection("hung portal"), "org.freedesktop.portal.Desktop");
    ASSERT_TRUE(hung.isRegistered());
    const QList<uint32_t> before = windowsOnScreen();
    clickOn(button("Choose files…"));
    const auto dialog = dialogAbovePanel(before);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return hung.calls() == 2; })) << "the request, then its closing: " << hung.calls();
    hand.key(kEscape);
    EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(dialog->window); }));
}

// While the desktop's chooser asks, the panel stays open with the pointer elsewhere; a portal
// that leaves the bus before the user answers lets go of the panel, which then closes as the
// pointer moves on.
TEST_P(DialogsX11Test, APortalThatLeavesTheBusLetsGoOfThePanel)
{
    testing::orvinta::FakeFileChooserPortal portal(
        bus.connection("portal"), testing::orvinta::FakeFileChooserPortal::Mode::takeOnly);
    ASSERT_TRUE(portal.registered());
    openPanel("files");
    ASSERT_FALSE(HasFatalFailure());
    clickOn(button("Choose files…"));
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    hand.glideTo(kAway, 10);
    EXPECT_FALSE(waitUntil([&] { return !center.panelOpen(); }, 1500)) << "the panel closed under the chooser";

    portal.leaveBus();
    hand.glideTo(kAway - QPoint(200, 100), 10);
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); })) << "the panel stays held for a portal that has gone";
}

// An update alert closes the panel; once it is closed with Return, a later launch with
// --settings opens the panel on the settings again.
TEST_P(DialogsX11Test, SettingsLaunchOpensThePanelAfterAnUpdateAlertClosedWithReturn)
{
    openPanel("analytics");
    ASSERT_FALSE(HasFatalFailure());
    pointAt(centreOf(button("Choose key file…")));
    const QList<uint32_t> before = windowsOnScreen();
    emit AppUpdater::shared().upToDate();
    std::optional<X11Driver::TopLevel> alert;
    ASSERT_TRUE(waitUntil([&] { return (alert = newWindow(before)).has_value(); }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !center.panelOpen(); }));
    EXPECT_TRUE(waitUntil([&] { return hand.focus() == alert->window; }));
    hand.key(kReturn);
    EXPECT_TRUE(waitUntil([&] { return !hand.topLevel(alert->window); }));

    delegate->launchedAgain({ "orvinta", "--settings" });
    EXPECT_TRUE(waitUntil([&] { return center.panelOpen() && center.settingsOpen(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Compositor, DialogsX11Test, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });
