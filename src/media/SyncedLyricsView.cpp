/*
 * Shows each lyric line as its own widget in a scroll area and moves the highlight as playback
 * advances. setLines rebuilds the rows and layoutRows stacks them by hand. While the view is
 * visible, a timer calls tick, which asks the position callback for the time, turns it into a line
 * index and, when that index changes, fades the old and new rows and scrolls. m_rows runs parallel
 * to m_lines, so one index addresses both.
 */
#include "media/SyncedLyricsView.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

constexpr int kTopSpace = 40;
constexpr int kBottomSpace = 90;
constexpr int kSpacing = 14;

QFont lineFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// One line: its text (or a note for a timed gap), bright when current.
class LyricRow : public QAbstractButton {
public:
    LyricRow(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
        , m_text(text.isEmpty() ? QStringLiteral("\u266A") : text)
        , m_fade(new QVariantAnimation(this))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFont(lineFont(font()));
        m_fade->setDuration(250);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_opacity = v.toDouble();
            update();
        });
    }

    // Measures with the same font and wrap flag that paintEvent draws with, so the text fits its
    // row. The huge box height keeps long lines from being limited, and a width of 0 is measured
    // as 1.
    int heightFor(int width) const
    {
        return QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, m_text).height();
    }

    void setCurrent(bool current)
    {
        const double target = current ? 1.0 : 0.36;
        m_fade->stop();
        // Starting from the opacity reached so far lets a fade that is interrupted half way turn
        // round without a jump.
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(target);
        m_fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor c(255, 255, 255);
        c.setAlphaF(float(m_opacity));
        painter.setPen(c);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
    double m_opacity = 0.36;
    QVariantAnimation* m_fade;
};

SyncedLyricsView::SyncedLyricsView(std::function<double()> position, QWidget* parent)
    : QScrollArea(parent)
    , m_position(std::move(position))
    , m_scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setWidget(new QWidget);
    widget()->setAutoFillBackground(false);
    widget()->setAttribute(Qt::WA_TranslucentBackground);
    // The gradient runs from 0 to 1 over the viewport's height: at 300 pixels high, the first 60
    // and the last 60 fade.
    QLinearGradient fade(0, 0, 0, 1);
    fade.setCoordinateMode(QGradient::ObjectBoundingMode);
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(0.2, Qt::black);
    fade.setColorAt(0.8, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    auto* mask = new QGraphicsOpacityEffect(this);
    mask->setOpacity(1.0);
    mask->setOpacityMask(fade);
    viewport()->setGraphicsEffect(mask);
    m_scroll->setDuration(400);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &SyncedLyricsView::tick);
}

void SyncedLyricsView::setLines(const QList<LyricLine>& lines)
{
    // An unchanged list keeps its rows, highlight and scroll position.
    if (lines == m_lines)
        return;
    m_lines = lines;
    qDeleteAll(m_rows);
    m_rows.clear();
    // The old index belongs to the deleted rows; clearing it makes the tick below light the new
    // current row even when its number is the same.
    m_current.reset();
    for (const LyricLine& line : m_lines) {
        auto* row = new LyricRow(line.text, widget());
        const double time = line.time;
        connect(row, &QAbstractButton::clicked, this, [this, time] { emit lineTapped(time); });
        row->show();
        m_rows.append(row);
    }
    // Rows need their geometry before a scroll target can be worked out. The last call replaces
    // the animated scroll that tick may have started with a jump.
    layoutRows();
    tick();
    scrollToCurrent(false);
}

QWidget* SyncedLyricsView::row(qsizetype i) const
{
    return i >= 0 && i < m_rows.size() ? m_rows[i] : nullptr;
}

void SyncedLyricsView::layoutRows()
{
    const int width = viewport()->width();
    // Two rows 18 high start at 54 and 86; the content then ends at 104 + 14 + 90 = 208.
    int y = kTopSpace;
    for (LyricRow* row : m_rows) {
        y += kSpacing;
        const int h = row->heightFor(width);
        row->setGeometry(0, y, width, h);
        y += h;
    }
    y += kSpacing + kBottomSpace;
    widget()->resize(width, y);
}

void SyncedLyricsView::tick()
{
    const auto now = LyricsLogic::currentIndex(m_lines, m_position ? m_position() : 0.0);
    if (now == m_current)
        return;
    if (m_current && *m_current < m_rows.size())
        m_rows[*m_current]->setCurrent(false);
    m_current = now;
    if (m_current) {
        m_rows[*m_current]->setCurrent(true);
        scrollToCurrent(true);
    }
}

void SyncedLyricsView::scrollToCurrent(bool animated)
{
    if (!m_current || *m_current >= m_rows.size())
        return;
    const QRect row = m_rows[*m_current]->geometry();
    // Centres the row: a middle at 500 in a viewport 300 high gives 350. Rows near either end stop
    // at the scroll limits.
    const int target = std::clamp(row.center().y() - viewport()->height() / 2, 0, verticalScrollBar()->maximum());
    m_scroll->stop();
    if (!animated) {
        verticalScrollBar()->setValue(target);
        return;
    }
    m_scroll->setStartValue(verticalScrollBar()->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void SyncedLyricsView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width changes where lines wrap, so each row is measured again.
    layoutRows();
}

void SyncedLyricsView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_timer.start();
    // Playback may have moved on while the view was hidden, so it catches up at once and jumps
    // instead of gliding.
    tick();
    scrollToCurrent(false);
}

void SyncedLyricsView::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_timer.stop();
}
