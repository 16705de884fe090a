/*
 * Drives the teleprompter's widgets with simulated mouse input and checks what they show, what
 * they save and how they move the shared position. A slider is tested alone; the other tests use a
 * fixture that puts fake screens, windows and time behind a PrompterView and a
 * PrompterWindowController. View and controller share one Defaults and one PrompterStore, so a
 * change made through one can be looked for in the other. Expected positions follow from advancing
 * the fake clock at a speed of 40 points per second.
 */
#include "launchers/PrompterControls.h"
#include "launchers/PrompterFloatingView.h"
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "launchers/PrompterView.h"
#include "launchers/PrompterWindowController.h"
#include "launchers/ScriptReader.h"
#include "launchers/ThinSlider.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeOverlayWindows.h"
#include "support/fakes/FakeScreens.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace testing::orvinta;

// Returns the first descendant of type T with exactly this accessible name, or null. The play
// button changes its name between "Play" and "Pause", so finding it under one of them also checks
// the state it shows.
template <class T>
T* find(QWidget* root, const QString& accessibleName)
{
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == accessibleName)
            return w;
    return nullptr;
}

TEST(ThinSliderTest, GeometryFollowsTheValue)
{
    // With a width of 120, the fill is the value's share of the range times 120, but at least 4.
    // The knob is 13 wide and centred on the unwidened end of the fill, kept within 0 and 120 - 13
    // = 107. For 65 the share is 55 / 110, so the fill is 60 and the knob starts at 60 - 6.5 =
    // 53.5. For 11 the fill would be about 1.1, so it is widened to 4 and the knob stays at 0.
    const struct {
        double value;
        double fill;
        double knob;
    } cases[] = {
        { 10, 4, 0 }, // lower bound: the fill's least width, knob at the start
        { 120, 120, 107 }, // upper bound: full fill, knob's left edge at w - 13
        { 65, 60, 53.5 },
        { 11, 4, 0 }, // a sliver keeps the fill 4 wide and the knob inside the row
        { 200, 120 * 190.0 / 110, 107 }, // set beyond the range by hand: the fill is not clamped
    };
    ThinSlider slider(10, 120);
    slider.resize(120, 22);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        slider.setValue(c.value);
        EXPECT_DOUBLE_EQ(slider.fillWidth(), c.fill);
        EXPECT_DOUBLE_EQ(slider.knobLeft(), c.knob);
    }
    // A range without extent has no share to work out (0 / 0), and the fill must still come out at
    // its least width.
    ThinSlider flat(5, 5);
    flat.resize(100, 22);
    flat.setValue(5);
    EXPECT_DOUBLE_EQ(flat.fillWidth(), 4);
}

TEST(ThinSliderTest, PressesAndDragsSetTheValueContinuouslyAndStopAtTheEnds)
{
    ThinSlider slider(14, 40);
    // At a width of 130 over the range 14 to 40, 13 pixels are a tenth of the range, or 2.6. The
    // press at x = 13 therefore gives 16.6 and the move to x = 65 gives 27.
    slider.resize(130, 22);
    slider.show();
    std::vector<double> seen;
    QObject::connect(&slider, &ThinSlider::valueChanged, [&](double v) { seen.push_back(v); });
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(13, 11));
    EXPECT_DOUBLE_EQ(slider.value(), 14 + 0.1 * 26);
    const struct {
        int x;
        double value;
    } moves[] = { { 65, 27 }, { -40, 14 }, { 500, 40 }, { 26, 14 + 0.2 * 26 } };
    for (const auto& m : moves) {
        // Built by hand so that x can lie outside the slider, as in a drag that leaves it with the
        // button held. For a move the changed button is NoButton, and the held one is passed in
        // the buttons argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(m.x, 11), slider.mapToGlobal(QPointF(m.x, 11)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &move);
        EXPECT_DOUBLE_EQ(slider.value(), m.value) << m.x;
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(26, 11));
    // One signal for the press and one for each of the four moves. The release at the last
    // position adds none.
    EXPECT_EQ(seen.size(), 5u);
}

