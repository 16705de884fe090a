#include "app/PanelStyle.h"

#include "app/PanelPopups.h"
#include "app/UiFont.h"
#include "platform/Icons.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QToolButton>
#include <QToolTip>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

constexpr double kRadius = 6;
constexpr int kHandle = 18;
// Scroll bars: thickness, shortest handle and the gap around the handle's capsule.
constexpr int kBarExtent = 10;
constexpr int kBarHandleMin = 24;
constexpr double kBarInset = 2;
// How far the focus ring reaches beyond its control, and its line.
constexpr int kRingMargin = 3;
constexpr double kRingWidth = 2;
// Room beside a menu's section title, and above and below it.
constexpr int kMenuTitleMargin = 12;
constexpr int kMenuTitleRoom = 4;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

QColor white(double a) { return alpha(Qt::white, a); }

bool isTranslucent(const QColor& c) { return c.alpha() < 255; }

// A fill brighter when hovered and again when pressed: translucent fills gain opacity, opaque
// (light palette) fills darken a little.
QColor stateFill(QColor base, QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return isTranslucent(base) ? alpha(base, base.alphaF() * 0.5) : base;
    double step = 0;
    if (state & (QStyle::State_Sunken | QStyle::State_On))
        step = 0.12;
    else if (state & QStyle::State_MouseOver)
        step = 0.06;
    if (step == 0)
        return base;
    return isTranslucent(base) ? alpha(base, base.alphaF() + step) : base.darker(100 + int(step * 100));
}

// The hairline around fields and buttons: the text colour, faint.
QColor hairline(const QPalette& palette) { return alpha(palette.color(QPalette::Text), 0.14); }

void roundedPanel(QPainter* painter, const QRectF& rect, const QColor& fill, const QColor& border, double borderWidth = 1)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const double inset = borderWidth / 2;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    painter->setBrush(fill);
    painter->setPen(border.alpha() > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    painter->drawRoundedRect(r, kRadius, kRadius);
    painter->restore();
}

bool focused(const QStyleOption* option) { return option->state & QStyle::State_HasFocus; }

void buttonPanel(QPainter* painter, const QStyleOption* option)
{
    const QPalette& pal = option->palette;
    roundedPanel(painter, option->rect, stateFill(pal.color(QPalette::Button), option->state), hairline(pal));
}

void fieldPanel(QPainter* painter, const QStyleOption* option)
{
    const QPalette& pal = option->palette;
    QColor fill = pal.color(QPalette::Base);
    if (!(option->state & QStyle::State_Enabled) && isTranslucent(fill))
        fill = alpha(fill, fill.alphaF() * 0.5);
    roundedPanel(painter, option->rect, fill,
        focused(option) ? alpha(pal.color(QPalette::Highlight), 0.9) : hairline(pal), focused(option) ? 1.5 : 1);
}

// A small chevron pointing down (or up) in the middle of rect.
void chevron(QPainter* painter, const QRectF& rect, const QColor& color, bool up = false)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    const QPointF c = rect.center();
    const double w = 3.5;
    const double h = up ? -2 : 2;
    QPainterPath path;
    path.moveTo(c.x() - w, c.y() - h);
    path.lineTo(c.x(), c.y() + h);
    path.lineTo(c.x() + w, c.y() - h);
    painter->drawPath(path);
    painter->restore();
}

bool isContentSlider(const QObject* object)
{
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

bool insideScrollArea(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

// Text inputs show their focus with their own border and caret.
bool showsOwnFocus(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget);
}

bool takesFocusByTab(const QWidget* widget) { return widget->focusPolicy() & Qt::TabFocus; }

} // namespace

