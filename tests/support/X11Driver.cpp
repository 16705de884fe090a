#include "support/X11Driver.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/shape.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace testing::orvinta {

namespace {

template <class T>
struct Reply {
    explicit Reply(T* r)
        : p(r)
    {
    }
    ~Reply() { free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
    T* p;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 0), nullptr));
    return r && r->type != XCB_NONE;
}

QString textProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 1024), nullptr));
    if (!r || r->type == XCB_NONE)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.p)), xcb_get_property_value_length(r.p));
}

// The window with WM_STATE at or below w: the client window a frame holds.
xcb_window_t clientBelow(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState, int depth)
{
    if (hasProperty(c, w, wmState))
        return w;
    if (depth == 0)
        return XCB_NONE;
    Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
        if (const xcb_window_t found = clientBelow(c, children[i], wmState, depth - 1))
            return found;
    return XCB_NONE;
}

// Lets the program under test see what was just sent; on another thread than the program's there
// is nothing to run, only time to give.
void pump(int ms)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
}

xcb_window_t compositorOwner(xcb_connection_t* c)
{
    Reply owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "_NET_WM_CM_S0")), nullptr));
    return owner ? owner->owner : XCB_NONE;
}

} // namespace

X11Driver::X11Driver()
    : m_c(xcb_connect(nullptr, nullptr))
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

X11Driver::~X11Driver()
{
    xcb_disconnect(m_c);
}

void X11Driver::fake(uint8_t type, uint8_t detail, int x, int y)
{
    xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
    settle();
}

// A round trip: the server has handled everything sent before.
void X11Driver::settle()
{
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

void X11Driver::moveTo(const QPoint& at)
{
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()), int16_t(at.y()), 0);
    settle();
    pump(20);
}

void X11Driver::glideTo(const QPoint& to, int steps)
{
    const QPoint from = pointer();
    for (int i = 1; i <= steps; ++i) {
        const QPoint next = from + (to - from) * i / steps;
        const QPoint at = pointer();
        fake(XCB_MOTION_NOTIFY, 1, next.x() - at.x(), next.y() - at.y());
        pump(15);
    }
}

void X11Driver::press(int button)
{
    fake(XCB_BUTTON_PRESS, uint8_t(button), 0, 0);
    pump(20);
}

void X11Driver::release(int button)
{
    fake(XCB_BUTTON_RELEASE, uint8_t(button), 0, 0);
    pump(20);
}

void X11Driver::click(const QPoint& at, int button)
{
    moveTo(at);
    press(button);
    release(button);
}

void X11Driver::drag(const QPoint& from, const QPoint& to)
{
    moveTo(from);
    press();
    glideTo(to);
    release();
}

void X11Driver::key(uint32_t keysym, int modifiers)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_c);
    auto code = [&](xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        const uint8_t first = codes ? codes[0] : 0;
        free(codes);
        return first;
    };
    QList<uint8_t> held;
    if (modifiers & Control)
        held << code(0xffe3);
    if (modifiers & Shift)
        held << code(0xffe1);
    if (modifiers & Alt)
        held << code(0xffe9);
    const uint8_t main = code(keysym);
    xcb_key_symbols_free(symbols);
    for (uint8_t m : held)
        fake(XCB_KEY_PRESS, m, 0, 0);
    fake(XCB_KEY_PRESS, main, 0, 0);
    fake(XCB_KEY_RELEASE, main, 0, 0);
    for (uint8_t m : held)
        fake(XCB_KEY_RELEASE, m, 0, 0);
    pump(20);
}

void X11Driver::type(const QString& text)
{
    for (const QChar ch : text) {
        const char c = ch.toLatin1();
        if (c >= 'A' && c <= 'Z')
            key(uint32_t(c - 'A' + 'a'), Shift);
        else
            key(uint32_t(c));
    }
}

