#include "platform/PointerMonitor.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11DropTarget.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <xcb/xinput.h>

namespace platform {

namespace {

constexpr int kPollMs = 1000 / 30;
// How long a move into the drop area waits for the drag's source to say what it carries.
constexpr int kTypesWaitMs = 250;

// Pointer motion and buttons from XInput2, selected on the root window for master devices:
// raw events see every move of a device anywhere, relative or absolute, XTest's included (also
// during grabs); device motion on the root also sees moves over the bare desktop. The pointer is
// read only when one of them says it moved, and polled only during a drag. Key events are never
// selected. A drag starts when the XDND selection gets an owner while the left button is held;
// the drop target over the drop area then learns what it carries.
class X11PointerMonitor : public PointerMonitor, public QAbstractNativeEventFilter {
public:
    X11PointerMonitor()
    {
        m_update.setSingleShot(true);
        m_update.setInterval(0);
        connect(&m_update, &QTimer::timeout, this, &X11PointerMonitor::refresh);
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, &X11PointerMonitor::refresh);
        m_typesWait.setSingleShot(true);
        m_typesWait.setInterval(kTypesWaitMs);
        // A source that never enters the drop target has told us nothing: no files.
        connect(&m_typesWait, &QTimer::timeout, this, [this] { typesKnown(false); });

        m_c = x11::connection();
        if (!m_c)
            return;
        m_root = x11::rootWindow();
        selectPointerEvents();
        m_dropTarget = std::make_unique<x11::DropTarget>(m_c, m_root);
        // Every drag sets the XDND selection's owner as it starts, with the button held.
        connect(m_dropTarget.get(), &x11::DropTarget::ownerChanged, this, [this](bool owned) {
            query();
            setDragging(owned && m_left);
        });
        connect(m_dropTarget.get(), &x11::DropTarget::entered, this, &X11PointerMonitor::typesKnown);
        connect(m_dropTarget.get(), &x11::DropTarget::filesDropped, this, &PointerMonitor::filesDropped);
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
    bool fileDragOffered() const override { return m_dragging && m_offersFiles; }

    void setDropArea(const QRectF& area) override
    {
        m_dropArea = area;
        if (m_dropTarget)
            m_dropTarget->setArea(x11::toPixelRect(Platform::get<Screens>().toWindowSystem(area)));
    }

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
        return m_dropTarget && m_dropTarget->handle(ev);
    }

private:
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

    // A drag starts or ends; what it carries is not known yet.
    void setDragging(bool dragging)
    {
        m_dragging = dragging;
        m_offersFiles = false;
        m_typesKnown = false;
        m_typesWait.stop();
        if (m_dropTarget)
            m_dropTarget->setDragging(dragging);
        updatePolling();
    }

    // The drag's types are known now; a move held back for them is reported.
    void typesKnown(bool offersFiles)
    {
        m_typesWait.stop();
        if (!m_dragging)
            return;
        m_typesKnown = true;
        m_offersFiles = offersFiles;
        emit moved(m_left);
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

    void refresh()
    {
        const QPointF before = m_location;
        query();
        if (m_dragging && !m_left)
            setDragging(false);
        const bool moved = m_location != before;
        if (moved) {
            // Whether the drag carries files decides what it opens, so that waits for the source.
            if (m_dragging && !m_typesKnown && m_dropArea.contains(m_location)) {
                if (!m_typesWait.isActive())
                    m_typesWait.start();
            } else {
                emit this->moved(m_left);
            }
        }
        // A quick click may be over before the pointer is read; the press still happened.
        if (m_pressPending) {
            m_pressPending = false;
            emit leftPressed();
        }
        updatePolling();
    }

    void updatePolling()
    {
        if (m_dragging) {
            if (!m_poll.isActive())
                m_poll.start();
        } else {
            m_poll.stop();
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_xiOpcode = 0;
    std::unique_ptr<x11::DropTarget> m_dropTarget;
    QRectF m_dropArea;
    bool m_dragging = false;
    bool m_typesKnown = false;
    bool m_offersFiles = false;
    bool m_left = false;
    bool m_pressPending = false;
    QPointF m_location;
    QTimer m_update;
    QTimer m_poll;
    QTimer m_typesWait;
};

// Without an X server (offscreen) the pointer never moves.
class StillPointer : public PointerMonitor {
public:
    QPointF location() const override { return {}; }
    bool leftButtonDown() const override { return false; }
    bool fileDragOffered() const override { return false; }
    void setDropArea(const QRectF&) override { }
};

} // namespace

std::shared_ptr<PointerMonitor> PointerMonitor::createDefault()
{
    if (!x11::connection())
        return std::make_shared<StillPointer>();
    return std::make_shared<X11PointerMonitor>();
}

} // namespace platform
