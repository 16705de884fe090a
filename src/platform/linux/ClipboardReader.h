#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <xcb/xcb.h>

namespace platform {

// Reads the X clipboard (the CLIPBOARD selection) on a connection of its own, so that it can run
// on any one thread and never waits on Qt's event loop. A format's size is known before any of it
// is kept: a value over the limit is left on the server, or, when its owner sends it in parts,
// counted and let go part by part. Every request waits for the owner until the deadline it is
// given (a QDeadlineTimer deadline in milliseconds), and no longer. One thread at a time.
class ClipboardReader {
public:
    enum class Status {
        Read,
        TooLong,
        // The owner offers no such format.
        NotOffered,
        // No display, or the owner did not answer in time or broke off.
        Failed,
    };
    struct Answer {
        Status status = Status::Failed;
        QByteArray bytes;
    };

    ClipboardReader() = default;
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    // The names of the formats on offer; none when the owner did not answer.
    std::optional<QList<QByteArray>> targets(qint64 deadline);
    Answer read(const QByteArray& target, qint64 maxBytes, qint64 deadline);

private:
    bool connect();
    xcb_atom_t atom(const QByteArray& name);
    QByteArray atomName(xcb_atom_t atom);
    // Asks the owner for target; the notice, or null when none came in time.
    xcb_generic_event_t* convert(xcb_atom_t target, qint64 deadline);
    // The next event about our window of that type; null when none came in time.
    xcb_generic_event_t* waitFor(uint8_t type, qint64 deadline);
    // The property's value, deleting it (which asks the owner for the next part of a long one).
    xcb_get_property_reply_t* take(uint32_t longs);
    Answer readInParts(qint64 maxBytes, qint64 deadline);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
};

} // namespace platform
