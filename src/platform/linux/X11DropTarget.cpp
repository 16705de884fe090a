#include "platform/linux/X11DropTarget.h"

#include "platform/linux/X11Connection.h"

#include <algorithm>
#include <utility>
#include <xcb/xfixes.h>

namespace platform::x11 {

namespace {

constexpr uint32_t kXdndVersion = 5;
// How long a drop waits for its source to hand over the files.
constexpr int kDropDataWaitMs = 3000;
// The most of a file list read from a drop's source, in 32-bit units.
constexpr uint32_t kDropDataMaxWords = 1 << 18;

} // namespace

DropTarget::DropTarget(xcb_connection_t* c, xcb_window_t root)
    : m_c(c)
{
    m_dropDataWait.setSingleShot(true);
    m_dropDataWait.setInterval(kDropDataWaitMs);
    connect(&m_dropDataWait, &QTimer::timeout, this, &DropTarget::finishDrop);

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
    if (!version)
        return;
    m_xfixesEvent = ext->first_event;
    m_xdndSelection = atom("XdndSelection");
    m_window = xcb_generate_id(m_c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(m_c, 0, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
        XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &kXdndVersion);
    xcb_xfixes_select_selection_input(m_c, root, m_xdndSelection,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(m_c);
}

DropTarget::~DropTarget()
{
    if (m_window != XCB_NONE && connection())
        xcb_destroy_window(m_c, m_window);
}

void DropTarget::setArea(const QRect& pixels)
{
    m_area = pixels;
    if (m_window == XCB_NONE)
        return;
    updateWindow();
    const uint32_t geometry[] = { uint32_t(pixels.x()), uint32_t(pixels.y()), uint32_t(qMax(1, pixels.width())),
        uint32_t(qMax(1, pixels.height())) };
    xcb_configure_window(m_c, m_window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
    xcb_flush(m_c);
}

void DropTarget::setDragging(bool dragging)
{
    m_dragging = dragging;
    updateWindow();
}

bool DropTarget::handle(const xcb_generic_event_t* event)
{
    if (m_window == XCB_NONE)
        return false;
    const uint8_t kind = event->response_type & ~0x80;
    if (kind == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        auto* sn = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (sn->selection == m_xdndSelection)
            emit ownerChanged(sn->owner != XCB_NONE);
        return false;
    }
    if (kind == XCB_CLIENT_MESSAGE) {
        auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (cm->window != m_window)
            return false;
        xdndMessage(*cm);
        return true;
    }
    if (kind == XCB_SELECTION_NOTIFY) {
        auto* sn = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (sn->requestor != m_window)
            return false;
        dropDataArrived(*sn);
        return true;
    }
    return false;
}

// Shown above everything while a drag is under way, gone otherwise.
void DropTarget::updateWindow()
{
    const bool wanted = m_dragging && !m_area.isEmpty();
    if (m_window == XCB_NONE || wanted == m_shown)
        return;
    m_shown = wanted;
    if (wanted) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_map_window(m_c, m_window);
    } else {
        xcb_unmap_window(m_c, m_window);
    }
    xcb_flush(m_c);
}

void DropTarget::xdndMessage(const xcb_client_message_event_t& cm)
{
    const uint32_t* data = cm.data.data32;
    const xcb_window_t source = data[0];
    if (cm.type == atom("XdndEnter")) {
        std::vector<uint32_t> types;
        if (data[1] & 1) {
            Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, source, atom("XdndTypeList"), XCB_ATOM_ATOM, 0, 1024), nullptr));
            types = cardinals(list.get());
        } else {
            types.assign(data + 2, data + 5);
        }
        m_enteredWithFiles = containsUriList(types);
        m_offered.clear();
        emit entered(m_enteredWithFiles);
    } else if (cm.type == atom("XdndPosition")) {
        // The source waits for an answer to each position before it moves on.
        if (m_enteredWithFiles)
            reply(source, "XdndStatus", { m_window, 1, 0, 0, atom("XdndActionCopy") });
        else
            reply(source, "XdndStatus", { m_window, 0, 0, 0, XCB_NONE });
        // The files are read as the drag comes in: a source may hold them only while it drags.
        if (m_enteredWithFiles && m_offered.isEmpty() && !m_asking)
            askForFiles(data[3]);
    } else if (cm.type == atom("XdndLeave")) {
        m_enteredWithFiles = false;
        m_offered.clear();
    } else if (cm.type == atom("XdndDrop")) {
        if (!std::exchange(m_enteredWithFiles, false) || m_dropSource != XCB_NONE) {
            reply(source, "XdndFinished", { m_window, 0, XCB_NONE, 0, 0 });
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
void DropTarget::askForFiles(xcb_timestamp_t time)
{
    m_asking = true;
    xcb_convert_selection(m_c, m_window, m_xdndSelection, atom("text/uri-list"), atom("ORVINTA_DROP"), time);
    xcb_flush(m_c);
}

void DropTarget::dropDataArrived(const xcb_selection_notify_event_t& sn)
{
    m_asking = false;
    if (sn.property != XCB_NONE) {
        Reply<xcb_get_property_reply_t> data(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, sn.property, XCB_GET_PROPERTY_TYPE_ANY, 0, kDropDataMaxWords),
            nullptr));
        // A list handed over in pieces (INCR) or cut short by the bound is not taken.
        if (data && data->format == 8 && data->bytes_after == 0 && data->type != atom("INCR"))
            m_offered = localFiles(QByteArray(static_cast<const char*>(xcb_get_property_value(data.get())),
                xcb_get_property_value_length(data.get())));
    }
    if (m_dropSource != XCB_NONE)
        finishDrop();
}

// Tells the source of the drop whether it was taken, and hands the files on.
void DropTarget::finishDrop()
{
    m_dropDataWait.stop();
    const xcb_window_t source = std::exchange(m_dropSource, XCB_NONE);
    const QList<QUrl> files = std::exchange(m_offered, {});
    if (source == XCB_NONE)
        return;
    if (files.isEmpty()) {
        reply(source, "XdndFinished", { m_window, 0, XCB_NONE, 0, 0 });
        return;
    }
    reply(source, "XdndFinished", { m_window, 1, atom("XdndActionCopy"), 0, 0 });
    emit filesDropped(files);
}

// The local files of a text/uri-list: one address a line, lines starting with # are comments.
QList<QUrl> DropTarget::localFiles(const QByteArray& list)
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

void DropTarget::reply(xcb_window_t source, const char* type, const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source;
    message.type = atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(m_c, 0, source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_c);
}

bool DropTarget::containsUriList(const std::vector<uint32_t>& atoms)
{
    const xcb_atom_t uriList = atom("text/uri-list");
    return std::find(atoms.begin(), atoms.end(), uriList) != atoms.end();
}

} // namespace platform::x11
