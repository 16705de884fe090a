#include "SelectionOverlay.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

SelectionOverlay::SelectionOverlay(ScreenGrab::Shot shot, bool pickWindow, QList<ScreenGrab::Window> windows)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , m_shot(std::move(shot))
    , m_pickWindow(pickWindow)
    , m_windows(std::move(windows))
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setGeometry(m_shot.geometry);
    setWindowTitle(QStringLiteral("Orvinta capture"));
}

void SelectionOverlay::start()
{
    show();
    raise();
    activateWindow();
    // The grabs only take once the window is on screen; try until they do.
    auto* retry = new QTimer(this);
    retry->setInterval(20);
    connect(retry, &QTimer::timeout, this, [this, retry] {
        if (!isVisible())
            return;
        grabMouse(Qt::CrossCursor);
        grabKeyboard();
        if (QWidget::mouseGrabber() == this && QWidget::keyboardGrabber() == this)
            retry->stop();
    });
    retry->start();
}

QRect SelectionOverlay::current() const
{
    if (m_pickWindow)
        return ScreenGrab::topmostAt(m_windows, m_pointer);
    if (!m_origin)
        return {};
    // From where the drag began to where the pointer is: a drag of 200 points is 200 wide.
    return QRect(qMin(m_origin->x(), m_pointer.x()), qMin(m_origin->y(), m_pointer.y()),
        qAbs(m_pointer.x() - m_origin->x()), qAbs(m_pointer.y() - m_origin->y()));
}

void SelectionOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    p.drawImage(all, m_shot.image);
    p.fillRect(all, QColor(0, 0, 0, 90));
    const QRect area = current().translated(-m_shot.geometry.topLeft());
    if (!area.isEmpty()) {
        p.drawImage(area, ScreenGrab::crop(m_shot, current()));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void SelectionOverlay::mousePressEvent(QMouseEvent* event)
{
    m_pointer = event->globalPosition().toPoint();
    if (!m_pickWindow)
        m_origin = m_pointer;
    update();
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->globalPosition().toPoint();
    update();
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    m_pointer = event->globalPosition().toPoint();
    const QRect area = current();
    m_origin.reset();
    update();
    // A click without a drag picks nothing; the overlay stays for another try.
    if (!area.isEmpty() && (m_pickWindow || (area.width() > 0 && area.height() > 0)))
        emit chosen(area);
}

void SelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        emit cancelled();
}