PanelStyle::PanelStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QPalette PanelStyle::palette(AppTheme theme)
{
    const QColor accent = AppThemes::accent(theme);
    // All three accents are light, so text on them is near-black.
    const QColor onAccent = accent.lightnessF() > 0.5 ? QColor::fromRgbF(0.06f, 0.06f, 0.08f) : QColor(Qt::white);
    QPalette p;
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool on = group != QPalette::Disabled;
        const QColor ink = on ? white(1) : white(0.35);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText })
            p.setColor(group, role, ink);
        p.setColor(group, QPalette::Window, Qt::transparent);
        p.setColor(group, QPalette::Base, white(on ? 0.08 : 0.04));
        p.setColor(group, QPalette::AlternateBase, white(on ? 0.04 : 0.02));
        p.setColor(group, QPalette::Button, white(on ? 0.14 : 0.07));
        p.setColor(group, QPalette::Light, white(0.3));
        p.setColor(group, QPalette::Midlight, white(0.2));
        p.setColor(group, QPalette::Mid, white(0.12));
        p.setColor(group, QPalette::Dark, QColor::fromRgbF(0, 0, 0, 0.4f));
        p.setColor(group, QPalette::Shadow, QColor::fromRgbF(0, 0, 0, 0.6f));
        p.setColor(group, QPalette::PlaceholderText, white(on ? 0.6 : 0.3));
        p.setColor(group, QPalette::Highlight, on ? accent : white(0.25));
        p.setColor(group, QPalette::HighlightedText, on ? onAccent : white(0.6));
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, accent);
        p.setColor(group, QPalette::ToolTipBase, QColor::fromRgbF(0.14f, 0.14f, 0.16f));
        p.setColor(group, QPalette::ToolTipText, Qt::white);
    }
    return p;
}

QPalette PanelStyle::popupPalette(const QPalette& panel)
{
    QPalette p = panel;
    const QColor grey = QColor::fromRgbF(0.13f, 0.13f, 0.15f);
    const QColor accent = panel.color(QPalette::Active, QPalette::Highlight);
    // A touch of the accent, so the ground belongs to the theme.
    const QColor ground = QColor::fromRgbF(grey.redF() * 0.92f + accent.redF() * 0.08f,
        grey.greenF() * 0.92f + accent.greenF() * 0.08f, grey.blueF() * 0.92f + accent.blueF() * 0.08f);
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (auto role : { QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase })
            p.setColor(group, role, ground);
        p.setColor(group, QPalette::ToolTipText, panel.color(QPalette::Active, QPalette::WindowText));
    }
    // Every role counts as chosen here, the inherited ones too: a picker's list resolves its
    // entries' colours against the application's menu palette, which would fill in the rest.
    p.setResolveMask(~QPalette::ResolveMask(0));
    return p;
}

void PanelStyle::install()
{
    if (!qobject_cast<PanelStyle*>(QApplication::style()))
        QApplication::setStyle(new PanelStyle);
}

