#pragma once

#include "platform/OverlayWindows.h"

#include <QHash>
#include <QWidget>

namespace testing::orvinta {

// Records what the overlay asks of the window system.
class FakeOverlayWindows : public platform::OverlayWindows {
public:
    QHash<QWidget*, QRegion> input;
    QHash<QWidget*, QRegion> drawn;
    QWidget* focused = nullptr;
    int focusTaken = 0;
    int focusGivenBack = 0;
    bool active = false;
    bool compositor = true;

    void prepare(QWidget* w, bool focusable) override
    {
        w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint
            | (focusable ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput));
        w->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    void showOnTop(QWidget* w) override { w->show(); }
    void setInputRegion(QWidget* w, const QRegion& r) override { input[w] = r; }
    void setDrawnRegion(QWidget* w, const QRegion& r) override { drawn[w] = r; }
    void takeKeyboardFocus(QWidget* w) override
    {
        focused = w;
        ++focusTaken;
        active = true;
    }
    void giveBackKeyboardFocus(QWidget*) override
    {
        focused = nullptr;
        ++focusGivenBack;
        active = false;
    }
    bool translucent() const override { return compositor; }
    bool isActive() const override { return active; }
};

} // namespace testing::orvinta