// Members are destroyed in reverse order, so the controller goes before the store and the defaults
// it was given by reference, and the temporary directory with the settings file goes last. Tests
// get their own store here rather than PrompterStore::shared(), so positions do not pass from one
// test to another.
struct PrompterFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<FakeOverlayWindows> windows = std::make_shared<FakeOverlayWindows>();
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<PrompterStore> store;
    std::unique_ptr<PrompterWindowController> controller;

    PrompterFixture()
    {
        // The fakes are installed before the controller is made, so that it cannot pick up the
        // real services.
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::Screens>(screens);
        platform::Platform::install<platform::OverlayWindows>(windows);
        // Screen rectangles count y upwards from the bottom, whereas widget geometry counts
        // downwards from this top. The visible frame ends at 1048 of 1080, which leaves a top bar
        // of 32.
        screens->referenceTop = 1080;
        screens->list = { { "main", QRectF(0, 0, 1920, 1080), 0, std::nullopt, std::nullopt } };
        screens->visibleFrames["main"] = QRectF(0, 0, 1920, 1048);
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        store = std::make_unique<PrompterStore>(clock);
        controller = std::make_unique<PrompterWindowController>(*defaults, *store);
    }
    ~PrompterFixture() override
    {
        platform::Platform::install<platform::Screens>(platform::Screens::createDefault());
        platform::Platform::install<platform::OverlayWindows>(platform::OverlayWindows::createDefault());
    }

    std::unique_ptr<PrompterView> open()
    {
        auto view = std::make_unique<PrompterView>(*defaults, *store, *controller);
        view->resize(720, 178);
        view->show();
        // Lets the show and layout events run, so that visibility, text heights and click targets
        // are settled before a test uses them.
        QCoreApplication::processEvents();
        return view;
    }
};

using PrompterViewTest = PrompterFixture;

TEST_F(PrompterViewTest, FirstUseShowsThePlaceholderAndDisablesTheUnderCameraButton)
{
    auto view = open();
    QLabel* placeholder = nullptr;
    // The label is recognised by how its text begins, so rewording the placeholder means changing
    // this test too.
    for (auto* label : view->findChildren<QLabel*>())
        if (label->text().startsWith("Paste your script here"))
            placeholder = label;
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(view->reader()->isVisible());
    auto* under = find<PrompterCircleButton>(view.get(), "Show under the camera");
    ASSERT_TRUE(under);
    EXPECT_FALSE(under->isEnabled());
    for (const char* name : { "Edit script", "Play", "Back to the start" })
        EXPECT_TRUE(find<PrompterCircleButton>(view.get(), name)->isEnabled()) << name;
}

TEST_F(PrompterViewTest, FooterCountsWordsAndReadingTime)
{
    // The script is saved as typed, even if it is white space alone, but such a script counts as 0
    // words, gets no reading time and cannot be shown under the camera. 320 words at 150 a minute
    // take 128 s, hence "2 min 8 s". The number 1 gets no singular form.
    const struct {
        QString script;
        QString footer;
        bool underCamera;
    } cases[] = {
        { "", "0 words", false },
        { "   \n\t", "0 words", false },
        { "Hello", "1 words · about 1 s", true },
        { QString("w ").repeated(320), "320 words · about 2 min 8 s", true },
    };
    auto view = open();
    QTest::mouseClick(find<PrompterCircleButton>(view.get(), "Edit script"), Qt::LeftButton);
    ASSERT_TRUE(view->editing());
    auto* editor = view->findChild<QPlainTextEdit*>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        editor->setPlainText(c.script);
        // Read right after the edit with no events processed in between, so saving must happen
        // within the text change itself. An empty script passes whether its key is missing or
        // holds an empty string.
        EXPECT_EQ(defaults->stringValue(PrompterSettings::kScript).value_or(""), c.script);
        bool found = false;
        for (auto* label : view->findChildren<QLabel*>())
            found |= label->text() == c.footer;
        EXPECT_TRUE(found) << c.footer.toStdString();
        EXPECT_EQ(find<PrompterCircleButton>(view.get(), "Show under the camera")->isEnabled(), c.underCamera);
    }
}

