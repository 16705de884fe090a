// The real program on a real display: what its panel window puts on the screen, read back from
// the X server (window shape and pixels), with and without a compositor.
#include "PanelOutline.h"
#include "support/DBusSession.h"
#include "support/ScreenReader.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using testing::orvinta::cutToOutline;
using testing::orvinta::ScreenReader;
using testing::orvinta::shareNear;
using testing::orvinta::waitUntil;

namespace {

// The test display is 1440 wide; the notch hangs from the middle of its top edge.
const QPoint kOnNotch(720, 5);
const QPoint kFarAway(100, 800);
const QSize kPanelWindow(962, 635);

class Program {
public:
    explicit Program(const QJsonObject& settings)
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvinta";
        QDir().mkpath(config);
        QFile file(config + "/settings.json");
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(settings).toJson());
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVINTA_REPORT_FIRST_FRAME", "1");
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(testing::orvinta::binaryDir() + "/src/shell/orvinta", {});
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    // A second launch hands its flags to the running copy and ends.
    static void launchAgain(const QStringList& arguments)
    {
        QProcess second;
        second.setStandardErrorFile(QProcess::nullDevice());
        second.start(testing::orvinta::binaryDir() + "/src/shell/orvinta", arguments);
        second.waitForFinished(15000);
    }
    bool started()
    {
        return waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains("first-frame");
        }, 20000);
    }
    // The panel window once it is on the screen.
    xcb_window_t panelWindow(ScreenReader& screen)
    {
        xcb_window_t found = XCB_NONE;
        waitUntil([&] {
            for (xcb_window_t w : screen.windowsOf(m_process.processId()))
                if (screen.geometry(w).size() == kPanelWindow)
                    found = w;
            return found != XCB_NONE;
        }, 10000);
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

class PanelDrawingX11Test : public ::testing::Test {
protected:
    static QJsonObject settings(const QString& theme, const QString& tab)
    {
        return { { "onboarding_done", true }, { "open_delay", 0.1 }, { "selected_theme_v2", theme },
            { "selected_tab", tab } };
    }

    testing::orvinta::DBusSession bus;
    ScreenReader screen;
};

} // namespace

// Without a compositor the panel window is cut to the panel's outline: clear pixels would come out
// black. The first open comes before the panel's root view was ever shown; the window must be cut
// to the open panel all the same, not to a guess of its size.
TEST_F(PanelDrawingX11Test, FirstOpenWithoutACompositorShowsTheWholePanel)
{
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(screen.stopCompositor());
    screen.moveTo(kFarAway);
    Program program(settings("minimal", "home"));
    ASSERT_TRUE(program.started());
    screen.moveTo(kOnNotch);
    const xcb_window_t panel = program.panelWindow(screen);
    ASSERT_NE(panel, XCB_NONE);
    // 640 by 284, hung from the middle of the window's top edge.
    EXPECT_TRUE(waitUntil([&] { return cutToOutline(screen.boundingShape(panel), kPanelWindow.width(), QSize(640, 284), 26); }, 8000))
        << "shape " << screen.boundingShape(panel).boundingRect().width() << " x "
        << screen.boundingShape(panel).boundingRect().height();
    // The panel's black surface reaches its left and right edges.
    for (int x : { 720 - 312, 720 + 300 }) {
        const QRect edge(x, 120, 12, 60);
        EXPECT_TRUE(waitUntil([&] { return shareNear(screen.pixels(edge), Qt::black, 24) > 0.95; }))
            << "at x " << x;
    }
    // The settings pages make the open panel 760 by 520: the window follows.
    Program::launchAgain({ "--settings" });
    EXPECT_TRUE(waitUntil([&] { return cutToOutline(screen.boundingShape(panel), kPanelWindow.width(), QSize(760, 520), 26); }, 8000))
        << "shape " << screen.boundingShape(panel).boundingRect().width() << " x "
        << screen.boundingShape(panel).boundingRect().height();
}

// The open panel's bottom corners are round on the screen too: without a compositor, what lies
// beside them shows through the window rather than black. Glass rounds them more.
TEST_F(PanelDrawingX11Test, WithoutACompositorTheOpenPanelsCornersAreRound)
{
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(screen.stopCompositor());
    for (const auto& [theme, radius] : { std::pair { "neon", 26 }, std::pair { "glass", 32 } }) {
        SCOPED_TRACE(theme);
        screen.moveTo(kFarAway);
        Program program(settings(theme, "home"));
        ASSERT_TRUE(program.started());
        screen.moveTo(kOnNotch);
        const xcb_window_t panel = program.panelWindow(screen);
        ASSERT_NE(panel, XCB_NONE);
        EXPECT_TRUE(waitUntil([&] { return cutToOutline(screen.boundingShape(panel), kPanelWindow.width(), QSize(640, 284), radius); }, 8000));
    }
}
