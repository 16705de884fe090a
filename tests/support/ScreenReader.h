#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <xcb/xcb.h>

namespace testing::orvinta {

// A second connection to the test's X server that looks at the screen and drives the input
// devices as a user would: what is on screen comes from the server (xcb_get_image of the root
// window, so a compositor's blending is included), not from the widgets.
class ScreenReader {
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // The screen's pixels in rect (root coordinates), opaque RGB.
    QImage pixels(const QRect& rect);
    // The window's bounding shape as the server has it (window coordinates); the whole window
    // when it has none.
    QRegion boundingShape(xcb_window_t window);
    // The window's position on the screen and size.
    QRect geometry(xcb_window_t window);
    // The mapped top-level windows of process pid, as the server lists them (bottom to top).
    QList<xcb_window_t> windowsOf(qint64 pid);

    void moveTo(const QPoint& p);
    void press(int button = 1);
    void release(int button = 1);
    void key(uint8_t keycode);
    // Turns the wheel: steps > 0 towards the user (content moves up), < 0 away.
    void wheel(int steps);

    // Ends the running compositor, if any, and waits until it is gone.
    bool stopCompositor();
    bool compositorRunning();

    xcb_connection_t* connection() const { return m_c; }

private:
    xcb_atom_t atom(const char* name);
    void fake(uint8_t type, uint8_t detail, int x, int y);

    xcb_connection_t* m_c;
    xcb_window_t m_root;
};

// The share of pixels in image within distance of colour (per channel, largest difference).
double shareNear(const QImage& image, const QColor& colour, int distance);
// colour at opacity over ground.
QColor over(const QColor& colour, double opacity, const QColor& ground);

} // namespace testing::orvinta
