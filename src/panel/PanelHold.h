#pragma once

#include <QPointer>

class LiveActivityCenter;

// One owner's hold on the open panel (a dialog of the panel, a file chooser, a question the panel
// asked): while any hold is alive, the panel stays open when the pointer leaves. The hold is given
// back when its owner lets go of it, so one owner never ends what another still needs.
// Main thread only.
class PanelHold {
public:
    PanelHold() = default;
    PanelHold(PanelHold&& other) noexcept;
    PanelHold& operator=(PanelHold&& other) noexcept;
    PanelHold(const PanelHold&) = delete;
    PanelHold& operator=(const PanelHold&) = delete;
    ~PanelHold();

    // Gives the hold back now; later calls do nothing.
    void release();

private:
    friend class LiveActivityCenter;
    explicit PanelHold(LiveActivityCenter* center);

    QPointer<LiveActivityCenter> m_center;
};
