/*
 * Draws a row of tab buttons and turns clicks, wheel turns and tooltips on it into actions.
 * Painting and hit testing both go through rowStart and buttonRect, so a button is hit where it is
 * drawn, even while the row is sliding. A row with few tabs is centred; a longer one is shifted by
 * m_offset, which centredOffset and the wheel handler keep between 0 and maxScrollOffset. A click
 * only emits tabClicked: the highlight moves when the owner calls setSelected.
 */
#include "shell/PanelTabBar.h"

#include "platform/Icons.h"
#include "shell/ContentViewLogic.h"

#include <QHelpEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr double kButtonWidth = ContentViewLogic::kTabButtonWidth;
// A wheel line moves the row by this many points.
constexpr double kLineStep = 12;

} // namespace

PanelTabBar::PanelTabBar(QWidget* parent)
    : QWidget(parent)
    , m_offset(0, this)
{
    setMouseTracking(false);
    connect(&m_offset, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
}

void PanelTabBar::setEntries(const QList<NotchTab>& entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    // A new row jumps into place, as sliding from the old row's offset would have no meaning.
    m_offset.jumpTo(centredOffset(m_selected));
    update();
}

void PanelTabBar::setSelected(const QString& id)
{
    // Selecting the same tab again returns early, so a row the user has moved with the wheel is
    // not pulled back.
    if (id == m_selected)
        return;
    m_selected = id;
    if (scrolls())
        m_offset.animateTo(centredOffset(id), 250, Ease::out());
    update();
}

void PanelTabBar::setTheme(AppTheme theme)
{
    m_theme = theme;
    update();
}

bool PanelTabBar::scrolls() const
{
    return ContentViewLogic::tabBarScrolls(int(m_entries.size()));
}

double PanelTabBar::maxScrollOffset() const
{
    if (!scrolls())
        return 0;
    // The content is all the buttons plus padding at both ends. With a padding of 10, 12 buttons
    // of 60 and a width of 640 this gives 20 + 720 - 640 = 100; a row that fits gives 0.
    return std::max(0.0, 2 * kEdgePadding + m_entries.size() * kButtonWidth - width());
}

double PanelTabBar::rowStart() const
{
    if (scrolls())
        return kEdgePadding - m_offset.value();
    return (width() - m_entries.size() * kButtonWidth) / 2;
}

// The offset that puts the tab's middle at the middle of the bar, as far as the ends allow. With
// padding 10, buttons of 60, width 640 and a limit of 100, index 5 has its middle at 340 and gives
// 20; index 7 gives 140, cut to 100; index 0 gives -280, raised to 0.
double PanelTabBar::centredOffset(const QString& id) const
{
    if (!scrolls())
        return 0;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const NotchTab& t) { return t.id == id; });
    // An unknown id keeps the row where it is heading, limited to the present range, since the row
    // or the width may have shrunk.
    if (it == m_entries.end())
        return std::clamp(m_offset.target(), 0.0, maxScrollOffset());
    const double centre = kEdgePadding + (it - m_entries.begin() + 0.5) * kButtonWidth;
    return std::clamp(centre - width() / 2.0, 0.0, maxScrollOffset());
}

QRectF PanelTabBar::buttonRect(const QString& id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id != id)
            continue;
        const double contentHeight = kButtonHeight + kBottomPadding;
        // Button and bottom padding are centred as one block, so the button sits half the padding
        // above the middle.
        const double top = (height() - contentHeight) / 2;
        return QRectF(rowStart() + i * kButtonWidth, top, kButtonWidth, kButtonHeight);
    }
    // An unknown id gives an empty rectangle. Ids have to be unique, as the loop stops at the
    // first match.
    return {};
}

int PanelTabBar::indexAt(const QPointF& pos) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (buttonRect(m_entries[i].id).contains(pos))
            return i;
    return -1;
}

QSize PanelTabBar::sizeHint() const
{
    return { 640, int(kHeight) };
}

