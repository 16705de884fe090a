#include "ai_usage/UsageTrendView.h"

#include "ai_usage/AIUsageLogic.h"
#include "app/UiFont.h"
#include "platform/Clock.h"
#include "widgets/FigureLabel.h"
#include "widgets/InfoStyle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using InfoStyle::white;

namespace {
constexpr double kChartHeight = 18;
constexpr double kGap = 2;
} // namespace

class UsageTrendView::Bars : public QWidget {
public:
    explicit Bars(UsageTrendView* chart)
        : QWidget(chart)
        , m_chart(chart)
    {
        setFixedHeight(int(kChartHeight));
        setMouseTracking(true);
    }

    QList<QRectF> rects() const
    {
        const QList<qint64>& v = m_chart->m_values;
        QList<QRectF> out;
        if (v.isEmpty())
            return out;
        const double scale = AIUsageLogic::trendScale(v);
        const double w = (width() - kGap * double(v.size() - 1)) / double(v.size());
        for (int i = 0; i < v.size(); ++i) {
            const double h = AIUsageLogic::trendBarHeight(v[i], scale);
            out << QRectF(i * (w + kGap), kChartHeight - h, w, h);
        }
        return out;
    }

    std::optional<int> indexAt(const QPointF& pos) const
    {
        const QList<QRectF> bars = rects();
        for (int i = 0; i < bars.size(); ++i)
            if (pos.x() >= bars[i].left() && pos.x() < bars[i].right())
                return i;
        return std::nullopt;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QList<QRectF> bars = rects();
        for (int i = 0; i < bars.size(); ++i) {
            p.setBrush(m_chart->m_hovered == i ? white(0.95) : white(0.4));
            p.drawRoundedRect(bars[i], 1, 1);
        }
    }

private:
    UsageTrendView* m_chart;
};

UsageTrendView::UsageTrendView(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(InfoStyle::label(QStringLiteral("Usage Trend"), 11, QFont::DemiBold, Qt::white, this));
    m_bars = new Bars(this);
    m_bars->installEventFilter(this);
    column->addWidget(m_bars);
    m_caption = new FigureLabel(this);
    m_caption->setFont(UiFont::font(10));
    InfoStyle::setColor(m_caption, InfoStyle::textWhite(0.45));
    // Keeps its line while empty, so the card does not jump as the pointer crosses the bars.
    m_caption->setFixedHeight(m_caption->fontMetrics().height());
    column->addWidget(m_caption);
    sync();
}

void UsageTrendView::setValues(const QList<qint64>& values)
{
    m_values = AIUsageLogic::trendValues(values);
    if (m_hovered && *m_hovered >= m_values.size())
        m_hovered.reset();
    sync();
}

void UsageTrendView::setHovered(std::optional<int> index)
{
    m_hovered = index;
    sync();
}

QList<QRectF> UsageTrendView::barRects() const
{
    return m_bars->rects();
}

QString UsageTrendView::caption() const
{
    return m_caption->text();
}

bool UsageTrendView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bars) {
        if (event->type() == QEvent::MouseMove) {
            const auto index = m_bars->indexAt(static_cast<QMouseEvent*>(event)->position());
            if (index != m_hovered)
                setHovered(index);
        } else if (event->type() == QEvent::Leave && m_hovered) {
            setHovered(std::nullopt);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UsageTrendView::sync()
{
    const auto caption = AIUsageLogic::trendCaption(m_values, AIUsageLogic::trendShownIndex(m_values, m_hovered),
        platform::Clock::currentTime().toLocalTime().date());
    m_caption->setText(caption.value_or(QString()));
    m_caption->updateGeometry();
    m_bars->update();
}
