#include "ai_usage/ClaudeLimitLogic.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace ClaudeLimitLogic {

namespace {

QDateTime instant(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()); }

// Window lengths are whole seconds in practice; a length QDateTime cannot hold is clamped.
qint64 lengthMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::min(seconds * 1000.0, 1.0e15));
}

} // namespace

std::vector<Window> windows(std::vector<UsageEvent> events, double lengthSeconds)
{
    std::stable_sort(events.begin(), events.end(), [](const UsageEvent& a, const UsageEvent& b) { return a.ms < b.ms; });
    const qint64 length = lengthMs(lengthSeconds);
    std::vector<Window> out;
    for (const UsageEvent& e : events) {
        if (!out.empty() && e.ms < out.back().endMs)
            out.back().used += e.weight;
        else
            out.push_back(Window { e.ms, e.ms + length, e.weight });
    }
    return out;
}

std::optional<ClaudeWindowEstimate> current(const std::vector<Window>& windows, const QDateTime& now, double reference)
{
    if (windows.empty() || now.toMSecsSinceEpoch() >= windows.back().endMs)
        return std::nullopt;
    const Window& last = windows.back();
    double ref = reference;
    if (!(reference > 0)) {
        ref = last.used;
        for (size_t i = 0; i + 1 < windows.size(); ++i)
            ref = std::max(ref, windows[i].used);
    }
    return ClaudeWindowEstimate { instant(last.startMs), instant(last.endMs), last.used, ref };
}

ClaudeWindowEstimate week(const std::vector<UsageEvent>& events, const QDateTime& anchor, const QDateTime& now,
    std::optional<double> reference)
{
    constexpr double W = kWeekLength * 1000.0;
    const double anchorMs = double(anchor.toMSecsSinceEpoch());
    const double k = std::floor((double(now.toMSecsSinceEpoch()) - anchorMs) / W);
    const qint64 start = qint64(anchorMs + k * W);
    const qint64 end = start + qint64(W);

    double used = 0;
    std::unordered_map<qint64, double> buckets;
    for (const UsageEvent& e : events) {
        if (e.ms >= end)
            continue;
        if (e.ms >= start) {
            used += e.weight;
            continue;
        }
        // Dates are real calendar instants, so the bucket number is small and exact.
        buckets[qint64(std::floor(double(start - e.ms) / W))] += e.weight;
    }
    double ref = used;
    if (reference) {
        ref = *reference;
    } else {
        for (const auto& [bucket, sum] : buckets)
            ref = std::max(ref, sum);
    }
    return ClaudeWindowEstimate { instant(start), instant(end), used, ref };
}

std::optional<double> limitIn(const ClaudeWindowEstimate& estimate, const QDateTime& now)
{
    const double elapsed = double(estimate.start.msecsTo(now)) / 1000.0;
    const double span = double(estimate.start.msecsTo(estimate.end)) / 1000.0;
    const double settle = 0.05 * span >= 60 ? 0.05 * span : 60;
    if (!(elapsed > settle))
        return std::nullopt;
    if (!(estimate.used > 0) || !(estimate.reference > estimate.used))
        return std::nullopt;
    const double t = (estimate.reference - estimate.used) / (estimate.used / elapsed);
    if (!std::isfinite(t))
        return std::nullopt;
    const double left = double(now.msecsTo(estimate.end)) / 1000.0;
    if (t < left)
        return t;
    return std::nullopt;
}

QString duration(double seconds)
{
    // Minutes, truncated toward zero; anything not finite or past a 64-bit count is held at the ends.
    const double minutes = std::trunc(seconds / 60.0);
    qint64 m = 0;
    if (minutes >= 9.0e18)
        m = std::numeric_limits<qint64>::max();
    else if (minutes > 0)
        m = qint64(minutes);
    if (m <= 0)
        return QStringLiteral("1m");
    if (m < 60)
        return QStringLiteral("%1m").arg(m);
    if (m < 1440)
        return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
    return QStringLiteral("%1d %2h").arg(m / 1440).arg((m % 1440) / 60);
}

} // namespace ClaudeLimitLogic
