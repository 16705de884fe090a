#include "productivity/TodoRow.h"

#include "app/PaintHelpers.h"
#include "media/AudioSymbolButton.h"
#include "productivity/PanelText.h"
#include "productivity/TodosStore.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace {

using PaintHelpers::white;

const QColor kGreen(52, 199, 89);
const QColor kYellow(255, 204, 0);

constexpr int kSpacing = 8;
constexpr int kTick = 16;
constexpr int kStar = 14;
constexpr int kDelete = 14;
// The least room between the title and the star.
constexpr int kGap = 4;

// The title's width in a row this wide.
int titleWidth(int rowWidth)
{
    return std::max(0, rowWidth - 2 * TodoRow::kMargin - kTick - kSpacing - kGap - kSpacing - kStar - kSpacing - kDelete);
}

// The title's height: one line when it fits, else what word wrapping makes of it, two lines at most.
int titleHeight(const QString& title, int width, const QFontMetrics& metrics)
{
    if (metrics.horizontalAdvance(title) <= width)
        return metrics.height();
    const int wrapped = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, title).height();
    return std::min(wrapped, 2 * metrics.lineSpacing());
}

} // namespace

TodoRow::TodoRow(TodosStore& store, QWidget* parent)
    : QWidget(parent)
{
    m_tick = new AudioSymbolButton(QStringLiteral("circle"), 14, QSize(kTick, kTick), this);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_star = new AudioSymbolButton(QStringLiteral("star"), 11, QSize(kStar, kStar), this);
    m_delete = new AudioSymbolButton(QStringLiteral("xmark"), 9, QSize(kDelete, kDelete), this);
    m_delete->setGlyphColor(white(0.35));
    m_delete->setAccessibleName(QStringLiteral("Delete"));

    // The row's item at the time of the click: rows are handed other items as the list changes.
    connect(m_tick, &QAbstractButton::clicked, this, [this, &store] { store.toggleDone(m_item.id); });
    connect(m_star, &QAbstractButton::clicked, this, [this, &store] { store.toggleStar(m_item.id); });
    connect(m_delete, &QAbstractButton::clicked, this, [this, &store] { store.remove(m_item.id); });
}

QFont TodoRow::titleFont(const QFont& base, bool done)
{
    QFont f = PaintHelpers::pixelFont(base, 11);
    f.setStrikeOut(done);
    return f;
}

int TodoRow::heightFor(const QString& title, int width, const QFont& titleFont)
{
    return 2 * kMargin + std::max(kTick, titleHeight(title, titleWidth(width), QFontMetrics(titleFont)));
}

void TodoRow::setItem(const TodoItem& item)
{
    const bool first = m_item.id.isNull();
    if (!first && item == m_item)
        return;
    if (first || item.done != m_item.done) {
        m_tick->setSymbol(item.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        m_tick->setGlyphColor(item.done ? kGreen : white(0.7));
        m_tick->setAccessibleName(item.done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
        m_title->setFont(titleFont(font(), item.done));
        PanelText::setColor(m_title, item.done ? white(0.4) : QColor(Qt::white));
    }
    if (first || item.starred != m_item.starred) {
        m_star->setSymbol(item.starred ? QStringLiteral("star.fill") : QStringLiteral("star"));
        m_star->setGlyphColor(item.starred ? kYellow : white(0.35));
        m_star->setAccessibleName(item.starred ? QStringLiteral("Remove star") : QStringLiteral("Star"));
    }
    m_title->setText(item.title);
    m_item = item;
}

void TodoRow::resizeEvent(QResizeEvent*)
{
    const int w = width();
    int x = kMargin;
    m_tick->setGeometry(x, kMargin, kTick, kTick);
    x += kTick + kSpacing;
    const int titleW = titleWidth(w);
    m_title->setGeometry(x, kMargin, titleW, std::max(0, height() - 2 * kMargin));
    // The small buttons stand level with the tick, on the title's first line.
    const int y = kMargin + (kTick - kStar) / 2;
    int right = w - kMargin - kDelete;
    m_delete->setGeometry(right, y, kDelete, kDelete);
    right -= kSpacing + kStar;
    m_star->setGeometry(right, y, kStar, kStar);
}
