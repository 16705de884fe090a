#include "business/AnalyticsPanel.h"

#include "business/AnalyticsSource.h"
#include "business/AnalyticsStatsView.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QVBoxLayout* page(QStackedWidget* pages, const QString& name, int spacing)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    pages->addWidget(page);
    return column;
}

} // namespace

AnalyticsPanel::AnalyticsPanel(AnalyticsSource& source, int spacing, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
    , m_pages(new QStackedWidget(this))
    , m_form(page(m_pages, QStringLiteral("form"), spacing))
    , m_dashboard(page(m_pages, QStringLiteral("dashboard"), spacing))
    , m_stats(new AnalyticsStatsView(m_dashboard->parentWidget()))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);
    m_dashboard->addWidget(m_stats);

    connect(m_stats, &AnalyticsStatsView::rangeChosen, this, [this](int days) {
        m_source.setDays(days);
        m_source.refresh();
    });
    connect(m_stats, &AnalyticsStatsView::disconnectClicked, &m_source, &AnalyticsSource::clearKey);
    connect(&m_source, &AnalyticsSource::changed, this, &AnalyticsPanel::render);
}

void AnalyticsPanel::showDashboard(bool shown)
{
    if (shown)
        m_stats->setFigures(m_source.figures());
    m_pages->setCurrentIndex(shown ? 1 : 0);
}

bool AnalyticsPanel::showsDashboard() const
{
    return m_pages->currentIndex() == 1;
}

void AnalyticsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_source.start();
}
