#pragma once

#include "panel/PanelHold.h"

#include <QDateTime>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <optional>

// The shared notch state where the overlay, the panel, the pill and the services meet. Fields
// change on the main thread only; postBanner and flash may be called from any thread.
class LiveActivityCenter : public QObject {
    Q_OBJECT
public:
    LiveActivityCenter();
    static LiveActivityCenter& shared();

    // Shows text as the banner for seconds, unless a newer post replaces it meanwhile; icon is
    // the symbol the pill draws beside it, which tells what the banner is about.
    void postBanner(const QString& text, double seconds, const QString& icon);
    // Makes the pill blink for seconds from now (replacing any running blink).
    void flash(double seconds);

    const std::optional<QString>& banner() const { return m_banner; }
    // The symbol posted with the banner shown now; empty without a banner.
    const QString& bannerIcon() const { return m_bannerIcon; }
    const QDateTime& flashUntil() const { return m_flashUntil; }
    const QString& revenueToday() const { return m_revenueToday; }
    void setRevenueToday(const QString& v);
    // The total is kept from an earlier read over a failed one: the pill marks it as the
    // tools mark kept figures. Told through revenueTodayChanged.
    bool revenueOutdated() const { return m_revenueOutdated; }
    void setRevenueOutdated(bool v);
    const std::optional<qint64>& liveVisitors() const { return m_liveVisitors; }
    void setLiveVisitors(const std::optional<qint64>& v);
    bool panelOpen() const { return m_panelOpen; }
    void setPanelOpen(bool v);
    bool prewarm() const { return m_prewarm; }
    void setPrewarm(bool v);
    double panelScale() const { return m_panelScale; }
    void setPanelScale(double v);
    QSizeF notchSize() const { return m_notchSize; }
    void setNotchSize(const QSizeF& v);
    bool pinned() const { return m_pinned; }
    void setPinned(bool v);
    bool settingsOpen() const { return m_settingsOpen; }
    void setSettingsOpen(bool v);
    bool fullscreenActive() const { return m_fullscreenActive; }
    void setFullscreenActive(bool v);

    // Keeps the open panel open when the pointer leaves, for as long as the returned hold lives.
    [[nodiscard]] PanelHold holdOpen();
    // Some hold is alive; the overlay's close rule reads it.
    bool heldOpen() const { return m_holds > 0; }

    // Plain fields: nobody is told when they change.
    QSizeF panelSize { 480, 300 };
    QDateTime lastTabSwitch;

signals:
    void bannerChanged();
    void flashUntilChanged();
    void revenueTodayChanged();
    void liveVisitorsChanged();
    void panelOpenChanged(bool open);
    void prewarmChanged(bool prewarm);
    void panelScaleChanged(double scale);
    void notchSizeChanged();
    void pinnedChanged(bool pinned);
    void settingsOpenChanged(bool open);
    void fullscreenActiveChanged(bool active);

private:
    friend class PanelHold;
    void giveBackHold();

    std::optional<QString> m_banner;
    QString m_bannerIcon;
    quint64 m_bannerPost = 0;
    QDateTime m_flashUntil;
    QString m_revenueToday;
    bool m_revenueOutdated = false;
    std::optional<qint64> m_liveVisitors;
    bool m_panelOpen = false;
    bool m_prewarm = false;
    double m_panelScale = 1.0;
    QSizeF m_notchSize { 190, 32 };
    bool m_pinned = false;
    bool m_settingsOpen = false;
    bool m_fullscreenActive = false;
    int m_holds = 0;
};
