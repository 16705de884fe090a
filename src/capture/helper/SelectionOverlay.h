#pragma once

#include "ScreenGrab.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

// A still of the desktop over all of it, holding the pointer and keyboard: a drag picks a
// rectangle, or in window mode a click picks the window under the pointer. Escape cancels.
class SelectionOverlay : public QWidget {
    Q_OBJECT
public:
    SelectionOverlay(ScreenGrab::Shot shot, bool pickWindow, QList<ScreenGrab::Window> windows);

    // Shows the overlay and takes the pointer and keyboard.
    void start();

signals:
    void chosen(const QRect& area);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect current() const;

    ScreenGrab::Shot m_shot;
    bool m_pickWindow;
    QList<ScreenGrab::Window> m_windows;
    std::optional<QPoint> m_origin;
    QPoint m_pointer;
};
