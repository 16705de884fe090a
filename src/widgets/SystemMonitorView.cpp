/*
 * Lays out the rows once in the constructor and afterwards changes only their contents. Showing
 * the card starts the model, whose changed signal runs refresh; refresh copies the model's figures
 * into the bars, labels and sparklines, and hiding the card stops the model. The local helpers
 * give the rows a common start of symbol and name, after which each row adds its own parts.
 * Battery has two alternative rows, and refresh decides which one is visible.
 */
#include "widgets/SystemMonitorView.h"

#include "app/PaintHelpers.h"
#include "app/UiFont.h"
#include "platform/Icons.h"
#include "widgets/FigureLabel.h"
#include "widgets/PercentBar.h"
#include "widgets/Sparkline.h"
#include "widgets/StatsMath.h"
#include "widgets/SystemStatsViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using PaintHelpers::white;

constexpr int kRadius = 16;
// Fill of the battery bar at 20 percent or below.
const QColor kRed = QColor::fromRgbF(1.0f, 0.27f, 0.23f, 0.85f);

// The label class is a template parameter so that value() can have a FigureLabel with the same
// font and colour set-up; other callers get a plain QLabel.
template <class Label = QLabel>
Label* text(QWidget* parent, int px, QFont::Weight weight, double alpha = 1)
{
    auto* l = new Label(parent);
    l->setFont(UiFont::font(px, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, white(alpha));
    l->setPalette(p);
    return l;
}

// Keeps the symbol's name in a dynamic property beside the pixmap, which is how setGlyph later
// knows what is on show. A width of 0 leaves the label at its natural width.
QLabel* glyph(QWidget* parent, const QString& symbol, int px, double alpha, int width = 0)
{
    auto* l = new QLabel(parent);
    l->setPixmap(platform::Icons::pixmap(symbol, px, white(alpha), parent->devicePixelRatioF()));
    l->setProperty("symbol", symbol);
    l->setAlignment(Qt::AlignCenter);
    if (width > 0)
        l->setFixedWidth(width);
    return l;
}

// Renders a new pixmap only when the name differs, which spares the work on most refreshes. Size
// and opacity are not compared, so a call that changes only those has no effect; callers should
// pass the values the glyph was made with.
void setGlyph(QLabel* l, const QString& symbol, int px, double alpha)
{
    if (l->property("symbol").toString() == symbol)
        return;
    l->setPixmap(platform::Icons::pixmap(symbol, px, white(alpha), l->devicePixelRatioF()));
    l->setProperty("symbol", symbol);
}

// A row's symbol (16 wide) and its label (62 wide, left-aligned).
QHBoxLayout* rowStart(QWidget* row, const QString& symbol, const QString& name)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(glyph(row, symbol, 11, 0.6, 16));
    auto* label = text(row, 11, QFont::Medium);
    label->setText(name);
    label->setFixedWidth(62);
    line->addWidget(label);
    return line;
}

// A figure: semibold, digits of one width; width 0 leaves it its natural width.
QLabel* value(QWidget* parent, int width, Qt::Alignment alignment)
{
    auto* l = text<FigureLabel>(parent, 11, QFont::DemiBold);
    if (width > 0)
        l->setFixedWidth(width);
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

// Returns the row for the caller to place and hands the bar and figure back through the two
// pointers, which must not be null. The bar takes the stretch, while the figure's fixed 92 pixels
// keep the bars of these rows equally long whatever the text.
QWidget* barRow(QWidget* parent, const QString& symbol, const QString& name, PercentBar** bar, QLabel** valueLabel)
{
    auto* row = new QWidget(parent);
    QHBoxLayout* line = rowStart(row, symbol, name);
    *bar = new PercentBar(true, row);
    line->addWidget(*bar, 1);
    *valueLabel = value(row, 92, Qt::AlignRight);
    line->addWidget(*valueLabel);
    return row;
}

// Percentage of the whole, held to 0 to 100: 4 of 16 gives 25. A whole of 0, as before the first
// successful reading, gives 0 instead of a division by zero.
double share(double part, double whole)
{
    return whole > 0 ? std::clamp(part / whole * 100, 0.0, 100.0) : 0;
}

// Fewer than two values draw nothing; the rows show a flat line until there are two.
std::vector<double> lineValues(const QList<double>& history)
{
    if (history.size() < 2)
        return { 0, 0 };
    return std::vector<double>(history.begin(), history.end());
}

} // namespace

