#include "platform/linux/ClipboardReader.h"

#include <QDeadlineTimer>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace platform {

namespace {

struct FreeReply {
    void operator()(void* p) const { free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeReply>;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Far more than any property holds: the whole value in one request.
constexpr uint32_t kAll = 0x1fffffff;
// More formats than any program offers for one copy.
constexpr int kMaxTargets = 256;

} // namespace

ClipboardReader::~ClipboardReader()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool ClipboardReader::connect()
{
    if (m_connection)
        return !xcb_connection_has_error(m_connection);
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_window = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    m_clipboard = intern(m_connection, "CLIPBOARD");
    m_targets = intern(m_connection, "TARGETS");
    m_incr = intern(m_connection, "INCR");
    m_property = intern(m_connection, "ORVINTA_CLIPBOARD_TEXT");
    return !xcb_connection_has_error(m_connection);
}

xcb_generic_event_t* ClipboardReader::waitFor(uint8_t type, qint64 deadline)
{
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == type && type == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == m_window)
                return event;
            if (kind == type && type == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change->window == m_window && change->atom == m_property && change->state == XCB_PROPERTY_NEW_VALUE)
                    return event;
            }
            free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return nullptr;
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0)
            return nullptr;
        pollfd input { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        if (::poll(&input, 1, int(left)) < 0 && errno != EINTR)
            return nullptr;
    }
}

xcb_get_property_reply_t* ClipboardReader::take(uint32_t longs)
{
    return xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs), nullptr);
}

xcb_atom_t ClipboardReader::atom(const QByteArray& name)
{
    return intern(m_connection, name.constData());
}

QByteArray ClipboardReader::atomName(xcb_atom_t atom)
{
    const Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
    if (!reply)
        return {};
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

xcb_generic_event_t* ClipboardReader::convert(xcb_atom_t target, qint64 deadline)
{
    // A late answer to an earlier request that gave up must not pass for this one's.
    xcb_delete_property(m_connection, m_window, m_property);
    while (xcb_generic_event_t* stale = xcb_poll_for_event(m_connection))
        free(stale);
    xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    return waitFor(XCB_SELECTION_NOTIFY, deadline);
}

std::optional<QList<QByteArray>> ClipboardReader::targets(qint64 deadline)
{
    if (!connect())
        return std::nullopt;
    const Owned<xcb_generic_event_t> notified(convert(m_targets, deadline));
    if (!notified)
        return std::nullopt;
    QList<QByteArray> names;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_NONE)
        return names;
    const Owned<xcb_get_property_reply_t> value(take(kAll));
    xcb_flush(m_connection);
    if (!value)
        return std::nullopt;
    if (value->type != XCB_ATOM_ATOM || value->format != 32)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(value.get()));
    const int count = xcb_get_property_value_length(value.get()) / 4;
    // Each name is one round trip to the server, which always answers; an owner may offer many.
    for (int i = 0; i < count && i < kMaxTargets; ++i) {
        if (atoms[i] == XCB_NONE)
            continue;
        QByteArray name = atomName(atoms[i]);
        if (!name.isEmpty() && !names.contains(name))
            names << std::move(name);
    }
    return names;
}

ClipboardReader::Answer ClipboardReader::read(const QByteArray& target, qint64 maxBytes, qint64 deadline)
{
    if (!connect())
        return {};
    const xcb_atom_t wanted = atom(target);
    if (wanted == XCB_NONE)
        return {};
    const Owned<xcb_generic_event_t> notified(convert(wanted, deadline));
    if (!notified)
        return {};
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_NONE)
        return { Status::NotOffered, {} };

    // Its type and size, before any of its bytes cross.
    const Owned<xcb_get_property_reply_t> head(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head)
        return {};
    if (head->type == m_incr)
        return readInParts(maxBytes, deadline);
    // Bytes only: a format given as a list of numbers is no text, picture or list of files.
    if (head->format != 8) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        return { Status::NotOffered, {} };
    }
    if (qint64(head->bytes_after) > maxBytes) {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        return { Status::TooLong, {} };
    }
    const Owned<xcb_get_property_reply_t> value(take(kAll));
    xcb_flush(m_connection);
    if (!value)
        return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(value.get()));
    return { Status::Read, QByteArray(bytes, xcb_get_property_value_length(value.get())) };
}

// The owner sends a long value in parts: each part is taken (which asks for the next) until an
// empty one ends it. Past the limit the parts are only let go, so the owner still finishes; all
// of them within the one deadline.
ClipboardReader::Answer ClipboardReader::readInParts(qint64 maxBytes, qint64 deadline)
{
    const Owned<xcb_get_property_reply_t> announced(take(1));
    if (!announced)
        return {};
    const qint64 atLeast
        = xcb_get_property_value_length(announced.get()) >= 4 ? *static_cast<const uint32_t*>(xcb_get_property_value(announced.get())) : 0;
    xcb_flush(m_connection);
    bool tooLong = atLeast > maxBytes;
    QByteArray collected;
    for (;;) {
        const Owned<xcb_generic_event_t> part(waitFor(XCB_PROPERTY_NOTIFY, deadline));
        if (!part)
            return {};
        if (tooLong) {
            // Only its size crosses: deleting it asks for the next.
            const Owned<xcb_get_property_reply_t> size(xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
            xcb_delete_property(m_connection, m_window, m_property);
            xcb_flush(m_connection);
            if (!size)
                return {};
            if (size->bytes_after == 0)
                break;
            continue;
        }
        const Owned<xcb_get_property_reply_t> piece(take(kAll));
        xcb_flush(m_connection);
        if (!piece)
            return {};
        const int length = xcb_get_property_value_length(piece.get());
        if (length == 0)
            break;
        if (collected.size() + length > maxBytes) {
            tooLong = true;
            collected.clear();
            continue;
        }
        collected.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
    }
    if (tooLong)
        return { Status::TooLong, {} };
    return { Status::Read, collected };
}

} // namespace platform