QPoint X11Driver::pointer()
{
    Reply r(xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
    return r ? QPoint(r->root_x, r->root_y) : QPoint();
}

uint32_t X11Driver::focus()
{
    Reply r(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    return r ? r->focus : XCB_NONE;
}

QList<X11Driver::TopLevel> X11Driver::topLevels()
{
    QList<TopLevel> out;
    Reply tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!tree)
        return out;
    const xcb_atom_t wmState = atom(m_c, "WM_STATE");
    const xcb_atom_t netName = atom(m_c, "_NET_WM_NAME");
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
        const xcb_window_t frame = children[i];
        Reply attributes(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, frame), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        TopLevel top;
        top.frame = frame;
        top.overrideRedirect = attributes->override_redirect;
        top.window = clientBelow(m_c, frame, wmState, 2);
        if (top.window == XCB_NONE) {
            // The window manager's own windows have no client; override-redirect ones are their own.
            if (!top.overrideRedirect)
                continue;
            top.window = frame;
        }
        Reply geometry(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, top.window), nullptr));
        Reply origin(xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, top.window, m_root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        top.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        Reply transient(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, top.window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (transient && xcb_get_property_value_length(transient.p) >= 4)
            top.transientFor = *static_cast<const xcb_window_t*>(xcb_get_property_value(transient.p));
        top.title = textProperty(m_c, top.window, netName);
        if (top.title.isEmpty())
            top.title = textProperty(m_c, top.window, XCB_ATOM_WM_NAME);
        out << top;
    }
    return out;
}

std::optional<X11Driver::TopLevel> X11Driver::topLevel(uint32_t window)
{
    for (const TopLevel& top : topLevels())
        if (top.window == window)
            return top;
    return std::nullopt;
}

bool X11Driver::takesPointerAt(uint32_t window, const QPoint& at)
{
    const auto top = topLevel(window);
    if (!top || !top->geometry.contains(at))
        return false;
    const QPoint local = at - top->geometry.topLeft();
    Reply r(xcb_shape_get_rectangles_reply(m_c, xcb_shape_get_rectangles(m_c, window, XCB_SHAPE_SK_INPUT), nullptr));
    if (!r)
        return true;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.p);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.p); ++i)
        if (QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains(local))
            return true;
    return false;
}

bool X11Driver::stackedAbove(uint32_t upper, uint32_t lower)
{
    int upperAt = -1;
    int lowerAt = -1;
    const QList<TopLevel> all = topLevels();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].window == upper)
            upperAt = i;
        if (all[i].window == lower)
            lowerAt = i;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

bool X11Driver::setCompositor(bool on)
{
    const bool running = compositorOwner(m_c) != XCB_NONE;
    if (running == on)
        return true;
    if (on) {
        // Ends with the X server: its connection breaks.
        if (!QProcess::startDetached(QStringLiteral("xcompmgr"), {}))
            return false;
    } else {
        xcb_kill_client(m_c, compositorOwner(m_c));
        xcb_flush(m_c);
    }
    return waitUntil([&] { return (compositorOwner(m_c) != XCB_NONE) == on; }, 10000);
}

DragSourceProgram::DragSourceProgram(const QString& mode, const QString& path)
{
    QStringList arguments { mode };
    if (!path.isEmpty())
        arguments << path;
    m_process.start(binaryDir() + QStringLiteral("/tests/shell/drag_source_client"), arguments);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
    if (words.size() == 3 && words[0] == "ready") {
        m_centre = QPoint(words[1].toInt(), words[2].toInt());
        m_ready = true;
    }
}

DragSourceProgram::~DragSourceProgram()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
}

QString DragSourceProgram::outcome()
{
    waitUntil([&] {
        m_output += m_process.readAll();
        return m_output.contains('\n') && m_output.contains("done");
    }, 10000);
    const qsizetype at = m_output.indexOf("done");
    if (at < 0)
        return {};
    const QByteArray line = m_output.mid(at, m_output.indexOf('\n', at) - at).trimmed();
    return QString::fromLatin1(line.mid(5));
}

} // namespace testing::orvinta