TEST_F(PrompterViewTest, PencilPausesAtTheCurrentPositionAndDoneReturnsToTheReader)
{
    defaults->setString(PrompterSettings::kScript, QString("word ").repeated(400));
    auto view = open();
    ASSERT_TRUE(view->reader()->isVisible());
    QTest::mouseClick(find<PrompterCircleButton>(view.get(), "Play"), Qt::LeftButton);
    EXPECT_TRUE(store->running());
    EXPECT_TRUE(view->reader()->animating());
    EXPECT_TRUE(find<PrompterCircleButton>(view.get(), "Pause"));
    clock->advance(2000);
    QTest::mouseClick(find<PrompterCircleButton>(view.get(), "Edit script"), Qt::LeftButton);
    EXPECT_FALSE(store->running());
    EXPECT_TRUE(view->editing());
    EXPECT_FALSE(view->reader()->animating()); // hidden and paused: no frames
    clock->advance(5000);
    // 2 s at 40 are 80, and the 5 s after the pause add nothing. The view paused the store with
    // its own speed, so this also holds it to 40 when no speed has been saved.
    EXPECT_DOUBLE_EQ(store->offset(clock->now(), 40, view->reader()->maxOffset()), 80);
    // The button that ends editing is taken to be the last pill in the view; a pill added after it
    // would be clicked instead.
    QTest::mouseClick(view->findChildren<PrompterPill*>().last(), Qt::LeftButton);
    EXPECT_FALSE(view->editing());
    EXPECT_DOUBLE_EQ(store->offset(clock->now(), 40, view->reader()->maxOffset()), 80);
}

