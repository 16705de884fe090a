#pragma once

#include <QByteArray>
#include <xcb/xcb.h>

namespace platform {

// Reads the text on the X clipboard (the CLIPBOARD selection as UTF8_STRING) on a connection of
// its own, so that its size is known before any of it is kept or converted: a text over the limit
// is left on the server, or, when its owner sends it in parts, counted and let go part by part.
// Blocks until the owner answers or the time-out passes, as any clipboard read does. One thread.
class ClipboardTextReader {
public:
    enum class Status {
        Read,
        TooLong,
        // The owner offers no UTF-8 text (there is none, or only in older encodings).
        NotOffered,
        // No display, or the owner did not answer in time or broke off.
        Failed,
    };
    struct Answer {
        Status status = Status::Failed;
        QByteArray utf8;
    };

    ClipboardTextReader() = default;
    ~ClipboardTextReader();
    ClipboardTextReader(const ClipboardTextReader&) = delete;
    ClipboardTextReader& operator=(const ClipboardTextReader&) = delete;

    Answer read(qint64 maxBytes, int timeoutMs);

private:
    bool connect();
    // The next event about our window of that type; null when none came in time.
    xcb_generic_event_t* waitFor(uint8_t type, qint64 deadline);
    // The property's value, deleting it (which asks the owner for the next part of a long one).
    xcb_get_property_reply_t* take(uint32_t longs);
    Answer readInParts(qint64 maxBytes, qint64 deadline, int timeoutMs);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
};

} // namespace platform