void PanelStyle::apply(QWidget* root, AppTheme theme)
{
    install();
    root->setPalette(palette(theme));
    UiFont::ensureInstalled();
    root->setFont(QApplication::font());
    // Tooltips are windows of their own that take the one tooltip palette: the theme's pop-up
    // colours rather than the desktop's default yellow.
    QToolTip::setPalette(popupPalette(palette(theme)));
}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = option->palette;
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
        buttonPanel(painter, option);
        return;
    case PE_PanelButtonTool:
        if (option->state & (State_Raised | State_Sunken | State_On))
            buttonPanel(painter, option);
        return;
    case PE_FrameButtonTool:
    case PE_FrameDefaultButton:
    case PE_FrameLineEdit:
        return;
    case PE_FrameFocusRect:
        // Lists mark their current row; every other control gets the focus ring around it.
        if (qobject_cast<const QAbstractItemView*>(widget))
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A field inside a picker or spin box is drawn by its owner.
        const QWidget* owner = widget ? widget->parentWidget() : nullptr;
        if (owner && (qobject_cast<const QComboBox*>(owner) || owner->inherits("QAbstractSpinBox")))
            return;
        if (frame && frame->lineWidth > 0)
            fieldPanel(painter, option);
        return;
    }
    case PE_Frame:
        roundedPanel(painter, option->rect, Qt::transparent, hairline(pal));
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = element == PE_IndicatorRadioButton;
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(on ? QPen(Qt::NoPen) : QPen(alpha(pal.color(QPalette::Text), 0.45), 1));
        painter->setBrush(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        const double r = radio ? box.width() / 2 : 4;
        painter->drawRoundedRect(box, r, r);
        if (on) {
            const QColor mark = pal.color(QPalette::HighlightedText);
            if (radio) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                painter->drawEllipse(box.center(), box.width() / 5, box.width() / 5);
            } else if (option->state & State_NoChange) {
                painter->setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(box.left() + 3.5, box.center().y()), QPointF(box.right() - 3.5, box.center().y()));
            } else {
                painter->setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
                tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                painter->drawPath(tick);
            }
        }
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void PanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const QPalette& pal = option->palette;
    switch (control) {
    case CC_ComboBox:
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            if (combo->editable)
                fieldPanel(painter, option);
            else
                buttonPanel(painter, option);
            const QRect arrow = proxy()->subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            chevron(painter, arrow, alpha(pal.color(QPalette::ButtonText), 0.7));
            return;
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            if (spin->frame)
                fieldPanel(painter, option);
            const QColor ink = alpha(pal.color(QPalette::Text), 0.7);
            if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
                chevron(painter, proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget), ink, true);
                chevron(painter, proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget), ink);
            }
            return;
        }
        break;
    case CC_ScrollBar:
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawScrollBar(bar, painter);
            return;
        }
        break;
    case CC_Slider:
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const bool horizontal = slider->orientation == Qt::Horizontal;
            const QRectF handle = proxy()->subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            const QRectF all = slider->rect;
            const double half = kHandle / 2.0;
            // The track spans the handle's travel; the part before the handle shows the tint.
            const QRectF track = horizontal ? QRectF(all.left() + half - 2, all.center().y() - 2, all.width() - kHandle + 4, 4)
                                            : QRectF(all.center().x() - 2, all.top() + half - 2, 4, all.height() - kHandle + 4);
            QRectF filled = track;
            if (horizontal)
                filled.setRight(handle.center().x());
            else
                filled.setTop(handle.center().y());
            const bool enabled = slider->state & State_Enabled;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(alpha(pal.color(QPalette::ButtonText), 0.22));
            painter->drawRoundedRect(track, 2, 2);
            painter->setBrush(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
            painter->drawRoundedRect(filled, 2, 2);
            const QRectF knob(handle.center() - QPointF(half, half), QSizeF(kHandle, kHandle));
            painter->setBrush(enabled ? QColor(Qt::white) : QColor(200, 200, 200));
            painter->setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.25f), 1));
            painter->drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QSize PanelStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    // A menu's section title ("Keep files on the shelf for") is as wide as its text, with room
    // beside and above it; the base style sizes a section as a bare line and the menu would cut
    // the title, or set it against the menu's edge.
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); type == CT_MenuItem && item
        && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty())
        s = s.expandedTo(QSize(item->fontMetrics.horizontalAdvance(item->text) + 2 * kMenuTitleMargin,
            item->fontMetrics.height() + 2 * kMenuTitleRoom));
    return s;
}

int PanelStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_SliderLength:
    case PM_SliderControlThickness:
        return kHandle;
    case PM_SliderThickness:
        return kHandle + 4;
    case PM_ScrollBarExtent:
        return kBarExtent;
    case PM_ScrollBarSliderMin:
        return kBarHandleMin;
    case PM_FocusFrameHMargin:
    case PM_FocusFrameVMargin:
        return kRingMargin;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int PanelStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    switch (hint) {
    // A click on a slider's track puts the value there rather than stepping towards it.
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    case SH_Slider_PageSetButtons:
        return Qt::NoButton;
    // The ring is drawn antialiased over the whole frame rather than cut out by a mask.
    case SH_FocusFrame_Mask:
        return false;
    case SH_ScrollBar_ContextMenu:
        return false;
    // A click on a button leaves the keyboard where it was (in the field being typed in, say);
    // Tab still reaches it.
    case SH_Button_FocusPolicy:
        return Qt::TabFocus;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void PanelStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // A scroll area only holds other widgets: a click on it, or on something in it that takes no
    // keyboard (a button), leaves the keyboard where it was rather than giving it to the area.
    if (qobject_cast<QScrollArea*>(widget))
        widget->setFocusPolicy(Qt::NoFocus);
    if (isContentSlider(widget) || takesFocusByTab(widget))
        widget->installEventFilter(this);
    // Menus and pickers' lists are windows of their own and would take the application's light
    // palette. They are coloured each time they show (the filter sees the first show too), so a
    // menu kept from before a change of theme shows the new one.
    if (widget->windowType() == Qt::Popup)
        widget->installEventFilter(this);
    // A menu is fitted to the panel's scale before it places itself; other pop-ups as they show.
    if (auto* menu = qobject_cast<QMenu*>(widget))
        connect(menu, &QMenu::aboutToShow, this, &PanelStyle::scaleMenu, Qt::UniqueConnection);
}

