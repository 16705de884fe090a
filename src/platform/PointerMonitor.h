#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QUrl>
#include <memory>

namespace platform {

// The system-wide pointer: where it is, whether the left button is held, and whether a file is
// being dragged. It watches pointer motion and buttons only, never the keyboard.
class PointerMonitor : public QObject {
    Q_OBJECT
public:
    // Global y-up points (see ScreenInfo), read afresh.
    virtual QPointF location() const = 0;
    virtual bool leftButtonDown() const = 0;
    // A drag is in progress whose source offers files.
    virtual bool fileDragOffered() const = 0;

    // Where a drag from another program meets the overlay (the notch): while a drag is under way
    // the area takes part in it, so the drag's source says what it carries. It takes files let go
    // of there (filesDropped) and refuses anything else. Moves into the area are reported once the
    // source has said what it carries.
    virtual void setDropArea(const QRectF& area) = 0;

    static std::shared_ptr<PointerMonitor> createDefault();

signals:
    // The pointer moved; dragging is true while the left button is held.
    void moved(bool dragging);
    void leftPressed();
    // Local files let go of over the drop area.
    void filesDropped(const QList<QUrl>& files);
};

} // namespace platform
