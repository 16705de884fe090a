/*
 * Shows one reminder as a row whose height depends on its width. linesFor wraps the title, and
 * both heightForWidth and paintEvent work from it, so the measured height fits the lines drawn.
 * The circle is a child button whose click passes the row's own copy of the reminder on through
 * completeRequested; the row itself stays unchanged.
 */
#include "calendar/ReminderRow.h"

#include "app/PaintHelpers.h"
#include "calendar/CalendarStyle.h"
#include "media/AudioSymbolButton.h"

#include <QPainter>
#include <QTextLayout>

using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

constexpr int kCircleFrame = 18;
constexpr double kGap = 10;
constexpr int kMaxLines = 2;

} // namespace

ReminderRow::ReminderRow(const ReminderItem& item, bool overdue, const std::optional<QString>& dueText, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_overdue(overdue)
    , m_due(dueText)
    , m_circle(new AudioSymbolButton(QStringLiteral("circle"), 15, { kCircleFrame, kCircleFrame }, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_circle->setGlyphColor(overdue ? CalendarStyle::red() : white(0.75));
    m_circle->setAccessibleName(QStringLiteral("Complete ") + item.title);
    m_circle->move(0, 0);
    connect(m_circle, &QAbstractButton::clicked, this, [this] { emit completeRequested(m_item); });
}

double ReminderRow::textLeft() const
{
    return kCircleFrame + kGap;
}

QStringList ReminderRow::linesFor(double width) const
{
    const QFont font = pixelFont(this->font(), 12);
    QTextLayout layout(m_item.title, font);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A row narrower than the 28 pixels left of the text would give a negative width, so the
        // line gets at least 1.
        line.setLineWidth(std::max(1.0, width));
        if (lines.size() == kMaxLines - 1) {
            // The last allowed line takes the rest of the title, cut to fit.
            const QString rest = m_item.title.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_item.title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line is returned, so an empty title still takes up the height of a line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QStringList ReminderRow::titleLines() const
{
    return linesFor(width() - textLeft());
}

int ReminderRow::heightForWidth(int width) const
{
    // The font sizes 12 and 10, and the 1 pixel gap below, must match paintEvent, or the row is
    // measured for other text than it draws.
    const QFontMetricsF title(pixelFont(font(), 12));
    const QFontMetricsF due(pixelFont(font(), 10));
    double h = linesFor(width - textLeft()).size() * title.lineSpacing();
    if (m_due)
        h += 1 + due.height();
    // A single title line may be lower than the circle, which needs its 18 pixels.
    return int(std::ceil(std::max<double>(h, kCircleFrame)));
}

QSize ReminderRow::sizeHint() const
{
    return { 240, heightForWidth(width() > 0 ? width() : 240) };
}

void ReminderRow::resizeEvent(QResizeEvent*)
{
    // The wanted height changes with the width, so the layout has to ask for it again.
    updateGeometry();
}

void ReminderRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont titleFont = pixelFont(font(), 12);
    const QFontMetricsF tm(titleFont);
    const double left = textLeft();
    const double w = width() - left;
    double y = 0;
    p.setFont(titleFont);
    p.setPen(Qt::white);
    for (const QString& line : titleLines()) {
        p.drawText(QRectF(left, y, w, tm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += tm.lineSpacing();
    }
    if (m_due) {
        const QFont dueFont = pixelFont(font(), 10);
        p.setFont(dueFont);
        // The colour hangs on the exact word ReminderLogic::dueText returns, not on m_overdue, so
        // the two texts must change together.
        p.setPen(*m_due == QStringLiteral("Overdue") ? CalendarStyle::red(0.9) : white(0.45));
        p.drawText(QRectF(left, y + 1, w, QFontMetricsF(dueFont).height()), Qt::AlignLeft | Qt::AlignVCenter, *m_due);
    }
}
