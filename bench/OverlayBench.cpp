// Measures the overlay on a running X server ($DISPLAY), built as the application delegate builds
// it, with the user's settings in a throw-away home:
//   overlay_bench latency N      pointer arrival on the notch to the first painted panel frame,
//                                N times with relative (mouse) and N with absolute (tablet) moves
// Idle cost is measured on the whole program by idle_bench.
#include "BenchSupport.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "shell/DisplayConnection.h"
#include "shell/OverlayManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using BenchSupport::wait;

bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

class Pointer {
public:
    Pointer()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
    {
    }
    ~Pointer() { xcb_disconnect(m_c); }
    QPoint where()
    {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr);
        const QPoint p = r ? QPoint(r->root_x, r->root_y) : QPoint();
        free(r);
        return p;
    }
    void moveTo(QPoint p) { fake(0, p); }
    void moveBy(QPoint d) { fake(1, d); }

private:
    void fake(uint8_t relative, QPoint p)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, relative, XCB_CURRENT_TIME, m_root, int16_t(p.x()), int16_t(p.y()), 0);
        xcb_flush(m_c);
    }
    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// Notes when the panel window next paints while the panel is open.
class FirstOpenFrame : public QObject {
public:
    bool armed = false;
    QElapsedTimer* clock = nullptr;
    qint64 at = -1;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (armed && e->type() == QEvent::Paint && LiveActivityCenter::shared().panelOpen()) {
            at = clock->elapsed();
            armed = false;
        }
        return false;
    }
};

int latency(int runs)
{
    OverlayManager overlay;
    Pointer pointer;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint notch(screen.center().x(), screen.top() + 5);
    const QPoint away(screen.left() + 100, screen.bottom() - 100);
    QElapsedTimer clock;
    clock.start();
    FirstOpenFrame frame;
    frame.clock = &clock;
    for (QWidget* w : QApplication::allWidgets())
        if (w->window() == overlay.window())
            w->installEventFilter(&frame);
    wait(5000);
    int failures = 0;
    for (const bool relative : { true, false }) {
        std::vector<qint64> samples;
        for (int i = 0; i < runs; ++i) {
            pointer.moveTo(away);
            waitFor([] { return !LiveActivityCenter::shared().panelOpen(); }, 3000);
            wait(300);
            frame.at = -1;
            frame.armed = true;
            const qint64 start = clock.elapsed();
            if (relative)
                pointer.moveBy(notch - pointer.where());
            else
                pointer.moveTo(notch);
            if (!waitFor([&] { return frame.at >= 0; }, 3000)) {
                ++failures;
                continue;
            }
            samples.push_back(frame.at - start);
        }
        std::sort(samples.begin(), samples.end());
        if (samples.empty()) {
            std::printf("%s moves: the panel never opened\n", relative ? "relative" : "absolute");
            continue;
        }
        std::printf("%s moves: arrival to first panel frame median %lld ms, worst %lld ms over %zu runs "
                    "(limit open_delay 100 ms + 2 frames = 133 ms)\n",
            relative ? "relative" : "absolute", static_cast<long long>(samples[samples.size() / 2]),
            static_cast<long long>(samples.back()), samples.size());
        if (relative && samples[samples.size() / 2] > 133)
            ++failures;
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    // As the program connects.
    DisplayConnection::prepare();
    QApplication app(argc, argv);
    DisplayConnection::connected();
    QApplication::setApplicationName("Orvinta");
    const QByteArray mode = argv[1];
    bool ok = false;
    const int n = QByteArray(argv[2]).toInt(&ok);
    if (!ok || n <= 0)
        return 2;
    if (mode == "latency")
        return latency(n);
    return 2;
}
