#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace testing::orvinta {

// A user at the test's X server: pointer, buttons and keys go in through XTest on a connection of
// its own, and what the server shows comes out: the top-level windows in their stacking order.
// The program under test runs in the test process, so every step lets its event loop run.
class X11Driver {
public:
    // A window the screen shows at top level: a managed window (the client window inside the
    // window manager's frame) or an override-redirect one (menus, pop-ups, the overlay).
    struct TopLevel {
        uint32_t window = 0;
        // The root's child that holds it: the frame, or the window itself.
        uint32_t frame = 0;
        QRect geometry;
        bool overrideRedirect = false;
        uint32_t transientFor = 0;
        QString title;
    };

    X11Driver();
    ~X11Driver();
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    void moveTo(const QPoint& at);
    // From where the pointer is to `to` in small relative steps, as a hand on a mouse does.
    void glideTo(const QPoint& to, int steps = 20);
    void press(int button = 1);
    void release(int button = 1);
    void click(const QPoint& at, int button = 1);
    // Press at `from`, glide to `to`, release.
    void drag(const QPoint& from, const QPoint& to);
    // A key by its X keysym, with Control, Shift or Alt held when asked.
    enum Modifier { None = 0, Shift = 1, Control = 2, Alt = 4 };
    void key(uint32_t keysym, int modifiers = None);
    // Plain ASCII text, key by key.
    void type(const QString& text);

    QPoint pointer();
    // The window that has the keyboard.
    uint32_t focus();

    // The viewable top-level windows, bottom to top.
    QList<TopLevel> topLevels();
    std::optional<TopLevel> topLevel(uint32_t window);
    // Whether the window takes the pointer at a point of the screen (its input shape covers it).
    bool takesPointerAt(uint32_t window, const QPoint& at);
    // Whether `upper` is stacked above `lower`; both must be on screen.
    bool stackedAbove(uint32_t upper, uint32_t lower);

    // Starts or stops the compositing manager and waits until the change is visible.
    bool setCompositor(bool on);

    xcb_connection_t* connection() const { return m_c; }

private:
    void fake(uint8_t type, uint8_t detail, int x, int y);
    void settle();

    xcb_connection_t* m_c;
    uint32_t m_root;
};

// Another program with a 200 × 200 window whose press starts a real drag (tests/shell/client/
// DragSourceClient.cpp); mode "files" offers `path`.
class DragSourceProgram {
public:
    explicit DragSourceProgram(const QString& mode, const QString& path = QString());
    ~DragSourceProgram();
    bool ready() const { return m_ready; }
    QPoint centre() const { return m_centre; }
    // Once the drag has ended: the action the target answered with ("copy", "move", "link",
    // or "ignore" when it refused the drop); empty when the drag did not end.
    QString outcome();

private:
    QProcess m_process;
    QPoint m_centre;
    bool m_ready = false;
    QByteArray m_output;
};

} // namespace testing::orvinta
