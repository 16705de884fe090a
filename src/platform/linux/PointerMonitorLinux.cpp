#include "platform/PointerMonitor.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/linux/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace platform {

namespace {

constexpr int kPollMs = 1000 / 30;
// How long the pointer keeps being polled near the notch after a move no event announced.
constexpr qint64 kSilentMoveWindowMs = 2000;

// Pointer motion and buttons from XInput2, selected on the root window for master devices:
// raw events see every relative move anywhere (also during grabs); device motion on the root
// also sees absolute moves where no other client takes them. Devices that report neither
// (absolute XTest moves over other windows, some remote desktops) are caught by probe(), which
// the overlay calls once a second, and then polled while they stay near the notch. Key events are
// never selected. File drags are seen through the owner of the XDND selection.
class X11PointerMonitor : public PointerMonitor, public QAbstractNativeEventFilter {
public:
    X11PointerMonitor()
    {
        m_update.setSingleShot(true);
        m_update.setInterval(0);
        connect(&m_update, &QTimer::timeout, this, [this] { refresh(Source::Event); });
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, [this] { refresh(Source::Poll); });
        m_silentMove.invalidate();

        m_c = x11::connection();
        if (!m_c)
            return;
        m_root = x11::rootWindow();
        selectPointerEvents();
        selectDragOwner();
        query();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11PointerMonitor() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    QPointF location() const override
    {
        const_cast<X11PointerMonitor*>(this)->query();
        return m_location;
    }

    bool leftButtonDown() const override { return m_left; }
    bool fileDragOffered() const override { return m_dragOwner != XCB_NONE && m_offersFiles; }
    void setWatchArea(const QRectF& area) override { m_watch = area; }
    void probe() override { refresh(Source::Poll); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = ev->response_type & ~0x80;
        if (kind == XCB_GE_GENERIC && m_xiOpcode) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
            if (ge->extension != m_xiOpcode)
                return false;
            switch (ge->event_type) {
            case XCB_INPUT_RAW_MOTION:
                m_update.start();
                return true;
            case XCB_INPUT_RAW_BUTTON_PRESS:
                if (reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev)->detail == 1)
                    m_pressPending = true;
                m_update.start();
                return true;
            case XCB_INPUT_RAW_BUTTON_RELEASE:
                m_update.start();
                return true;
            case XCB_INPUT_MOTION:
                if (reinterpret_cast<xcb_input_motion_event_t*>(ev)->event != m_root)
                    return false;
                m_update.start();
                return true;
            default:
                return false;
            }
        }
        if (m_xfixesEvent && kind == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* sn = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
            if (sn->selection == m_xdndSelection)
                ownerChanged(sn->owner);
            return false;
        }
        if (kind == XCB_SELECTION_NOTIFY) {
            auto* sn = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            if (sn->requestor != m_requestor)
                return false;
            if (sn->property != XCB_NONE)
                m_offersFiles = readTypes(m_requestor, m_probeProperty);
            return true;
        }
        return false;
    }

