#include "settings/FeatureMarquee.h"

#include "app/PaintHelpers.h"
#include "platform/Clock.h"
#include "platform/DistantPast.h"
#include "platform/Icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {

constexpr double kPointsPerSecond = 14;

} // namespace

FeatureMarquee::FeatureMarquee(double rowHeight, QList<Feature> features, QWidget* parent)
    : QWidget(parent)
    , m_rowHeight(rowHeight)
    , m_features(std::move(features))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tick.setInterval(1000 / 30);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double FeatureMarquee::offset(const QDateTime& now, double rowHeight, int rows)
{
    const double cycle = rowHeight * rows;
    if (cycle <= 0)
        return 0;
    const double seconds = double(platform::referenceDate().msecsTo(now)) / 1000.0;
    const double offset = std::fmod(seconds * kPointsPerSecond, cycle);
    return offset < 0 ? offset + cycle : offset;
}

void FeatureMarquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_tick.start();
}

void FeatureMarquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

void FeatureMarquee::paintEvent(QPaintEvent*)
{
    if (m_features.isEmpty())
        return;
    // Drawn into a layer first so the fade can take alpha away from the rows only.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = PaintHelpers::white(0.62);
        const QFont font = PaintHelpers::pixelFont(this->font(), 13, QFont::Medium);
        p.setFont(font);
        p.setPen(ink);
        const int count = int(m_features.size());
        const double shift = offset(platform::Clock::currentTime(), m_rowHeight, count);
        const double left = 6;
        for (int i = 0; i < 2 * count; ++i) {
            const double top = i * m_rowHeight - shift;
            if (top + m_rowHeight < 0 || top > height())
                continue;
            const Feature& feature = m_features[i % count];
            platform::Icons::paint(p, QRectF(left + 3.5, top + (m_rowHeight - 13) / 2, 13, 13), feature.first, ink);
            p.drawText(QRectF(left + 20 + 12, top, width() - left - 32, m_rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                feature.second);
        }
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(0.2, Qt::black);
        fade.setColorAt(0.8, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(rect()), fade);
    }
    QPainter(this).drawImage(0, 0, layer);
}
