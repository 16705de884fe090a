#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <array>
#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace platform::x11 {

// Where drags from other programs meet the overlay. It watches the XDND selection, whose owner
// every drag sets as it starts; while a drag is under way an input-only window over the drop
// area takes part in XDND, so the source tells it the drag's types when the pointer enters it (in
// XdndEnter itself, or in XdndTypeList on the source's window when there are more than three).
// Files let go of over it are asked of the source as a text/uri-list and handed on; the source
// hears that they were copied. Anything else is refused.
class DropTarget : public QObject {
    Q_OBJECT
public:
    // Nothing takes part in drags when the server lacks XFixes.
    DropTarget(xcb_connection_t* c, xcb_window_t root);
    ~DropTarget() override;

    // In window-system pixels.
    void setArea(const QRect& pixels);
    // The window is shown above everything while a drag is under way and the area is set.
    void setDragging(bool dragging);
    // Reads an event of the server; true when it was for the drop target alone.
    bool handle(const xcb_generic_event_t* event);

signals:
    // The XDND selection got an owner (a drag may have started) or lost it.
    void ownerChanged(bool owned);
    // A drag entered the drop area and said what it carries.
    void entered(bool offersFiles);
    // Local files let go of over the drop area.
    void filesDropped(const QList<QUrl>& files);

private:
    void updateWindow();
    void xdndMessage(const xcb_client_message_event_t& cm);
    void askForFiles(xcb_timestamp_t time);
    void dropDataArrived(const xcb_selection_notify_event_t& sn);
    void finishDrop();
    void reply(xcb_window_t source, const char* type, const std::array<uint32_t, 5>& data);
    static QList<QUrl> localFiles(const QByteArray& list);
    static bool containsUriList(const std::vector<uint32_t>& atoms);

    xcb_connection_t* m_c = nullptr;
    uint8_t m_xfixesEvent = 0;
    xcb_atom_t m_xdndSelection = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    bool m_shown = false;
    bool m_dragging = false;
    QRect m_area;
    // The drag over the drop area offers files (since its XdndEnter), and those read of it so far.
    bool m_enteredWithFiles = false;
    QList<QUrl> m_offered;
    // A request for the files is under way.
    bool m_asking = false;
    // The source of a drop whose files are on their way, else none.
    xcb_window_t m_dropSource = XCB_NONE;
    QTimer m_dropDataWait;
};

} // namespace platform::x11
