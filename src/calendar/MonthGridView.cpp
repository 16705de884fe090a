/*
 * Draws one month as rows of day numbers and reports which day was clicked. setMonth is the only
 * way in: it stores the rows, weekday letters, busy days, today and selection, fits the height to
 * the row count and asks for a repaint. cellRect places a cell for both painting and hit testing,
 * so a click lands on the day seen there. The view never changes the month or selection itself; it
 * emits a signal and shows the result at the next setMonth call.
 */
#include "calendar/MonthGridView.h"

#include "app/PaintHelpers.h"
#include "calendar/CalendarStyle.h"
#include "media/AudioSymbolButton.h"
#include "platform/DateFormat.h"

#include <QMouseEvent>
#include <QPainter>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

constexpr double kHeaderHeight = 22;
constexpr double kRowSpacing = 4;
constexpr double kWeekdayHeight = 12;
constexpr double kCellHeight = 24;
constexpr double kCircle = 24;
constexpr double kDot = 3.5;

} // namespace

MonthGridView::MonthGridView(QWidget* parent)
    : QWidget(parent)
    , m_previous(new AudioSymbolButton(QStringLiteral("chevron.left"), 12, { 22, 22 }, this))
    , m_next(new AudioSymbolButton(QStringLiteral("chevron.right"), 12, { 22, 22 }, this))
    , m_title(CalendarStyle::label(QString(), 12, QFont::DemiBold, 0.75, this))
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    m_previous->setGlyphColor(white(0.7));
    m_next->setGlyphColor(white(0.7));
    m_previous->setAccessibleName(QStringLiteral("Previous month"));
    m_next->setAccessibleName(QStringLiteral("Next month"));
    m_previous->move(0, 0);
    m_next->move(kWidth - 22, 0);
    m_title->setAlignment(Qt::AlignCenter);
    // Starts 4 pixels right of the previous button and ends at 26 + 210 = 236, 4 pixels short of
    // the next button at 240.
    m_title->setGeometry(26, 0, kWidth - 52, int(kHeaderHeight));
    connect(m_previous, &QAbstractButton::clicked, this, &MonthGridView::previousMonth);
    connect(m_next, &QAbstractButton::clicked, this, &MonthGridView::nextMonth);
}

void MonthGridView::setMonth(const QDateTime& anchor, const QDateTime& selected, const QSet<QDateTime>& busy,
    const QDateTime& now, const platform::Calendar& calendar)
{
    m_calendar = calendar;
    m_rows = MonthLogic::grid(anchor, calendar);
    m_weekdays = MonthLogic::weekdaySymbols(calendar);
    m_busy = busy;
    // Today and the selection are kept as dates in the calendar's zone, so their time of day plays
    // no part when cells are compared.
    m_today = calendar.dateOf(now);
    m_selected = calendar.dateOf(selected);
    // The month title follows the user's own locale and zone, unlike the fixed en_GB texts.
    m_title->setText(platform::DateFormat::format(anchor, QStringLiteral("LLLL yyyy")));
    // The height follows the new m_rows, so this has to come after the grid is built.
    setFixedHeight(sizeHint().height());
    update();
}

double MonthGridView::gridTop() const
{
    return kHeaderHeight + kRowSpacing + kWeekdayHeight + kRowSpacing;
}

QSize MonthGridView::sizeHint() const
{
    const qsizetype rows = m_rows.size();
    // The first row starts at 22 + 4 + 12 + 4 = 42, so six weeks give 42 + 6 * 24 + 5 * 4 = 206.
    // The max keeps an empty grid from subtracting a gap.
    return { kWidth, int(gridTop() + rows * kCellHeight + std::max<qsizetype>(0, rows - 1) * kRowSpacing) };
}

QRectF MonthGridView::cellRect(int row, int column) const
{
    const double w = kWidth / 7.0;
    return { column * w, gridTop() + row * (kCellHeight + kRowSpacing), w, kCellHeight };
}

void MonthGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = kWidth / 7.0;
    p.setFont(pixelFont(font(), 9, QFont::DemiBold));
    p.setPen(white(0.4));
    for (int i = 0; i < m_weekdays.size(); ++i)
        p.drawText(QRectF(i * w, kHeaderHeight + kRowSpacing, w, kWeekdayHeight), Qt::AlignCenter, m_weekdays[i]);

    QFont dayFont = pixelFont(font(), 11);
    QFont todayFont = dayFont;
    todayFont.setWeight(QFont::Bold);
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < m_rows[r].size(); ++c) {
            const MonthCell& cell = m_rows[r][c];
            const QRectF rect = cellRect(r, c);
            const QDate day = m_calendar.dateOf(cell.date);
            const bool today = day == m_today;
            const QRectF circle(rect.center().x() - kCircle / 2, rect.center().y() - kCircle / 2, kCircle, kCircle);
            p.setPen(Qt::NoPen);
            // Today's red wins when today is also the selected day.
            if (today) {
                p.setBrush(CalendarStyle::red());
                p.drawEllipse(circle);
            } else if (day == m_selected) {
                p.setBrush(white(0.22));
                p.drawEllipse(circle);
            }
            const QFontMetricsF fm(today ? todayFont : dayFont);
            // Number and dot are centred as one block, and the dot's height counts on days without
            // one too, so a number does not move when its day becomes busy.
            const double block = fm.height() + kDot;
            const double top = rect.center().y() - block / 2;
            p.setFont(today ? todayFont : dayFont);
            p.setPen(today || cell.inMonth ? QColor(Qt::white) : white(0.3));
            p.drawText(QRectF(rect.left(), top, rect.width(), fm.height()), Qt::AlignCenter, QString::number(day.day()));
            // Matched by exact moment: the set has to hold the same startOfDay values that
            // MonthLogic::grid puts in its cells, as busyDays does.
            if (m_busy.contains(cell.date)) {
                p.setPen(Qt::NoPen);
                p.setBrush(CalendarStyle::red());
                p.drawEllipse(QRectF(rect.center().x() - kDot / 2, top + fm.height(), kDot, kDot));
            }
        }
    }
}

// Days of neighbouring months can be picked too. A release in the 4 pixel gap between rows hits no
// cell and emits nothing.
void MonthGridView::mouseReleaseEvent(QMouseEvent* event)
{
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows[r].size(); ++c)
            if (cellRect(r, c).contains(event->position())) {
                emit daySelected(m_rows[r][c].date);
                return;
            }
}
