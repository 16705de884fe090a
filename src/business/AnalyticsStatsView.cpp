#include "business/AnalyticsStatsView.h"

#include "app/SegmentedControl.h"
#include "app/UiFont.h"
#include "business/AnalyticsCaption.h"
#include "business/AnalyticsTexts.h"
#include "business/BreakdownList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The green "live" dot.
class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(48, 209, 88));
        p.drawEllipse(rect());
    }
};

} // namespace

AnalyticsStatsView::AnalyticsStatsView(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->addWidget(new LiveDot(this), 0, Qt::AlignVCenter);
    m_live = analyticsCaption(12, 1.0, this);
    top->addWidget(m_live, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_range = new SegmentedControl({ QStringLiteral("7d"), QStringLiteral("30d") }, this);
    m_range->setFixedWidth(90);
    top->addWidget(m_range, 0, Qt::AlignVCenter);
    m_disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    m_disconnect->setFont(UiFont::font(12));
    m_disconnect->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_disconnect, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* totals = new QHBoxLayout;
    for (const char* name : { "Visitors", "Pageviews", "Bounce", "Avg time" }) {
        auto* stat = new QVBoxLayout;
        stat->setSpacing(2);
        QLabel* value = analyticsCaption(20, 1.0, this);
        value->setFont(UiFont::font(20, QFont::Bold));
        QLabel* caption = analyticsCaption(11, 0.6, this, QString::fromLatin1(name));
        stat->addWidget(value);
        stat->addWidget(caption);
        totals->addLayout(stat, 1);
        m_totals << value;
    }
    column->addLayout(totals);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(16);
    m_pages = new BreakdownList(QStringLiteral("Top pages"), this);
    m_referrers = new BreakdownList(QStringLiteral("Referrers"), this);
    lists->addWidget(m_pages, 1, Qt::AlignTop);
    lists->addWidget(m_referrers, 1, Qt::AlignTop);
    column->addLayout(lists);

    m_error = analyticsCaption(12, analyticsRed(), this);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_range, &SegmentedControl::activated, this, [this](int index) {
        emit rangeChosen(index == 1 ? 30 : 7);
    });
    connect(m_disconnect, &QPushButton::clicked, this, &AnalyticsStatsView::disconnectClicked);
}

void AnalyticsStatsView::setFigures(const AnalyticsFigures& f)
{
    m_live->setText(AnalyticsTexts::live(f.liveVisitors));
    m_range->setCurrentIndex(f.days == 30 ? 1 : f.days == 7 ? 0 : -1);
    const QStringList values {
        QString::number(f.visitors),
        QString::number(f.pageviews),
        AnalyticsTexts::bounce(f.bounceRate),
        AnalyticsTexts::averageTime(f.avgSeconds),
    };
    for (int i = 0; i < m_totals.size(); ++i)
        m_totals[i]->setText(values[i]);
    m_pages->setItems(f.pages);
    m_referrers->setItems(f.referrers);
    m_error->setText(f.error.value_or(QString()));
    m_error->setVisible(f.error.has_value());
}

QStringList AnalyticsStatsView::totals() const
{
    QStringList out;
    for (const QLabel* l : m_totals)
        out << l->text();
    return out;
}
