/*
 * Supplies the small widgets that a card's rows are made of: hand-painted icon buttons, links, and
 * lines of titles and figures. LinkButton and MoreButton build on SymbolTextButton, which measures
 * and draws its icon and text itself. A click on a link ends in the UrlOpener handed in, and the
 * rows of figures are filled through set(), which can be called again with new values.
 */
#include "ai_usage/UsageRows.h"

#include "ai_usage/AIUsageLogic.h"
#include "ai_usage/UsageText.h"
#include "app/UiFont.h"
#include "platform/Icons.h"
#include "widgets/ElidingLabel.h"
#include "widgets/FigureLabel.h"
#include "widgets/InfoStyle.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

using InfoStyle::textWhite;

namespace {
// sizeHint() and paintEvent() both use these sizes and have to agree, or the text is cut off at
// the right.
constexpr int kGlyph = 10;
constexpr int kGap = 4;
} // namespace

UrlOpener browserOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

SymbolTextButton::SymbolTextButton(const QString& symbol, const QString& text, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setText(text);
    setFont(UiFont::font(11, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // The button stays at the size of sizeHint(), however much room the row has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The icon is drawn by hand; its size tells readers of the button how much room it takes.
    setIconSize(QSize(kGlyph, kGlyph));
    setIcon(platform::Icons::icon(symbol, color));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

void SymbolTextButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    // The icon property serves readers of the button, while paintEvent() draws from m_symbol, so
    // both have to change together.
    setIcon(platform::Icons::icon(symbol, m_color));
    update();
}

QSize SymbolTextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Rounded up with a little to spare: a text 30.4 wide gives 10 + 4 + 30.4 = 44.4, then 45,
    // then 46.
    return { int(std::ceil(kGlyph + kGap + fm.horizontalAdvance(text()))) + 1, int(std::ceil(fm.height())) + 2 };
}

void SymbolTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = m_color;
    // Disabled and pressed look alike: an alpha of 0.7 is drawn at 0.49.
    if (!isEnabled() || isDown())
        c.setAlphaF(c.alphaF() * 0.7f);
    platform::Icons::paint(p, QRectF(0, (height() - kGlyph) / 2.0, kGlyph, kGlyph), m_symbol, c);
    p.setPen(c);
    p.setFont(font());
    p.drawText(QRectF(kGlyph + kGap, 0, width() - kGlyph - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

LinkButton::LinkButton(const QString& title, const QString& address, UrlOpener opener, QWidget* parent)
    : SymbolTextButton(QStringLiteral("arrow.up.right"), title, InfoStyle::white(0.7), parent)
    , m_address(address)
{
    setToolTip(address);
    // The lambda keeps its own opener, so the button doesn't depend on the caller's copy staying
    // alive.
    connect(this, &QAbstractButton::clicked, this, [this, opener = std::move(opener)] {
        // Strict parsing makes a malformed address invalid instead of repairing it. A scheme and a
        // host are required as well, so a relative path or a mailto address opens nothing.
        const QUrl url(m_address, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            opener(url);
    });
}

QWidget* linkRow(const QList<AIProviderDisplay::Link>& links, const UrlOpener& opener, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const AIProviderDisplay::Link& link : links)
        layout->addWidget(new LinkButton(link.title, link.address, opener, row));
    // Takes up the spare width, which keeps the links together at the left.
    layout->addStretch(1);
    return row;
}

MoreButton::MoreButton(int count, QWidget* parent)
    : SymbolTextButton(QStringLiteral("chevron.down"), QString(), textWhite(0.6), parent)
    , m_count(count)
{
    // Connected in the constructor and so ahead of outside connections: Qt calls slots in the
    // order they were connected, and a later listener on the same thread already finds the flag
    // flipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        sync();
    });
    sync();
}

void MoreButton::sync()
{
    // With a count of 3 the button reads "3 more" with the arrow down, and "Show less" with the
    // arrow up once expanded.
    setText(m_expanded ? QStringLiteral("Show less") : QString::number(m_count) + QStringLiteral(" more"));
    setSymbol(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // The two texts differ in width, so the layout has to ask sizeHint() again.
    updateGeometry();
}

ValueLine::ValueLine(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_title = InfoStyle::label(QString(), 11, QFont::DemiBold, Qt::white, this);
    top->addWidget(m_title);
    // Pushes the title to the left edge and the value to the right.
    top->addStretch(1);
    m_value = new FigureLabel(this);
    m_value->setFont(UiFont::font(12, QFont::DemiBold));
    InfoStyle::setColor(m_value, Qt::white);
    top->addWidget(m_value);
    column->addLayout(top);
    m_detail = new ElidingLabel(this);
    m_detail->setFont(UiFont::font(10));
    InfoStyle::setColor(m_detail, textWhite(0.45));
    column->addWidget(m_detail);
}

void ValueLine::set(const QString& title, const QString& value, const QString& detail)
{
    m_title->setText(title);
    m_value->setText(value);
    // The new figure may be wider than the last, so the layout is told to measure it again.
    m_value->updateGeometry();
    // Handed over whole, so detail() can return the entire text even where the row is too narrow
    // to show it.
    m_detail->setFullText(detail);
}

QString ValueLine::title() const
{
    return m_title->text();
}

QString ValueLine::value() const
{
    return m_value->text();
}

QString ValueLine::detail() const
{
    return m_detail->fullText();
}

DayRow::DayRow(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = InfoStyle::label(title, 11, QFont::DemiBold, Qt::white, this);
    column->addWidget(m_title);
    m_figures = new FigureLabel(this);
    m_figures->setFont(UiFont::font(11));
    InfoStyle::setColor(m_figures, textWhite(0.5));
    column->addWidget(m_figures);
}

void DayRow::set(double cost, qint64 tokens)
{
    // Both amounts go into one string, with the approximation sign at its end, so figures()
    // returns them together as shown.
    m_figures->setText(AIUsageLogic::money(cost) + QStringLiteral(" · ") + UsageText::tokens(tokens)
        + QStringLiteral(" tokens ≈"));
    m_figures->updateGeometry();
}

QString DayRow::title() const
{
    return m_title->text();
}

QString DayRow::figures() const
{
    return m_figures->text();
}
