#include "app/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SpringMath {

double stiffness(const SpringParams& p)
{
    const double w = 2 * std::numbers::pi / std::max(p.response, 1e-3);
    return w * w;
}

double damping(const SpringParams& p)
{
    return 4 * std::numbers::pi * p.dampingFraction / std::max(p.response, 1e-3);
}

State step(State s, double target, const SpringParams& p, double dt)
{
    const double k = stiffness(p);
    const double c = damping(p);
    constexpr double kMaxStep = 1.0 / 480;
    while (dt > 0) {
        const double h = std::min(dt, kMaxStep);
        const double a = -k * (s.value - target) - c * s.velocity;
        s.velocity += a * h;
        s.value += s.velocity * h;
        dt -= h;
    }
    return s;
}

bool settled(const State& s, double target)
{
    return std::abs(s.value - target) < 5e-3 && std::abs(s.velocity) < 5e-2;
}

} // namespace SpringMath

Spring::Spring(int dimensions, QObject* parent)
    : QObject(parent)
    , m_states(dimensions)
    , m_targets(dimensions, 0.0)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Spring::tick);
}

QList<double> Spring::values() const
{
    QList<double> out;
    for (const auto& s : m_states)
        out << s.value;
    return out;
}

void Spring::jumpTo(const QList<double>& values)
{
    m_timer.stop();
    for (int i = 0; i < m_states.size() && i < values.size(); ++i) {
        m_states[i] = { values[i], 0 };
        m_targets[i] = values[i];
    }
    emit valueChanged();
}

void Spring::animateTo(const QList<double>& targets, const SpringParams& params)
{
    for (int i = 0; i < m_targets.size() && i < targets.size(); ++i)
        m_targets[i] = targets[i];
    m_params = params;
    if (!m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    }
}

void Spring::tick()
{
    // A stalled event loop must not fling the values far past their targets.
    const double dt = std::min(m_clock.restart() / 1000.0, 0.1);
    bool done = true;
    for (int i = 0; i < m_states.size(); ++i) {
        m_states[i] = SpringMath::step(m_states[i], m_targets[i], m_params, dt);
        if (SpringMath::settled(m_states[i], m_targets[i]))
            m_states[i] = { m_targets[i], 0 };
        else
            done = false;
    }
    if (done)
        m_timer.stop();
    emit valueChanged();
}

namespace Ease {

QEasingCurve in()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return c;
}

QEasingCurve out()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

} // namespace Ease

Tween::Tween(double value, QObject* parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
    m_delay.setSingleShot(true);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toDouble()); });
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The delayed part starts from wherever the value is when the delay ends.
        m_animation.setStartValue(m_value);
        m_animation.start();
    });
}

void Tween::jumpTo(double value)
{
    m_delay.stop();
    m_animation.stop();
    m_target = value;
    set(value);
}

void Tween::animateTo(double target, int durationMs, const QEasingCurve& curve, int delayMs)
{
    m_delay.stop();
    m_animation.stop();
    m_target = target;
    if (durationMs <= 0 && delayMs <= 0) {
        set(target);
        return;
    }
    m_animation.setDuration(std::max(durationMs, 1));
    m_animation.setEasingCurve(curve);
    m_animation.setEndValue(target);
    if (delayMs > 0) {
        m_delay.start(delayMs);
    } else {
        m_animation.setStartValue(m_value);
        m_animation.start();
    }
}

void Tween::set(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}