TEST_F(PrompterViewTest, DraggingTheReaderMovesTheSharedPosition)
{
    defaults->setString(PrompterSettings::kScript, QString("word ").repeated(400));
    auto view = open();
    ScriptReader* reader = view->reader();
    // Leaves room on both sides of the starting position of 100, so that neither drag below is cut
    // off at an end.
    ASSERT_GT(reader->maxOffset(), 200);
    store->nudge(100, 40, reader->maxOffset());
    QTest::mousePress(reader, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(reader, QPoint(100, 99)); // under the 2-point threshold
    EXPECT_DOUBLE_EQ(store->offset(clock->now(), 40, reader->maxOffset()), 100);
    // Distances count from the press at y = 100, not from the point where the threshold was
    // passed: 100 + 30 = 130 here, and 100 - 20 = 80 after the move down.
    QTest::mouseMove(reader, QPoint(100, 70)); // up 30: further into the script
    EXPECT_DOUBLE_EQ(store->offset(clock->now(), 40, reader->maxOffset()), 130);
    QTest::mouseMove(reader, QPoint(100, 120)); // down 20 from the press
    EXPECT_DOUBLE_EQ(store->offset(clock->now(), 40, reader->maxOffset()), 80);
    QTest::mouseRelease(reader, Qt::LeftButton, {}, QPoint(100, 120));
}

TEST_F(PrompterViewTest, UnderCameraFollowsTheWindowWhoeverHidesIt)
{
    defaults->setString(PrompterSettings::kScript, "A short script");
    auto view = open();
    int posts = 0;
    QObject context;
    platform::NotificationHub::shared().observe(PrompterSettings::kWindowChanged, &context, [&] { ++posts; });
    auto* button = find<PrompterCircleButton>(view.get(), "Show under the camera");
    QTest::mouseClick(button, Qt::LeftButton);
    // Events are processed before the notices are counted, so that one delivered through the event
    // loop is included.
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(view->floating());
    EXPECT_DOUBLE_EQ(button->fill(), 0.25);
    EXPECT_EQ(posts, 1);
    QWidget* first = controller->panel();
    // Closed from the floating window itself.
    QTest::mouseClick(find<PrompterCircleButton>(first, "Close teleprompter"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->floating());
    EXPECT_DOUBLE_EQ(button->fill(), 0.08);
    EXPECT_EQ(posts, 2);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Closing hides the floating window instead of replacing it, so opening it again must give the
    // same widget.
    EXPECT_EQ(controller->panel(), first);
    EXPECT_EQ(posts, 3);
    QStringList pills;
    for (auto* pill : view->findChildren<PrompterPill*>())
        pills << pill->text();
    EXPECT_TRUE(pills.contains("Hide under camera"));
    // A view made while the window is up starts floating.
    auto second = std::make_unique<PrompterView>(*defaults, *store, *controller);
    // No notice is sent for the new view, so it has to ask the controller for the state when it is
    // made.
    EXPECT_TRUE(second->floating());
}

TEST_F(PrompterViewTest, BothReadersKeepTheScriptsLineBreaks)
{
    controller->show();
    auto* floating = qobject_cast<PrompterFloatingView*>(controller->panel());
    ASSERT_NE(floating, nullptr);
    auto view = open();
    struct Reader {
        const char* name;
        ScriptReader* reader;
    };
    for (const Reader& r : { Reader { "in the panel", view->reader() }, Reader { "floating", floating->reader() } }) {
        SCOPED_TRACE(r.name);
        // Short lines that fit side by side: only their breaks put them under one another.
        auto height = [&](const QString& script) {
            // Both readers take the script from the settings, so one write reaches them both. The
            // events have to run before the new height is read.
            defaults->setString(PrompterSettings::kScript, script);
            QCoreApplication::processEvents();
            return r.reader->textHeight();
        };
        const double one = height("Read aloud.");
        const double line = height("Read aloud.\nLine 02") - one;
        // Without this check, a reader that dropped the breaks would give a line height of 0 and
        // the comparisons below would pass for nothing.
        ASSERT_GT(line, 5);
        EXPECT_DOUBLE_EQ(height("Read aloud.\nLine 02\nLine 03"), one + 2 * line);
        // A carriage return and line feed together are one break; counted as two, they would add
        // empty lines and height.
        EXPECT_DOUBLE_EQ(height("Read aloud.\r\nLine 02\r\nLine 03"), one + 2 * line);
        // An empty line between paragraphs stays a line of its own.
        EXPECT_DOUBLE_EQ(height("Read aloud.\n\nLine 03"), one + 2 * line);
    }
}

using PrompterWindowTest = PrompterFixture;

TEST_F(PrompterWindowTest, PlaceHangsTheWindowUnderTheTopBar)
{
    // The frame is 440 wide and centred, and its top hangs below the screen's top by the largest
    // of housing, bar and 24. On the 1512 x 982 screen the bar is 982 - 945 = 37, more than the
    // housing's 32, so x is (1512 - 440) / 2 = 536 and y is 982 - 37 - 190 = 755. A bar of 10
    // gives way to 24: 1080 - 24 - 110 = 946.
    const struct {
        const char* name;
        platform::ScreenInfo screen;
        QRectF visible;
        double height;
        QRectF frame;
    } cases[] = {
        { "camera housing lower than the bar", { "a", QRectF(0, 0, 1512, 982), 32, {}, {} }, QRectF(0, 0, 1512, 945), 190,
            QRectF(536, 755, 440, 190) },
        { "top bar of 37", { "a", QRectF(0, 0, 1512, 982), 0, {}, {} }, QRectF(0, 0, 1512, 945), 190,
            QRectF(536, 755, 440, 190) },
        { "no top bar: 24 below the top", { "b", QRectF(0, 0, 1920, 1080), 0, {}, {} }, QRectF(0, 0, 1920, 1080), 190,
            QRectF(740, 866, 440, 190) },
        { "a bar lower than 24 is ignored", { "b", QRectF(0, 0, 1920, 1080), 0, {}, {} }, QRectF(0, 0, 1920, 1070), 110,
            QRectF(740, 946, 440, 110) },
        { "a second screen to the right", { "c", QRectF(1920, 0, 1280, 1024), 0, {}, {} }, QRectF(1920, 0, 1280, 990), 300,
            QRectF(2340, 690, 440, 300) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrompterWindowController::place(c.screen, c.visible, c.height), c.frame) << c.name;
}

TEST_F(PrompterWindowTest, ShowPlacesAtTheSavedHeightAndResizeKeepsTheTop)
{
    // A missing height and one that is not a number both fall back to 190. The window is not
    // hidden between the cases, so show() must read the height and place the window again even
    // while it is up.
    const struct {
        QJsonValue stored;
        double height;
    } saved[] = { { QJsonValue(QJsonValue::Undefined), 190 }, { QJsonValue("tall"), 190 }, { QJsonValue(250.0), 250 } };
    for (const auto& s : saved) {
        if (s.stored.isUndefined())
            defaults->remove(PrompterSettings::kFloatHeight);
        else if (s.stored.isString())
            defaults->setString(PrompterSettings::kFloatHeight, s.stored.toString());
        else
            defaults->setDouble(PrompterSettings::kFloatHeight, s.stored.toDouble());
        controller->show();
        // Top bar of 32: the window's top is 32 down from the screen's top (window-system y down).
        EXPECT_EQ(controller->panel()->geometry(), QRect(740, 32, 440, int(s.height))) << s.height;
    }
    QWidget* panel = controller->panel();
    const struct {
        double requested;
        double height;
    } resizes[] = { { 300, 300 }, { 50, 110 }, { 1000, 420 }, { 110, 110 } };
    // Heights are held between 110 and 420, and the height saved is the one used, not the one
    // asked for: 50 saves 110.
    for (const auto& r : resizes) {
        controller->resizeTo(r.requested);
        EXPECT_EQ(panel->geometry(), QRect(740, 32, 440, int(r.height))) << r.requested;
        EXPECT_EQ(defaults->doubleValue(PrompterSettings::kFloatHeight, 0), r.height);
    }
}

TEST_F(PrompterWindowTest, ResizeHandleDragsFromTheSavedHeightInScreenCoordinates)
{
    defaults->setDouble(PrompterSettings::kFloatHeight, 200);
    controller->show();
    auto* view = static_cast<PrompterFloatingView*>(controller->panel());
    QWidget* handle = view->resizeHandle();
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    for (int dy : { 40, 400 }) {
        // The local point stays the same while the screen point moves down, as happens when the
        // handle travels with the window's growing edge. A resize measured in local coordinates
        // would see no movement here.
        QMouseEvent move(QEvent::MouseMove, QPointF(start), handle->mapToGlobal(QPointF(start)) + QPointF(0, dy),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
    }
    // 200 + 40 is still within the limits; the second move goes far beyond them and is held at
    // 420.
    EXPECT_EQ(view->height(), 420);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start);
    EXPECT_EQ(defaults->doubleValue(PrompterSettings::kFloatHeight, 0), 420);
}

TEST_F(PrompterWindowTest, NoScreenMeansNoWindowAndNoNotice)
{
    screens->list.clear();
    int posts = 0;
    QObject context;
    platform::NotificationHub::shared().observe(PrompterSettings::kWindowChanged, &context, [&] { ++posts; });
    controller->show();
    // Gives a notice waiting in the event loop its chance to arrive, so that a count of 0 means
    // none was sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(posts, 0);
}

TEST_F(PrompterWindowTest, LetterButtonsStopAt14And40AndBothReadersShareOnePosition)
{
    controller->show();
    QWidget* panel = controller->panel();
    auto* larger = find<PrompterLetterButton>(panel, "Larger text");
    auto* smaller = find<PrompterLetterButton>(panel, "Smaller text");
    for (int i = 0; i < 4; ++i)
        larger->click();
    EXPECT_EQ(defaults->doubleValue(PrompterSettings::kSize, 0), 30);
    for (int i = 0; i < 10; ++i)
        larger->click();
    EXPECT_EQ(defaults->doubleValue(PrompterSettings::kSize, 0), 40);
    for (int i = 0; i < 20; ++i)
        smaller->click();
    EXPECT_EQ(defaults->doubleValue(PrompterSettings::kSize, 0), 14);

    defaults->setString(PrompterSettings::kScript, QString("word ").repeated(600));
    auto view = open();
    find<PrompterCircleButton>(panel, "Play")->click();
    // Clicked in the floating window and looked up in the other view without processing events, so
    // the store's change must reach both within the click. The pause below checks the opposite
    // direction.
    EXPECT_TRUE(find<PrompterCircleButton>(view.get(), "Pause"));
    find<PrompterCircleButton>(view.get(), "Pause")->click();
    EXPECT_FALSE(store->running());
    EXPECT_TRUE(find<PrompterCircleButton>(panel, "Play"));
}

} // namespace
