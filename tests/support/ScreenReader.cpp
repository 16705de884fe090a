/*
 * Asks the X server over a connection of its own and waits for each reply, so what comes back is
 * the server's state at that moment. Input goes through fake(), which returns once the server has
 * handled it, so a read that follows comes after the event. Failed queries give an empty or
 * recognisable result instead of an error. The two free functions at the end work out and compare
 * the colours a test expects.
 */
#include "support/ScreenReader.h"

#include "support/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/shape.h>
#include <xcb/xtest.h>

namespace testing::orvinta {

namespace {

// Owns a reply, which xcb allocates with malloc and leaves to the caller to free. A failed request
// gives null, which free() accepts, so test it before using ->.
template <class T>
struct Freed {
    T* p;
    ~Freed() { free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

ScreenReader::ScreenReader()
    : m_c(xcb_connect(nullptr, nullptr))
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

ScreenReader::~ScreenReader() { xcb_disconnect(m_c); }

xcb_atom_t ScreenReader::atom(const char* name)
{
    Freed<xcb_intern_atom_reply_t> r { xcb_intern_atom_reply(
        m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr) };
    return r ? r->atom : XCB_NONE;
}

QImage ScreenReader::pixels(const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_RGB32);
    // Stays in place when the read fails, as when rect reaches past the edge of the screen, so a
    // failure shows up as magenta rather than as plausible black.
    image.fill(Qt::magenta);
    Freed<xcb_get_image_reply_t> r { xcb_get_image_reply(m_c,
        xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(rect.x()), int16_t(rect.y()),
            uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr) };
    if (!r || xcb_get_image_data_length(r.p) < rect.width() * rect.height() * 4)
        return image;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r.p));
    // Four bytes a pixel, rows packed without padding. The top byte carries no colour, so it is
    // replaced by full alpha: 0x00336699 becomes 0xff336699.
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            image.setPixel(x, y, 0xff000000u | (data[y * rect.width() + x] & 0xffffffu));
    return image;
}

QRegion ScreenReader::boundingShape(xcb_window_t w)
{
    Freed<xcb_shape_get_rectangles_reply_t> r { xcb_shape_get_rectangles_reply(
        m_c, xcb_shape_get_rectangles(m_c, w, XCB_SHAPE_SK_BOUNDING), nullptr) };
    QRegion region;
    if (r) {
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r.p);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r.p); ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    }
    return region;
}

QRect ScreenReader::geometry(xcb_window_t w)
{
    Freed<xcb_get_geometry_reply_t> g { xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr) };
    // The geometry reply's own position is relative to the parent, which may be a window manager's
    // frame. Translating the window's corner to the root gives the place on screen; only the size
    // comes from the geometry.
    Freed<xcb_translate_coordinates_reply_t> t { xcb_translate_coordinates_reply(
        m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr) };
    if (!g || !t)
        return {};
    return { t->dst_x, t->dst_y, g->width, g->height };
}

// Looks only at direct children of the root, so a window put inside a window manager's frame is
// not found. Windows without _NET_WM_PID are left out.
QList<xcb_window_t> ScreenReader::windowsOf(qint64 pid)
{
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    QList<xcb_window_t> out;
    Freed<xcb_query_tree_reply_t> tree { xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr) };
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i) {
        Freed<xcb_get_window_attributes_reply_t> a { xcb_get_window_attributes_reply(
            m_c, xcb_get_window_attributes(m_c, children[i]), nullptr) };
        Freed<xcb_get_property_reply_t> owner { xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr) };
        // The length check comes before the read: a missing property has length 0, and the value
        // is one 32-bit number, 4 bytes.
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && owner && xcb_get_property_value_length(owner.p) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(owner.p)) == uint32_t(pid))
            out << children[i];
    }
    return out;
}

void ScreenReader::fake(uint8_t type, uint8_t detail, int x, int y)
{
    xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, m_root, int16_t(x), int16_t(y), 0);
    xcb_flush(m_c);
    // A round trip whose answer is thrown away. The server handles a connection's requests in
    // order, so once this reply is here the fake event has been processed.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

void ScreenReader::moveTo(const QPoint& p) { fake(XCB_MOTION_NOTIFY, 0, p.x(), p.y()); }
void ScreenReader::press(int button) { fake(XCB_BUTTON_PRESS, uint8_t(button), 0, 0); }
void ScreenReader::release(int button) { fake(XCB_BUTTON_RELEASE, uint8_t(button), 0, 0); }

void ScreenReader::key(uint8_t keycode)
{
    fake(XCB_KEY_PRESS, keycode, 0, 0);
    fake(XCB_KEY_RELEASE, keycode, 0, 0);
}

void ScreenReader::wheel(int steps)
{
    // X has no wheel event in the core protocol: a notch is a click of button 4 (up) or 5 (down).
    // wheel(-2) clicks button 4 twice, and wheel(0) sends nothing.
    const int button = steps > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(steps); ++i) {
        press(button);
        release(button);
    }
}

bool ScreenReader::compositorRunning()
{
    // A compositor for screen 0 owns this selection for as long as it runs, so no owner means no
    // compositor.
    Freed<xcb_get_selection_owner_reply_t> o { xcb_get_selection_owner_reply(
        m_c, xcb_get_selection_owner(m_c, atom("_NET_WM_CM_S0")), nullptr) };
    return o && o->owner != XCB_NONE;
}

bool ScreenReader::stopCompositor()
{
    Freed<xcb_get_selection_owner_reply_t> o { xcb_get_selection_owner_reply(
        m_c, xcb_get_selection_owner(m_c, atom("_NET_WM_CM_S0")), nullptr) };
    if (o && o->owner != XCB_NONE) {
        // Closes the owner's connection to the server, which also gives up the selection that the
        // wait below looks at. With no compositor the wait succeeds at once.
        xcb_kill_client(m_c, o->owner);
        xcb_flush(m_c);
    }
    return waitUntil([&] { return !compositorRunning(); });
}

double shareNear(const QImage& image, const QColor& colour, int distance)
{
    if (image.isNull() || image.width() * image.height() == 0)
        return 0;
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The worst channel decides: against (100, 100, 100), a pixel of (104, 100, 97) has d
            // = 4, so it counts at distance 4 but not at 3.
            const int d = std::max({ std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                std::abs(c.blue() - colour.blue()) });
            if (d <= distance)
                ++near;
        }
    return double(near) / (image.width() * image.height());
}

QColor over(const QColor& colour, double opacity, const QColor& ground)
{
    // Mixes each channel linearly: white at 0.25 over black gives 0.25. The colours' own alpha is
    // ignored and the result is opaque.
    auto mix = [&](double a, double b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(float(mix(colour.redF(), ground.redF())), float(mix(colour.greenF(), ground.greenF())),
        float(mix(colour.blueF(), ground.blueF())));
}

} // namespace testing::orvinta