private:
    enum class Source { Event, Poll };

    void selectPointerEvents()
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_input_id);
        if (!ext || !ext->present)
            return;
        x11::Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(m_c, xcb_input_xi_query_version(m_c, 2, 2), nullptr));
        if (!version || (version->major_version < 2) || (version->major_version == 2 && version->minor_version < 1))
            return;
        m_xiOpcode = ext->major_opcode;
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask {};
        mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        mask.head.mask_len = 1;
        mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
            | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_MOTION;
        xcb_input_xi_select_events(m_c, m_root, 1, &mask.head);
        xcb_flush(m_c);
    }

    void selectDragOwner()
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_xfixes_id);
        if (!ext || !ext->present)
            return;
        x11::Reply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
        if (!version)
            return;
        m_xfixesEvent = ext->first_event;
        m_xdndSelection = x11::atom("XdndSelection");
        m_probeProperty = x11::atom("_ORVINTA_DRAG_TYPES");
        m_requestor = xcb_generate_id(m_c);
        xcb_create_window(m_c, 0, m_requestor, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(m_c, m_root, m_xdndSelection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        x11::Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_xdndSelection), nullptr));
        ownerChanged(owner ? owner->owner : XCB_NONE);
    }

    // A new drag source: its types are in XdndTypeList on its window, or, for sources with few
    // types, answered through a TARGETS conversion.
    void ownerChanged(xcb_window_t owner)
    {
        m_dragOwner = owner;
        m_offersFiles = false;
        if (owner != XCB_NONE) {
            const xcb_atom_t typeList = x11::atom("XdndTypeList");
            x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, owner, typeList, XCB_ATOM_ATOM, 0, 256), nullptr));
            if (reply && reply->type == XCB_ATOM_ATOM)
                m_offersFiles = containsUriList(x11::cardinals(reply.get()));
            else
                xcb_convert_selection(m_c, m_requestor, m_xdndSelection, x11::atom("TARGETS"), m_probeProperty,
                    XCB_CURRENT_TIME);
            xcb_flush(m_c);
        }
        updatePolling();
    }

    bool readTypes(xcb_window_t window, xcb_atom_t property)
    {
        x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, window, property, XCB_ATOM_ATOM, 0, 256), nullptr));
        return containsUriList(x11::cardinals(reply.get()));
    }

    static bool containsUriList(const std::vector<uint32_t>& atoms)
    {
        const xcb_atom_t uriList = x11::atom("text/uri-list");
        return std::find(atoms.begin(), atoms.end(), uriList) != atoms.end();
    }

    void query()
    {
        if (!m_c)
            return;
        x11::Reply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
        if (!reply)
            return;
        m_left = (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0;
        const QPointF location = Platform::get<Screens>().fromWindowSystem(
            x11::toLogical(QPointF(reply->root_x, reply->root_y)));
        m_location = location;
    }

    void refresh(Source source)
    {
        const QPointF before = m_location;
        query();
        const bool moved = m_location != before;
        if (moved && source == Source::Poll)
            m_silentMove.start();
        if (moved)
            emit this->moved(m_left);
        // A quick click may be over before the pointer is read; the press still happened.
        if (m_pressPending) {
            m_pressPending = false;
            emit leftPressed();
        }
        updatePolling();
    }

    void updatePolling()
    {
        const bool dragging = m_dragOwner != XCB_NONE && m_left;
        const bool silentNear = m_watch.contains(m_location) && m_silentMove.isValid()
            && m_silentMove.elapsed() < kSilentMoveWindowMs;
        if (dragging || silentNear) {
            if (!m_poll.isActive())
                m_poll.start();
        } else {
            m_poll.stop();
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_xiOpcode = 0;
    uint8_t m_xfixesEvent = 0;
    xcb_atom_t m_xdndSelection = XCB_NONE;
    xcb_atom_t m_probeProperty = XCB_NONE;
    xcb_window_t m_requestor = XCB_NONE;
    xcb_window_t m_dragOwner = XCB_NONE;
    bool m_offersFiles = false;
    bool m_left = false;
    bool m_pressPending = false;
    QPointF m_location;
    QRectF m_watch;
    QTimer m_update;
    QTimer m_poll;
    QElapsedTimer m_silentMove;
};

// Without an X server (offscreen) the pointer never moves.
class StillPointer : public PointerMonitor {
public:
    QPointF location() const override { return {}; }
    bool leftButtonDown() const override { return false; }
    bool fileDragOffered() const override { return false; }
    void setWatchArea(const QRectF&) override { }
    void probe() override { }
};

} // namespace

std::shared_ptr<PointerMonitor> PointerMonitor::createDefault()
{
    if (!x11::connection())
        return std::make_shared<StillPointer>();
    return std::make_shared<X11PointerMonitor>();
}

} // namespace platform
