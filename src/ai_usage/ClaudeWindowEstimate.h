#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <optional>

// One usage window of a Claude subscription as estimated from the logs: where the current window
// starts and resets, the dollars used in it, and the amount that stands for 100 %.
struct ClaudeWindowEstimate {
    QDateTime start;
    QDateTime end;
    double used = 0;
    double reference = 0;

    bool operator==(const ClaudeWindowEstimate&) const = default;

    // {"start", "end", "used", "reference"}; instants as seconds since 1 January 2001 UTC.
    QJsonObject toJson() const;
    // All four keys are required, as numbers.
    static std::optional<ClaudeWindowEstimate> fromJson(const QJsonObject& o);
};

// Instants as the stored summary writes them: seconds since 1 January 2001 00:00 UTC.
namespace ReferenceDate {
double secondsSince2001(const QDateTime& t);
// Nothing for a non-finite number or one outside what QDateTime holds.
std::optional<QDateTime> fromSecondsSince2001(double seconds);
} // namespace ReferenceDate
