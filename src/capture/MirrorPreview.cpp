#include "capture/MirrorPreview.h"

#include "app/UiFont.h"
#include "capture/MirrorService.h"

#include <QPainter>
#include <QPainterPath>

MirrorPreview::MirrorPreview(MirrorService& service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    setFixedHeight(150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin.setInterval(50);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    connect(&m_service, &MirrorService::changed, this, &MirrorPreview::refresh);
    connect(&m_service, &MirrorService::frameChanged, this, [this] {
        if (m_service.running())
            update();
    });
}

QString MirrorPreview::message() const
{
    return m_service.failed() ? QStringLiteral("No camera found.") : QString();
}

void MirrorPreview::refresh()
{
    // The spinner turns only while it shows, so a hidden tab costs nothing.
    const bool waiting = isVisible() && !m_service.failed() && !m_service.running();
    if (waiting && !m_spin.isActive())
        m_spin.start();
    else if (!waiting)
        m_spin.stop();
    update();
}

void MirrorPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void MirrorPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_spin.stop();
}

void MirrorPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(box, Qt::black);
    const QImage frame = m_service.frame();
    if (m_service.running() && !frame.isNull()) {
        p.save();
        p.setClipPath(box);
        // Aspect fill, then flipped left to right about the box's middle.
        const QSizeF filled = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.translate(width(), 0);
        p.scale(-1, 1);
        p.drawImage(QRectF((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height()),
            frame);
        p.restore();
    } else if (m_service.failed()) {
        p.setFont(UiFont::font(12));
        p.setPen(QColor(255, 255, 255, 153));
        p.drawText(rect(), Qt::AlignCenter, message());
    } else {
        const QRectF ring(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16);
        p.setPen(QPen(QColor(255, 255, 255, 170), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, -m_angle * 16, 270 * 16);
    }
}