void PanelTabBar::paintButton(QPainter& p, const QRectF& r, const NotchTab& tab, bool selected) const
{
    QColor icon = QColor::fromRgbF(1, 1, 1, 0.4f);
    p.setPen(Qt::NoPen);
    // Two points narrower than the button, which leaves a gap of two between neighbouring plates.
    const QRectF plate(r.center().x() - (r.width() - 2) / 2, r.center().y() - 13, r.width() - 2, 26);
    auto drawPlate = [&](const QColor& c) {
        p.setBrush(c);
        p.drawRoundedRect(plate, 7, 7);
    };
    switch (m_theme) {
    case AppTheme::Minimal:
        if (selected) {
            drawPlate(QColor::fromRgbF(1, 1, 1, 0.14f));
            icon = Qt::white;
        }
        break;
    case AppTheme::Playful:
        if (selected) {
            drawPlate(QColor::fromRgbF(1.0f, 0.55f, 0.3f));
            icon = QColor::fromRgbF(0.1f, 0.05f, 0.08f);
        }
        break;
    case AppTheme::Neon:
        if (selected) {
            drawPlate(QColor::fromRgbF(0.25f, 1.0f, 0.55f));
            icon = QColor::fromRgbF(0.02f, 0.04f, 0.06f);
        }
        break;
    case AppTheme::Glass: {
        // Glass draws a circle behind unselected tabs too; the other themes give them only the dim
        // icon.
        const double d = std::min(r.width(), r.height());
        p.setBrush(selected ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.12f));
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        icon = selected ? QColor::fromRgbF(0, 0, 0, 0.75f) : QColor::fromRgbF(1, 1, 1, 0.85f);
        break;
    }
    }
    constexpr double kGlyph = 16;
    platform::Icons::paint(p, QRectF(r.center().x() - kGlyph / 2, r.center().y() - kGlyph / 2, kGlyph, kGlyph), tab.icon, icon);
}

void PanelTabBar::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The buttons go to a separate layer because the fade below multiplies the alpha of what it
    // covers; painted straight on the widget it would also cut into the background. The layer has
    // device pixels but is painted in widget points.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        for (const NotchTab& tab : m_entries)
            paintButton(p, buttonRect(tab.id), tab, tab.id == m_selected);

        // Both ends fade: hidden over the outer 16 points, then opaque after 24 more.
        const double w = std::max(1.0, double(width()));
        QLinearGradient fade(0, 0, w, 0);
        fade.setColorAt(0, Qt::transparent);
        // The limits at 0.5 keep the left and right stops from crossing on a narrow bar. At a
        // width of 640 the stops are 0.025 and 0.0625; at 60, 40 / 60 would pass the middle and is
        // held at 0.5.
        fade.setColorAt(std::min(0.5, 16 / w), Qt::transparent);
        fade.setColorAt(std::min(0.5, 40 / w), Qt::black);
        fade.setColorAt(std::max(0.5, 1 - 40 / w), Qt::black);
        fade.setColorAt(std::max(0.5, 1 - 16 / w), Qt::transparent);
        fade.setColorAt(1, Qt::transparent);
        // DestinationIn keeps the layer's colours and scales them by the gradient's alpha, so
        // black here means "keep", not a colour.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(0, 0, w, height()), fade);
    }
    QPainter out(this);
    out.drawImage(0, 0, layer);
}

void PanelTabBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position()) : -1;
    // A press between buttons or with another mouse button is left to the parent widget.
    event->setAccepted(m_pressed >= 0);
}

void PanelTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = indexAt(event->position());
    // A click counts only if press and release hit the same button. The test for index >= 0 is
    // needed because a miss on both would compare -1 with -1.
    if (event->button() == Qt::LeftButton && index >= 0 && index == m_pressed)
        emit tabClicked(m_entries[index].id);
    m_pressed = -1;
}

void PanelTabBar::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Touchpads can report pixels, used as they are; otherwise 120 angle units make one line,
    // moved by kLineStep.
    const bool precise = !pixels.isNull();
    const double dx = precise ? pixels.x() : angle.x() / 120.0;
    const double dy = precise ? pixels.y() : angle.y() / 120.0;
    // Only a mainly vertical turn over a row that overflows moves it; anything else goes on.
    if (!scrolls() || maxScrollOffset() <= 0 || dy == 0 || std::abs(dy) <= std::abs(dx)) {
        event->ignore();
        return;
    }
    const double delta = precise ? dy : dy * kLineStep;
    // Turning up lowers the offset: from 50, one line up gives 38 and one line down gives 62.
    m_offset.jumpTo(std::clamp(m_offset.value() - delta, 0.0, maxScrollOffset()));
    event->accept();
}

void PanelTabBar::resizeEvent(QResizeEvent*)
{
    // Both the centring and the limit depend on the width, so the offset is worked out again,
    // without animation. This also drops a wheel position.
    m_offset.jumpTo(centredOffset(m_selected));
}

void PanelTabBar::showEvent(QShowEvent*)
{
    m_offset.jumpTo(centredOffset(m_selected));
}

bool PanelTabBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = indexAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_entries[index].title, this);
        else
            QToolTip::hideText();
        // The whole bar is one widget, so the tooltip is chosen by position. The event counts as
        // handled even between buttons, where the old text is hidden.
        return true;
    }
    return QWidget::event(event);
}
