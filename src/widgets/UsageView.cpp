/*
 * Builds a fixed set of widgets once and afterwards only rewrites their texts and visibility.
 * Construction, a new service revision, a change of the picker and each show event end in
 * refresh(), which pulls its data anew from the service and keeps no copy. The picker affects the
 * application list and the name in the caption; the total and the chart don't depend on it.
 */
#include "widgets/UsageView.h"

#include "app/PaintHelpers.h"
#include "app/UiFont.h"
#include "platform/Clock.h"
#include "widgets/ElidingLabel.h"
#include "widgets/ScreenTimeService.h"
#include "widgets/StatsMath.h"
#include "widgets/WeekChart.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionPx = 12;

// Serves both label classes, as it needs only a parent constructor and the font and palette every
// widget has.
template <class Label>
Label* label(QWidget* parent, int px, QFont::Weight weight, double alpha)
{
    auto* l = new Label(parent);
    l->setFont(UiFont::font(px, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, PaintHelpers::white(alpha));
    l->setPalette(p);
    return l;
}

QPushButton* segment(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(UiFont::font(kCaptionPx, QFont::Medium));
    return b;
}

} // namespace

QString UsageView::fmt(double seconds)
{
    // Started minutes are cut off, not rounded: 3599 s gives "59m", 3600 s "1h 0m" and 43500 s,
    // 725 minutes, "12h 5m".
    const qint64 s = StatsMath::wholeSeconds(seconds);
    const qint64 m = s / 60;
    if (s < 3600)
        return QStringLiteral("%1m").arg(m);
    return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
}

UsageView::UsageView(ScreenTimeService& service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    auto* figures = new QVBoxLayout();
    figures->setSpacing(2);
    m_total = label<QLabel>(this, 30, QFont::Bold, 1);
    m_caption = label<ElidingLabel>(this, kCaptionPx, QFont::Normal, 0.55);
    figures->addWidget(m_total);
    figures->addWidget(m_caption);
    header->addLayout(figures, 1);
    header->addSpacing(8);

    auto* picker = new QWidget(this);
    picker->setFixedWidth(130);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    m_todayButton = segment(QStringLiteral("Today"), picker);
    m_weekButton = segment(QStringLiteral("7 days"), picker);
    segments->addWidget(m_todayButton);
    segments->addWidget(m_weekButton);
    // The group is exclusive by default, so checking one button unchecks the other.
    auto* group = new QButtonGroup(this);
    group->addButton(m_todayButton, 0);
    group->addButton(m_weekButton, 1);
    m_todayButton->setChecked(true);
    // idClicked answers clicks alone, so the setChecked() calls in setShowWeek() don't lead back
    // here.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setShowWeek(id == 1); });
    header->addWidget(picker, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* body = new QHBoxLayout();
    body->setSpacing(14);
    m_chart = new WeekChart(this);
    body->addWidget(m_chart, 0, Qt::AlignTop);
    auto* list = new QVBoxLayout();
    list->setSpacing(5);
    // All rows are made up front and must exist before the first refresh(), which hides or shows
    // them but never adds one.
    for (int i = 0; i < kTopCount; ++i) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* name = label<ElidingLabel>(row, kCaptionPx, QFont::Normal, 1);
        auto* time = label<QLabel>(row, kCaptionPx, QFont::Normal, 0.6);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(name, 1);
        line->addWidget(time);
        list->addWidget(row);
        m_rows.append({ row, name, time });
    }
    m_empty = label<QLabel>(this, kCaptionPx, QFont::Normal, 0.5);
    m_empty->setText(QStringLiteral("Collecting… check back in a minute."));
    m_empty->setWordWrap(true);
    list->addWidget(m_empty);
    list->addStretch(1);
    body->addLayout(list, 1);
    column->addLayout(body);

    connect(&m_service, &ScreenTimeService::revisionChanged, this, &UsageView::refresh);
    refresh();
}

void UsageView::setShowWeek(bool week)
{
    (week ? m_weekButton : m_todayButton)->setChecked(true);
    // The button is set before this return, so the picker agrees with the state even when nothing
    // changes.
    if (week == m_showWeek)
        return;
    m_showWeek = week;
    refresh();
}

QList<QPair<QString, QString>> UsageView::rows() const
{
    QList<QPair<QString, QString>> out;
    // isHidden() reads the row's own flag, so the rows are reported even while the view itself is
    // off screen, where isVisible() would give none.
    for (const Row& r : m_rows)
        if (!r.widget->isHidden())
            out.append({ r.name->fullText(), r.time->text() });
    return out;
}

void UsageView::showEvent(QShowEvent* event)
{
    // The day may have turned while the view was hidden.
    refresh();
    QWidget::showEvent(event);
}

void UsageView::refresh()
{
    // One reading of the clock serves the list, the total and the chart's mark for today, so they
    // agree on the day around midnight.
    const QDateTime now = platform::Clock::currentTime();
    const auto week = m_service.week();
    const auto list = m_showWeek ? m_service.weekApps() : m_service.apps(now);

    m_total->setText(fmt(m_service.total(now)));
    QString caption = QStringLiteral("Today");
    if (!list.isEmpty())
        caption += QStringLiteral(" · most used ") + list.first().first;
    m_caption->setFullText(caption);

    QList<WeekChart::Day> days;
    // Each entry carries its own time zone; now is converted to it before the dates are compared,
    // so today is judged by that entry's calendar.
    for (const auto& [date, seconds] : week)
        days.append({ date.date(), seconds, date.date() == now.toTimeZone(date.timeZone()).date() });
    m_chart->setDays(days);

    for (int i = 0; i < m_rows.size(); ++i) {
        // With three applications rows 0 to 2 are filled and the rest hidden; entries beyond the
        // last row are dropped.
        const bool shown = i < list.size();
        m_rows[i].widget->setHidden(!shown);
        if (shown) {
            m_rows[i].name->setFullText(list[i].first);
            m_rows[i].time->setText(fmt(list[i].second));
        }
    }
    m_empty->setHidden(!list.isEmpty());
}