void PanelStyle::scaleMenu()
{
    if (auto* menu = qobject_cast<QMenu*>(sender()))
        PanelPopups::scale(menu);
}

// A pop-up of panel content (whose ground is clear) takes the panel's colours on an opaque
// ground; a submenu takes its menu's.
void PanelStyle::colourPopup(QWidget* popup)
{
    const QWidget* opener = popup->parentWidget();
    if (!opener)
        return;
    QPalette p;
    if (opener->window()->windowType() == Qt::Popup)
        p = opener->window()->palette();
    else if (opener->palette().color(QPalette::Window).alpha() == 0)
        p = popupPalette(opener->palette());
    else
        return;
    popup->setPalette(p);
    // A picker's list draws its entries as menu entries, resolving every colour not set on the
    // list itself against the application's menu palette.
    for (QAbstractItemView* list : popup->findChildren<QAbstractItemView*>())
        list->setPalette(p);
    for (QCalendarWidget* calendar : popup->findChildren<QCalendarWidget*>())
        colourCalendar(calendar, p);
}

// A date picker's month has colours of its own beside the palette's: its month-and-year bar is
// drawn in the highlight colour (the accent, white in one theme) and its weekends in red, which
// reads poorly on the dark ground. Both take the pop-up's ground and text instead.
void PanelStyle::colourCalendar(QCalendarWidget* calendar, const QPalette& popup)
{
    const QColor text = popup.color(QPalette::Active, QPalette::Text);
    if (QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette barPalette = popup;
        for (auto group : { QPalette::Active, QPalette::Inactive }) {
            barPalette.setColor(group, QPalette::Highlight, popup.color(group, QPalette::Window).lighter(130));
            barPalette.setColor(group, QPalette::HighlightedText, text);
        }
        bar->setPalette(barPalette);
        // Its month arrows are the base style's coloured ones: the theme's glyphs instead.
        for (const auto& [name, symbol] : { std::pair { "qt_calendar_prevmonth", "chevron.left" }, std::pair { "qt_calendar_nextmonth", "chevron.right" } })
            if (auto* arrow = bar->findChild<QToolButton*>(QLatin1String(name)))
                arrow->setIcon(platform::Icons::icon(QLatin1String(symbol), text));
    }
    QTextCharFormat weekend = calendar->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(text);
    for (Qt::DayOfWeek day : { Qt::Saturday, Qt::Sunday })
        calendar->setWeekdayTextFormat(day, weekend);
}

void PanelStyle::unpolish(QWidget* widget)
{
    if (isContentSlider(widget) || takesFocusByTab(widget) || widget->windowType() == Qt::Popup)
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool PanelStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && static_cast<QWidget*>(watched)->windowType() == Qt::Popup) {
        colourPopup(static_cast<QWidget*>(watched));
        // A menu has placed itself by now, but not yet come up on the screen.
        if (auto* menu = qobject_cast<QMenu*>(watched))
            PanelPopups::place(menu);
        else
            PanelPopups::scale(static_cast<QWidget*>(watched));
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        followFocus(static_cast<QWidget*>(watched), event);
    // A wheel over a slider in a scrolling column scrolls the column: ignored here, the event
    // goes on to the slider's parents and reaches the scroll area.
    if (event->type() == QEvent::Wheel && isContentSlider(watched) && insideScrollArea(static_cast<QWidget*>(watched))) {
        event->ignore();
        return true;
    }
    return QProxyStyle::eventFilter(watched, event);
}

void PanelStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // A menu's section title ("Cards") stands as far in from the menu's edge as its entries'
    // texts do, in the entries' text colour, faint; the base style puts it against the edge.
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); element == CE_MenuItem && item
        && item->menuItemType == QStyleOptionMenuItem::Separator && !item->text.isEmpty()) {
        const QRect text = item->rect.adjusted(kMenuTitleMargin, 0, -kMenuTitleMargin, 0);
        painter->save();
        painter->setFont(item->font);
        painter->setPen(alpha(item->palette.color(QPalette::Text), 0.6));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            item->fontMetrics.elidedText(item->text, Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }
    if (element != CE_FocusFrame) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The frame reaches kRingMargin beyond the control on every side; the ring runs along its
    // outer pixels, a pixel clear of the control.
    const double inset = kRingWidth / 2;
    const QRectF ring = QRectF(option->rect).adjusted(inset, inset, -inset, -inset);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(alpha(option->palette.color(QPalette::Active, QPalette::Highlight), 0.95), kRingWidth));
    const double radius = std::min({ kRadius + kRingMargin, ring.width() / 2, ring.height() / 2 });
    painter->drawRoundedRect(ring, radius, radius);
    painter->restore();
}

QRect PanelStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub, const QWidget* widget) const
{
    if (control == CC_ScrollBar)
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            return scrollBarRect(bar, sub);
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

// A scroll bar is all track: no arrow buttons, the handle sized by the visible share.
QRect PanelStyle::scrollBarRect(const QStyleOptionSlider* bar, SubControl sub)
{
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0)
        handle = std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)), std::min(kBarHandleMin, length), length);
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    auto along = [&](int from, int size) {
        return horizontal ? QRect(r.x() + from, r.y(), size, r.height()) : QRect(r.x(), r.y() + from, r.width(), size);
    };
    QRect out;
    switch (sub) {
    case SC_ScrollBarGroove:
        out = r;
        break;
    case SC_ScrollBarSlider:
        out = along(start, handle);
        break;
    case SC_ScrollBarSubPage:
        out = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        out = along(start + handle, length - start - handle);
        break;
    default:
        return {};
    }
    return visualRect(bar->direction, r, out);
}

void PanelStyle::drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter) const
{
    const QPalette& pal = bar->palette;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    auto capsule = [&](const QRectF& rect, const QColor& fill) {
        const QRectF c = horizontal ? rect.adjusted(0, kBarInset, 0, -kBarInset) : rect.adjusted(kBarInset, 0, -kBarInset, 0);
        const double radius = std::min(c.width(), c.height()) / 2;
        painter->setBrush(fill);
        painter->drawRoundedRect(c, radius, radius);
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    capsule(scrollBarRect(bar, SC_ScrollBarGroove), alpha(pal.color(QPalette::Text), 0.06));
    if (bar->maximum > bar->minimum && (bar->state & State_Enabled)) {
        double strength = 0.45;
        if ((bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider))
            strength = 0.8;
        else if ((bar->state & State_MouseOver) && (bar->activeSubControls & SC_ScrollBarSlider))
            strength = 0.65;
        capsule(scrollBarRect(bar, SC_ScrollBarSlider), alpha(pal.color(QPalette::Active, QPalette::Highlight), strength));
    }
    painter->restore();
}

// The ring follows the keyboard: it comes with focus taken by Tab, Backtab or a shortcut and
// goes with the focus. A window losing and regaining activity leaves it where it is.
void PanelStyle::followFocus(QWidget* widget, QEvent* event)
{
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (event->type() == QEvent::FocusOut) {
        if (m_focusRing && m_focusRing->widget() == widget)
            m_focusRing->setWidget(nullptr);
        return;
    }
    const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (!byKeyboard || showsOwnFocus(widget) || !widget->parentWidget()) {
        if (m_focusRing)
            m_focusRing->setWidget(nullptr);
        return;
    }
    if (!m_focusRing)
        m_focusRing = new QFocusFrame(widget);
    m_focusRing->setWidget(widget);
    m_focusRing->show();
}