SystemMonitorView::SystemMonitorView(std::unique_ptr<SystemStatsViewModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(11);

    column->addWidget(barRow(this, QStringLiteral("cpu"), QStringLiteral("CPU"), &m_cpuBar, &m_cpuValue));
    column->addWidget(barRow(this, QStringLiteral("memorychip"), QStringLiteral("Memory"), &m_memBar, &m_memValue));
    column->addWidget(barRow(this, QStringLiteral("internaldrive"), QStringLiteral("Disk"), &m_diskBar, &m_diskValue));

    auto* net = new QWidget(this);
    QHBoxLayout* netLine = rowStart(net, QStringLiteral("network"), QStringLiteral("Net"));
    // Adds one direction's arrow, sparkline and rate to the network row and stores the last two in
    // the given members. The fixed sizes stop the row from shifting as the rates change length.
    auto direction = [&](const QString& arrow, Sparkline** line, QLabel** rate) {
        netLine->addWidget(glyph(net, arrow, 9, 0.5));
        *line = new Sparkline(net);
        (*line)->setFixedSize(56, 16);
        (*line)->setColor(white(0.6));
        (*line)->setValues(lineValues({}));
        netLine->addWidget(*line);
        *rate = value(net, 70, Qt::AlignLeft);
        netLine->addWidget(*rate);
    };
    direction(QStringLiteral("arrow.down"), &m_downLine, &m_downValue);
    direction(QStringLiteral("arrow.up"), &m_upLine, &m_upValue);
    netLine->addStretch(1);
    column->addWidget(net);

    m_batteryRow = new QWidget(this);
    QHBoxLayout* battery = rowStart(m_batteryRow, QStringLiteral("battery.100"), QStringLiteral("Battery"));
    // Relies on rowStart adding the symbol first. If that order changed, the cast would still
    // succeed on the name label, and refresh would then put the battery picture there.
    m_batterySymbol = qobject_cast<QLabel*>(battery->itemAt(0)->widget());
    m_batteryBar = new PercentBar(false, m_batteryRow);
    battery->addWidget(m_batteryBar, 1);
    auto* group = new QWidget(m_batteryRow);
    // A fixed width for figure, bolt and health together, so the bar keeps its length when the
    // bolt or the health text comes and goes.
    group->setFixedWidth(130);
    auto* items = new QHBoxLayout(group);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    items->addStretch(1);
    m_batteryValue = value(group, 0, Qt::AlignRight);
    items->addWidget(m_batteryValue);
    m_bolt = glyph(group, QStringLiteral("bolt.fill"), 9, 1);
    items->addWidget(m_bolt);
    m_health = text(group, 10, QFont::Normal, 0.4);
    items->addWidget(m_health);
    battery->addWidget(group);
    column->addWidget(m_batteryRow);

    // Stands in for the battery row when there is no charge to report; both are in the column, and
    // refresh hides one of them.
    m_noBatteryRow = new QWidget(this);
    QHBoxLayout* none = rowStart(m_noBatteryRow, QStringLiteral("battery.100"), QStringLiteral("Battery"));
    auto* noBattery = text(m_noBatteryRow, 11, QFont::Normal, 0.5);
    noBattery->setText(QStringLiteral("No battery"));
    none->addWidget(noBattery);
    none->addStretch(1);
    column->addWidget(m_noBatteryRow);

    connect(m_model.get(), &SystemStatsViewModel::changed, this, &SystemMonitorView::refresh);
    // Shows the model's present figures at once; it must come after all rows are built, since
    // refresh uses every pointer set above.
    refresh();
}

// Defined here because the header only declares SystemStatsViewModel, and the unique_ptr needs the
// complete type to delete it.
SystemMonitorView::~SystemMonitorView() = default;

void SystemMonitorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A stopped model ticks inside start(), so refresh has already run with new figures when this
    // returns.
    m_model->start();
}

// Spontaneous events are not filtered out, so a hide sent by the window system stops the model as
// well.
void SystemMonitorView::hideEvent(QHideEvent* event)
{
    m_model->stop();
    QWidget::hideEvent(event);
}

// Paints only the rounded background; the rows are child widgets and draw themselves on top.
void SystemMonitorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(card, white(0.06));
}

void SystemMonitorView::refresh()
{
    const SystemStatsViewModel& m = *m_model;
    m_cpuBar->setPercent(m.cpu());
    // Rounded to the nearest whole number, so 12.6 reads "13%", while the bar gets the unrounded
    // value.
    m_cpuValue->setText(QString::number(std::lround(m.cpu())) + u'%');
    m_memBar->setPercent(share(m.memUsed(), m.memTotal()));
    m_memValue->setText(StatsMath::formatBytes(m.memUsed()));
    // The bar shows the used share, but the text beside it gives the free space.
    m_diskBar->setPercent(share(m.diskUsed(), m.diskTotal()));
    m_diskValue->setText(StatsMath::formatBytes(m.diskFree()) + QStringLiteral(" free"));
    m_downLine->setValues(lineValues(m.downHistory()));
    m_upLine->setValues(lineValues(m.upHistory()));
    m_downValue->setText(StatsMath::formatBytes(m.down()) + QStringLiteral("/s"));
    m_upValue->setText(StatsMath::formatBytes(m.up()) + QStringLiteral("/s"));

    const auto& battery = m.battery();
    // Both the battery and its charge must be known; the dereferences below depend on this check.
    const bool present = battery && battery->percent;
    m_batteryRow->setHidden(!present);
    m_noBatteryRow->setHidden(present);
    if (present) {
        const int p = *battery->percent;
        setGlyph(m_batterySymbol, battery->charging ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.100"), 11, 0.6);
        m_batteryBar->setPercent(p);
        // The limit is exclusive: 21 is drawn white, 20 already red.
        m_batteryBar->setFillColor(p > 20 ? white(0.55) : kRed);
        m_batteryValue->setText(QString::number(p) + u'%');
        m_bolt->setVisible(battery->charging);
        m_health->setVisible(battery->health.has_value());
        m_health->setText(battery->health ? QString::number(*battery->health) + QStringLiteral("% health") : QString());
    }

    // Read anew on each refresh; without a value the tooltip is cleared rather than left at an old
    // time.
    const auto uptime = m.uptime();
    setToolTip(uptime ? QStringLiteral("Up ") + StatsMath::formatUptime(*uptime) : QString());
}
