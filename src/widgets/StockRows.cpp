#include "widgets/StockRows.h"

#include "app/OutdatedMark.h"
#include "app/UiFont.h"
#include "platform/Icons.h"
#include "widgets/InfoStyle.h"
#include "widgets/Sparkline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWatchRowHeight = 46;
constexpr int kResultRowHeight = 32;

// White text on a rounded fill of the row colour.
class ChangePill : public QLabel {
public:
    ChangePill(const QString& text, const QColor& fill, QWidget* parent)
        : QLabel(text, parent)
        , m_fill(fill)
    {
        setFont(UiFont::font(10, QFont::DemiBold));
        InfoStyle::setColor(this, Qt::white);
        setContentsMargins(7, 2, 7, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 5, 5);
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

QColor WatchRow::rowColor(const std::optional<StockQuote>& quote)
{
    // Deep enough that white text on the change pill stays readable.
    static const QColor green(48, 176, 80);
    static const QColor red(235, 64, 52);
    if (quote && quote->price - quote->previousClose < 0)
        return red;
    return green;
}

WatchRow::WatchRow(const QString& ticker, const std::optional<StockQuote>& quote, bool failed, bool unknown,
    QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kWatchRowHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);

    auto* names = new QWidget(this);
    names->setFixedWidth(118);
    auto* namesColumn = new QVBoxLayout(names);
    namesColumn->setContentsMargins(0, 0, 0, 0);
    namesColumn->setSpacing(1);
    namesColumn->addStretch(1);
    auto* tickerLabel = InfoStyle::label(ticker, 13, QFont::DemiBold, Qt::white, names);
    tickerLabel->setObjectName("ticker");
    namesColumn->addWidget(tickerLabel);
    // A quote kept over a failed refresh is the last one read, not the current price.
    const bool outdated = quote && failed;
    QString detail;
    if (failed)
        detail = unknown ? QStringLiteral("Not found")
            : outdated   ? QStringLiteral("Outdated quote")
                         : QStringLiteral("Couldn't load quote");
    else if (quote)
        detail = quote->exchange.isEmpty() ? quote->name : quote->name + QStringLiteral(" · ") + quote->exchange;
    else
        detail = QStringLiteral("Loading…");
    auto* detailLabel = InfoStyle::label(QString(), 9, QFont::Normal, InfoStyle::textWhite(0.45), names);
    detailLabel->setObjectName("detail");
    detailLabel->setText(detailLabel->fontMetrics().elidedText(detail, Qt::ElideRight, 118));
    detailLabel->setToolTip(outdated ? OutdatedMark::note(QStringLiteral("Couldn't load quote")) : detail);
    namesColumn->addWidget(detailLabel);
    namesColumn->addStretch(1);
    row->addWidget(names);

    if (quote) {
        const QColor colour = rowColor(quote);
        auto* line = new Sparkline(this);
        line->setObjectName("sparkline");
        line->setFixedHeight(22);
        line->setValues(quote->series);
        line->setColor(withAlpha(colour, 0.75));
        OutdatedMark::apply(line, outdated);
        row->addWidget(line, 1);

        auto* figures = new QWidget(this);
        figures->setFixedWidth(76);
        auto* figuresColumn = new QVBoxLayout(figures);
        figuresColumn->setContentsMargins(0, 0, 0, 0);
        figuresColumn->setSpacing(3);
        figuresColumn->addStretch(1);
        const QString priceText = StockLogic::priceText(*quote);
        auto* price = InfoStyle::label(priceText, 12, QFont::DemiBold, Qt::white, figures);
        price->setObjectName("price");
        // Shrinks to 70% before it would be cut.
        QFont f = price->font();
        const int fitted = std::max(int(12 * 0.7), std::min(12, int(12 * 76 / std::max(1.0, UiFont::tabularWidth(f, priceText)))));
        price->setFont(UiFont::font(fitted, QFont::DemiBold));
        figuresColumn->addWidget(price, 0, Qt::AlignRight);
        auto* change = new ChangePill(StockLogic::changeText(*quote), withAlpha(colour, 0.55), figures);
        change->setObjectName("change");
        figuresColumn->addWidget(change, 0, Qt::AlignRight);
        figuresColumn->addStretch(1);
        OutdatedMark::apply(figures, outdated);
        row->addWidget(figures);
    } else {
        row->addSpacing(4);
        row->addStretch(1);
    }

    auto* remove = new QToolButton(this);
    remove->setObjectName("remove");
    remove->setAutoRaise(true);
    remove->setIcon(platform::Icons::icon(QStringLiteral("xmark"), InfoStyle::white(0.35)));
    remove->setIconSize(QSize(9, 9));
    remove->setAccessibleName(QStringLiteral("Remove ") + ticker);
    remove->setToolTip(QStringLiteral("Remove ") + ticker);
    remove->setCursor(Qt::PointingHandCursor);
    connect(remove, &QToolButton::clicked, this, [this, ticker] { emit removeRequested(ticker); });
    row->addWidget(remove);
}

ResultRow::ResultRow(const StockLogic::Match& match, bool listed, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(match.symbol)
{
    setFixedHeight(kResultRowHeight);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(match.symbol + QStringLiteral(" ") + match.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    auto* symbol = InfoStyle::label(match.symbol, 12, QFont::DemiBold, Qt::white, this);
    symbol->setObjectName("symbol");
    symbol->setFixedWidth(84);
    row->addWidget(symbol);
    auto* name = InfoStyle::label(match.name, 11, QFont::Normal, InfoStyle::textWhite(0.7), this);
    name->setObjectName("name");
    name->setMinimumWidth(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    row->addSpacing(6);
    auto* exchange = InfoStyle::label(match.exchange, 10, QFont::Normal, InfoStyle::textWhite(0.45), this);
    exchange->setObjectName("exchange");
    row->addWidget(exchange);
    auto* mark = InfoStyle::glyph(listed ? QStringLiteral("checkmark") : QStringLiteral("plus"), 10, InfoStyle::white(0.5), this);
    mark->setObjectName(listed ? "checkmark" : "plus");
    row->addWidget(mark);
}

void ResultRow::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !isDown())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(InfoStyle::white(isDown() ? 0.08 : 0.05));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}
