#include "business/AnalyticsStatsView.h"

#include "app/OutdatedMark.h"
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

void setAlpha(QLabel* label, double alpha)
{
    QPalette palette = label->palette();
    QColor ink = palette.color(QPalette::WindowText);
    ink.setAlphaF(float(alpha));
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
}

} // namespace

AnalyticsStatsView::AnalyticsStatsView(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    m_dot = new LiveDot(this);
    m_dot->setObjectName(QStringLiteral("liveDot"));
    top->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_live = analyticsCaption(12, 1.0, this);
    m_live->setObjectName(QStringLiteral("liveCount"));
    top->addWidget(m_live, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_range = new SegmentedControl({ QStringLiteral("7d"), QStringLiteral("30d") }, this);
    m_range->setObjectName(QStringLiteral("rangePicker"));
    m_range->setFixedWidth(90);
    top->addWidget(m_range, 0, Qt::AlignVCenter);
    auto* disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    disconnect->setObjectName(QStringLiteral("disconnectButton"));
    disconnect->setFont(UiFont::font(12));
    disconnect->setCursor(Qt::PointingHandCursor);
    top->addWidget(disconnect, 0, Qt::AlignVCenter);
    column->addLayout(top);

    // Right under the live count, where it is seen with the figures it concerns.
    m_error = analyticsCaption(12, analyticsRed(), this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_totalsBox = new QWidget(this);
    m_totalsBox->setObjectName(QStringLiteral("totals"));
    auto* totals = new QHBoxLayout(m_totalsBox);
    totals->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> stats[] = {
        { "visitors", "Visitors" }, { "pageviews", "Pageviews" }, { "bounce", "Bounce" }, { "avgTime", "Avg time" },
    };
    for (const auto& [name, title] : stats) {
        auto* stat = new QVBoxLayout;
        stat->setSpacing(2);
        QLabel* value = analyticsCaption(20, 1.0, m_totalsBox);
        value->setObjectName(QString::fromLatin1(name));
        value->setFont(UiFont::font(20, QFont::Bold));
        QLabel* caption = analyticsCaption(11, 0.6, m_totalsBox, QString::fromLatin1(title));
        stat->addWidget(value);
        stat->addWidget(caption);
        totals->addLayout(stat, 1);
        m_totals << value;
    }
    column->addWidget(m_totalsBox);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(16);
    m_pages = new BreakdownList(QStringLiteral("Top pages"), this);
    m_pages->setObjectName(QStringLiteral("topPages"));
    m_referrers = new BreakdownList(QStringLiteral("Referrers"), this);
    m_referrers->setObjectName(QStringLiteral("referrers"));
    lists->addWidget(m_pages, 1, Qt::AlignTop);
    lists->addWidget(m_referrers, 1, Qt::AlignTop);
    column->addLayout(lists);

    connect(m_range, &SegmentedControl::activated, this, [this](int index) {
        emit rangeChosen(index == 1 ? 30 : 7);
    });
    connect(disconnect, &QPushButton::clicked, this, &AnalyticsStatsView::disconnectClicked);
}

void AnalyticsStatsView::setFigures(const AnalyticsFigures& f)
{
    const bool live = f.liveVisitors && !f.liveOutdated;
    m_dot->setVisible(live);
    m_live->setText(AnalyticsTexts::live(f.liveVisitors, f.liveOutdated));
    setAlpha(m_live, live ? 1.0 : 0.6);
    m_range->setCurrentIndex(f.days == 30 ? 1 : f.days == 7 ? 0 : -1);

    const QStringList values {
        AnalyticsTexts::count(f.visitors),
        AnalyticsTexts::count(f.pageviews),
        AnalyticsTexts::bounce(f.bounceRate),
        AnalyticsTexts::averageTime(f.avgSeconds),
    };
    // Figures of an earlier read stand dimmed while the latest one failed.
    const bool kept = f.outdated
        && (f.visitors || f.pageviews || f.bounceRate || f.avgSeconds || !f.pages.isEmpty() || !f.referrers.isEmpty());
    for (int i = 0; i < m_totals.size(); ++i)
        m_totals[i]->setText(values[i]);
    OutdatedMark::apply(m_totalsBox, kept);
    m_pages->setItems(f.pages);
    OutdatedMark::apply(m_pages, kept);
    m_referrers->setItems(f.referrers);
    OutdatedMark::apply(m_referrers, kept);

    const QString error = f.error && kept ? OutdatedMark::note(*f.error) : f.error.value_or(QString());
    m_error->setText(error);
    m_error->setVisible(f.error.has_value());
}
