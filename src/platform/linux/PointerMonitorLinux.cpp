#include "platform/PointerMonitor.h"

#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/linux/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>
#include <array>
#include <utility>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace platform {

namespace {

constexpr int kPollMs = 1000 / 30;
// How long a move into the drop area waits for the drag's source to say what it carries.
constexpr int kTypesWaitMs = 250;
constexpr uint32_t kXdndVersion = 5;
// How long a drop waits for its source to hand over the files.
constexpr int kDropDataWaitMs = 3000;
// The most of a file list read from a drop's source, in 32-bit units.
constexpr uint32_t kDropDataMaxWords = 1 << 18;

// Pointer motion and buttons from XInput2, selected on the root window for master devices:
// raw events see every move of a device anywhere, relative or absolute, XTest's included (also
// during grabs); device motion on the root also sees moves over the bare desktop. The pointer is
// read only when one of them says it moved, and polled only during a drag. Key events are never
// selected. A drag starts when the XDND selection gets an owner while the left button is
// held; during it an input-only window over the drop area takes part in XDND, so the source tells
// it the drag's types when the pointer enters it (in XdndEnter itself, or in XdndTypeList on the
// source's window when there are more than three). Files let go of over it are asked of the
// source as a text/uri-list and handed on; the source hears that they were copied.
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
        // A source that never enters our window has told us nothing: no files.
        connect(&m_typesWait, &QTimer::timeout, this, [this] { typesKnown(false); });
        m_dropDataWait.setSingleShot(true);
        m_dropDataWait.setInterval(kDropDataWaitMs);
        connect(&m_dropDataWait, &QTimer::timeout, this, [this] { finishDrop(); });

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
        auto* app = QCoreApplication::instance();
        if (!app)
            return;
        app->removeNativeEventFilter(this);
        if (m_dropTarget && x11::connection())
            xcb_destroy_window(m_c, m_dropTarget);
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
        if (!m_dropTarget)
            return;
        updateDropTarget();
        const QRect r = x11::toPixelRect(Platform::get<Screens>().toWindowSystem(area));
        const uint32_t geometry[] = { uint32_t(r.x()), uint32_t(r.y()), uint32_t(qMax(1, r.width())),
            uint32_t(qMax(1, r.height())) };
        xcb_configure_window(m_c, m_dropTarget,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
        xcb_flush(m_c);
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
        if (m_xfixesEvent && kind == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* sn = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
            if (sn->selection == m_xdndSelection)
                ownerChanged(sn->owner);
            return false;
        }
        if (kind == XCB_CLIENT_MESSAGE) {
            auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (cm->window != m_dropTarget || m_dropTarget == XCB_NONE)
                return false;
            xdndMessage(*cm);
            return true;
        }
        if (kind == XCB_SELECTION_NOTIFY) {
            auto* sn = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            if (sn->requestor != m_dropTarget || m_dropTarget == XCB_NONE)
                return false;
            dropDataArrived(*sn);
            return true;
        }
        return false;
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
        m_dropTarget = xcb_generate_id(m_c);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(m_c, 0, m_dropTarget, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_dropTarget, x11::atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
            &kXdndVersion);
        xcb_xfixes_select_selection_input(m_c, m_root, m_xdndSelection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(m_c);
    }

    // Every drag sets the XDND selection's owner as it starts, with the button held.
    void ownerChanged(xcb_window_t owner)
    {
        query();
        setDragging(owner != XCB_NONE && m_left);
    }

    // A drag starts or ends; what it carries is not known yet.
    void setDragging(bool dragging)
    {
        m_dragging = dragging;
        m_offersFiles = false;
        m_typesKnown = false;
        m_typesWait.stop();
        updateDropTarget();
        updatePolling();
    }

    // Shown above everything while a drag is under way, gone otherwise.
    void updateDropTarget()
    {
        if (!m_dropTarget)
            return;
        const bool wanted = m_dragging && !m_dropArea.isEmpty();
        if (wanted == m_dropTargetShown)
            return;
        m_dropTargetShown = wanted;
        if (wanted) {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(m_c, m_dropTarget, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_map_window(m_c, m_dropTarget);
        } else {
            xcb_unmap_window(m_c, m_dropTarget);
        }
        xcb_flush(m_c);
    }

    void xdndMessage(const xcb_client_message_event_t& cm)
    {
        const uint32_t* data = cm.data.data32;
        const xcb_window_t source = data[0];
        if (cm.type == x11::atom("XdndEnter")) {
            std::vector<uint32_t> types;
            if (data[1] & 1) {
                x11::Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(m_c,
                    xcb_get_property(m_c, 0, source, x11::atom("XdndTypeList"), XCB_ATOM_ATOM, 0, 1024), nullptr));
                types = x11::cardinals(list.get());
            } else {
                types.assign(data + 2, data + 5);
            }
            m_enteredWithFiles = containsUriList(types);
            m_offered.clear();
            typesKnown(m_enteredWithFiles);
        } else if (cm.type == x11::atom("XdndPosition")) {
            // The source waits for an answer to each position before it moves on.
            if (m_enteredWithFiles)
                reply(source, "XdndStatus", { m_dropTarget, 1, 0, 0, x11::atom("XdndActionCopy") });
            else
                reply(source, "XdndStatus", { m_dropTarget, 0, 0, 0, XCB_NONE });
            // The files are read as the drag comes in: a source may hold them only while it drags.
            if (m_enteredWithFiles && m_offered.isEmpty() && !m_asking)
                askForFiles(data[3]);
        } else if (cm.type == x11::atom("XdndLeave")) {
            m_enteredWithFiles = false;
            m_offered.clear();
        } else if (cm.type == x11::atom("XdndDrop")) {
            if (!std::exchange(m_enteredWithFiles, false) || m_dropSource != XCB_NONE) {
                reply(source, "XdndFinished", { m_dropTarget, 0, XCB_NONE, 0, 0 });
                return;
            }
            m_dropSource = source;
            if (!m_offered.isEmpty()) {
                finishDrop();
                return;
            }
            // Not read yet: asked for once more, with the drop's time, as the protocol has it.
            if (!m_asking)
                askForFiles(data[2]);
            m_dropDataWait.start();
        }
    }

    // Asks the drag's source for its files as a text/uri-list; the answer is a SelectionNotify.
    void askForFiles(xcb_timestamp_t time)
    {
        m_asking = true;
        xcb_convert_selection(m_c, m_dropTarget, m_xdndSelection, x11::atom("text/uri-list"), x11::atom("ORVINTA_DROP"), time);
        xcb_flush(m_c);
    }

    void dropDataArrived(const xcb_selection_notify_event_t& sn)
    {
        m_asking = false;
        if (sn.property != XCB_NONE) {
            x11::Reply<xcb_get_property_reply_t> data(xcb_get_property_reply(m_c,
                xcb_get_property(m_c, 1, m_dropTarget, sn.property, XCB_GET_PROPERTY_TYPE_ANY, 0, kDropDataMaxWords),
                nullptr));
            // A list handed over in pieces (INCR) or cut short by the bound is not taken.
            if (data && data->format == 8 && data->bytes_after == 0 && data->type != x11::atom("INCR"))
                m_offered = localFiles(QByteArray(static_cast<const char*>(xcb_get_property_value(data.get())),
                    xcb_get_property_value_length(data.get())));
        }
        if (m_dropSource != XCB_NONE)
            finishDrop();
    }

    // Tells the source of the drop whether it was taken, and hands the files on.
    void finishDrop()
    {
        m_dropDataWait.stop();
        const xcb_window_t source = std::exchange(m_dropSource, XCB_NONE);
        const QList<QUrl> files = std::exchange(m_offered, {});
        if (source == XCB_NONE)
            return;
        if (files.isEmpty()) {
            reply(source, "XdndFinished", { m_dropTarget, 0, XCB_NONE, 0, 0 });
            return;
        }
        reply(source, "XdndFinished", { m_dropTarget, 1, x11::atom("XdndActionCopy"), 0, 0 });
        emit filesDropped(files);
    }

    // The local files of a text/uri-list: one address a line, lines starting with # are comments.
    static QList<QUrl> localFiles(const QByteArray& list)
    {
        QList<QUrl> out;
        for (const QByteArray& line : list.split('\n')) {
            const QByteArray address = line.trimmed();
            if (address.isEmpty() || address.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
            if (url.isValid() && url.isLocalFile())
                out << url;
        }
        return out;
    }

    void reply(xcb_window_t source, const char* type, const std::array<uint32_t, 5>& data)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = source;
        message.type = x11::atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_c, 0, source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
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
    uint8_t m_xfixesEvent = 0;
    xcb_atom_t m_xdndSelection = XCB_NONE;
    xcb_window_t m_dropTarget = XCB_NONE;
    bool m_dropTargetShown = false;
    QRectF m_dropArea;
    // The drag over the drop area offers files (since its XdndEnter), and those read of it so far.
    bool m_enteredWithFiles = false;
    QList<QUrl> m_offered;
    // A request for the files is under way.
    bool m_asking = false;
    // The source of a drop whose files are on their way, else none.
    xcb_window_t m_dropSource = XCB_NONE;
    QTimer m_dropDataWait;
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
