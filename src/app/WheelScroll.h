#pragma once

#include <QObject>
#include <QPointF>

class QAbstractScrollArea;
class QWidget;

// Makes a horizontal scroll area follow the vertical mouse wheel: turning the wheel over the row
// moves it sideways. Mainly horizontal gestures, rows that fit, and wheels over a vertically
// scrollable area inside the row are left alone.
void wheelScrollsHorizontally(QAbstractScrollArea* area);

// The event filter behind wheelScrollsHorizontally(), installed on the area's viewport.
class WheelBridge : public QObject {
    Q_OBJECT
public:
    explicit WheelBridge(QAbstractScrollArea* area);

    // Whether a wheel turn of (dx, dy) at pos (in the viewport) scrolled the row, or would have
    // but the row is at its end. Precise deltas are in points; line deltas are wheel lines.
    bool scroll(double dx, double dy, bool precise, const QPointF& pos);

    // Whether a scroll area inside root, under the global point, is taller than its visible area
    // by more than 1 point.
    static bool hasVerticalScroller(const QWidget* root, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* m_area;
};
