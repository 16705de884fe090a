#pragma once

#include "shell/NotchPillLogic.h"

#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <initializer_list>
#include <optional>

class DotMatrixScroller;
class EqualizerBars;
class LiveActivityCenter;
class NowPlayingService;
class ThemeManager;
class TimersStore;
class Tween;

namespace platform {
class Defaults;
}

// The closed-notch pill: grows sideways out of the notch to show the live mode's value, the
// playing track, a banner or the scrolling message, and blinks on a flash. It fills the pill
// window and draws at its top centre; it takes no input.
class NotchPillView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        LiveActivityCenter& center;
        ThemeManager& themes;
        platform::Defaults& defaults;
        NowPlayingService& nowPlaying;
        TimersStore& timers;
    };

    NotchPillView(double notchWidth, double height, bool hasHardwareNotch, QWidget* parent = nullptr);
    NotchPillView(double notchWidth, double height, bool hasHardwareNotch, Services services, QWidget* parent = nullptr);
    // Gives back its use of the now-playing service, so a replaced pill leaves no watcher behind.
    ~NotchPillView() override;

    // What the pill shows at now, from the current settings and shared state.
    NotchPillLogic::State currentState(const QDateTime& now) const;
    // Where the pill is heading (the drawn size eases toward it).
    NotchPillLogic::Geometry targetGeometry(const QDateTime& now) const;
    bool isDrawn(const QDateTime& now) const;

    // The value text's font: bold with digits of one width, so a counting value does not jitter.
    static QFont valueFont();

signals:
    // What the pill covers may have changed: its size, what it shows or whether it is drawn. A
    // running timer's digits change inside the pill and leave it as it is.
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a tick can change in the picture: whether it is drawn, what it shows, the flash.
    struct Look {
        bool drawn = false;
        NotchPillLogic::State state;
        bool lit = false;

        bool operator==(const Look&) const = default;
    };

    Look lookAt(const QDateTime& now) const;
    NotchPillLogic::Geometry geometryFor(const NotchPillLogic::State& state) const;
    bool drawnFor(const NotchPillLogic::State& state) const;
    // The frame the pill draws now, as far as its eases have come.
    QRectF currentFrame() const;
    // Where the value texts are drawn in a frame with these columns, top to bottom.
    QRectF valueColumn(const QRectF& frame, const NotchPillLogic::Geometry& geometry,
        std::initializer_list<const std::optional<QString>*> texts) const;
    // Only the value text differs between the two looks, and the pill keeps its size.
    bool onlyValueChanged(const Look& before, const NotchPillLogic::Geometry& targetBefore) const;
    void updateMusicWatch();
    void tick();
    void scheduleTick(const QDateTime& now);
    void refresh();
    // Eases toward the look's size, places the scroller and bars, and has the changed part drawn.
    void present(Look look, const QDateTime& now);
    // The badge and the value; only what lies in area is drawn.
    void paintSideContent(QPainter& painter, const QRectF& area, const QRectF& row, const NotchPillLogic::State& state,
        const NotchPillLogic::Geometry& geometry);
    void paintMusicContent(QPainter& painter, const QRectF& row);
    NotchPillLogic::Inputs inputs() const;

    const double m_notchWidth;
    const double m_height;
    const bool m_hasHardwareNotch;
    Services m_services;
    bool m_watchingMusic = false;
    // The music watch starts a reader process: it waits until the first frame is on the screen.
    bool m_painted = false;

    QTimer m_timeline;
    Look m_look;
    NotchPillLogic::Geometry m_target;
    Tween* m_width;
    Tween* m_offset;
    Tween* m_frameHeight;
    DotMatrixScroller* m_scroller;
    EqualizerBars* m_equalizer;
};
