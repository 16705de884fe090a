#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariantAnimation>

// A spring described the way designers tune it: response is the period of the undamped
// oscillation in seconds, dampingFraction 1 is critical damping, below 1 overshoots.
struct SpringParams {
    double response = 0.5;
    double dampingFraction = 0.8;
};

namespace SpringMath {

struct State {
    double value = 0;
    double velocity = 0;
    bool operator==(const State&) const = default;
};

// Stiffness and damping of a unit mass with the given response and damping fraction.
double stiffness(const SpringParams& p);
double damping(const SpringParams& p);
// Advances state toward target by dt seconds (in small fixed sub-steps, so long frames stay stable).
State step(State state, double target, const SpringParams& p, double dt);
// Close enough to target and slow enough to stop.
bool settled(const State& state, double target);

} // namespace SpringMath

// Several values moved together by one spring, stepped by a timer on the main thread. Retargeting
// keeps the current velocity, so an interrupted motion turns around smoothly.
class Spring : public QObject {
    Q_OBJECT
public:
    explicit Spring(int dimensions, QObject* parent = nullptr);

    QList<double> values() const;
    double value(int index) const { return m_states.at(index).value; }
    QList<double> targets() const { return m_targets; }
    bool isRunning() const { return m_timer.isActive(); }

    // Sets the values at once and stops any motion.
    void jumpTo(const QList<double>& values);
    void animateTo(const QList<double>& targets, const SpringParams& params);

signals:
    void valueChanged();

private:
    void tick();

    QList<SpringMath::State> m_states;
    QList<double> m_targets;
    SpringParams m_params;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

namespace Ease {
// The usual ease-in and ease-out timing curves (cubic Béziers 0.42,0,1,1 and 0,0,0.58,1).
QEasingCurve in();
QEasingCurve out();
} // namespace Ease

// One value eased to a target over a duration, optionally after a delay.
class Tween : public QObject {
    Q_OBJECT
public:
    explicit Tween(double value = 0, QObject* parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    // Sets the value at once, cancelling a running or delayed animation.
    void jumpTo(double value);
    void animateTo(double target, int durationMs, const QEasingCurve& curve, int delayMs = 0);

signals:
    void valueChanged(double value);

private:
    void set(double value);

    double m_value;
    double m_target;
    QVariantAnimation m_animation;
    QTimer m_delay;
};
