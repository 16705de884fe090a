#pragma once

#include "ai_usage/ClaudeWindowEstimate.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The summary of the Claude Code logs every Claude view reads. The 35 per-day arrays share one
// indexing: slot 34 is today, slot 33 yesterday, slot i is 34 − i days before today.
struct ClaudeStats {
    static constexpr int kDays = 35;

    qint64 tokensToday = 0;
    qint64 messagesToday = 0;
    qint64 toolCallsToday = 0;
    qint64 sessionsToday = 0;
    QString project = QStringLiteral("\u2014");
    qint64 streak = 0;
    std::optional<qint64> tokens30;
    QList<qint64> dayCounts = QList<qint64>(kDays, 0);
    std::optional<double> costToday;
    std::optional<double> cost30;
    std::optional<QList<qint64>> dayTokens;
    std::optional<QList<double>> dayCost;
    std::optional<ClaudeWindowEstimate> session;
    std::optional<ClaudeWindowEstimate> weekly;
    std::optional<QList<qint64>> dayAllTokens;

    bool operator==(const ClaudeStats&) const = default;

    // One object with a key per field, absent optionals left out.
    QJsonObject toJson() const;
    // Needs the seven plain fields; the optional ones may be absent or null. A key of the wrong
    // kind fails the whole record.
    static std::optional<ClaudeStats> fromJson(const QJsonObject& o);
};
