#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

// The teleprompter's one playback position, shared by the panel reader and the floating reader.
// It keeps an anchor (a position and when the current run began) and computes the position for
// any moment on request, so nothing is written per frame. Only `running` is published.
class PrompterStore : public QObject {
    Q_OBJECT
public:
    explicit PrompterStore(std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);

    // The process's store, on the installed clock; made on first use, kept for the process.
    static PrompterStore& shared();

    bool running() const { return m_running; }

    // The position in points at `at`, clamped to [0, max(0, maxOffset)]; not-a-number reads as 0.
    double offset(const QDateTime& at, double speed, double maxOffset) const;
    // Play or pause. Pausing freezes the visible (clamped) position.
    void toggle(double speed, double maxOffset);
    // Moves the position by `by` points (positive: further into the script), for dragging.
    void nudge(double by, double speed, double maxOffset);
    // Back to the top, keeping the running state.
    void restart();

signals:
    void runningChanged(bool running);

private:
    QDateTime now() const;

    std::shared_ptr<platform::Clock> m_clock;
    bool m_running = false;
    double m_base = 0;
    std::optional<QDateTime> m_startedAt;
};
