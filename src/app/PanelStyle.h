#pragma once

#include "app/AppTheme.h"

#include <QPalette>
#include <QPointer>
#include <QProxyStyle>

class QCalendarWidget;
class QFocusFrame;
class QStyleOptionSlider;
class QWidget;

// The one look of the standard controls (buttons, pickers, text fields, sliders, check boxes,
// spin boxes, scroll bars) inside the panel. Everything is drawn from the palette, so a control
// is as readable as its palette: the panel's palettes are light text and translucent white
// fills over the dark surface, tinted with the theme's accent; a window with the ordinary light
// palette (a colour dialog) still gets dark text on light fills.
//
// Scroll bars are thin capsules in the theme's accent on a faint track, without arrows. A control
// that takes the keyboard by Tab or a shortcut shows a ring in the accent around it, so keyboard
// focus is never invisible; a click gives no ring.
//
// Sliders jump to the point clicked on their track and leave the mouse wheel to the scroll area
// around them, so scrolling a column of tools never moves a volume or brightness by accident.
class PanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    PanelStyle();

    // The complete palette of panel content under a theme.
    static QPalette palette(AppTheme theme);
    // The palette of a menu or list opened from panel content with the panel palette: its
    // colours on an opaque ground, since the pop-up is a window of its own with nothing below.
    static QPalette popupPalette(const QPalette& panel);
    // Makes this the application's style (once), then gives root, and so every control inside
    // it, the theme's palette and the UI font. Call again when the theme changes.
    static void apply(QWidget* root, AppTheme theme);
    // Makes this the application's style unless it already is.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
        const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawScrollBar(const QStyleOptionSlider* bar, QPainter* painter) const;
    static QRect scrollBarRect(const QStyleOptionSlider* bar, SubControl sub);
    void followFocus(QWidget* widget, QEvent* event);
    static void colourPopup(QWidget* popup);
    static void colourCalendar(QCalendarWidget* calendar, const QPalette& popup);
    // The menu about to show (the sender) takes the scale of the panel it opens from.
    void scaleMenu();

    // The one focus ring, moved to whichever control took the keyboard.
    QPointer<QFocusFrame> m_focusRing;
};
