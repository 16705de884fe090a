#pragma once

#include "platform/Screens.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <optional>

class PrompterFloatingView;
class PrompterStore;
class QWidget;

namespace platform {
class Defaults;
}

// Owns the floating reader: made on the first show, then shown and hidden for the life of the
// program. Every show and hide posts "OrvintaPrompterWindowChanged".
class PrompterWindowController : public QObject {
    Q_OBJECT
public:
    PrompterWindowController(platform::Defaults& defaults, PrompterStore& store, QObject* parent = nullptr);
    ~PrompterWindowController() override;

    static PrompterWindowController& shared();

    // The window; null until the first show.
    QWidget* panel() const;
    bool isShown() const;

    // Makes the window if needed, places it under the top of the screen at the saved height and
    // shows it without activating the program.
    void show();
    // Hides the window (it is kept for the next show).
    void hide();
    // A new height from the resize handle, clamped to 110…420 and saved; the top edge stays.
    void resizeTo(double requested);

    // The window's frame (y up) on a screen for a height: 440 wide, centred, its top under the
    // desktop's top bar and at least 24 below the screen's top.
    static QRectF place(const platform::ScreenInfo& screen, const QRectF& visibleFrame, double height);
    // The height saved under "prompter_float_height", or 190 when it is not a number.
    double savedHeight() const;

private:
    std::optional<platform::ScreenInfo> targetScreen() const;
    void setFrame(const platform::ScreenInfo& screen, double height);

    platform::Defaults& m_defaults;
    PrompterStore& m_store;
    PrompterFloatingView* m_panel = nullptr;
    QString m_screenName;
};
