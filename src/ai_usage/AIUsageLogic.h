#pragma once

#include "ai_usage/AIProvider.h"
#include "ai_usage/ClaudeWindowEstimate.h"
#include "ai_usage/CodexLogic.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The rules of the AI usage tab that need no widget: which cards are shown, how amounts and
// percentages are written, how the limit bars and the trend chart are measured, and how the
// calibration reads a typed percentage.
namespace AIUsageLogic {

// The raw values in "aiusage_hidden"; empty pieces dropped, unknown words kept.
QSet<QString> hidden(const QString& stored);
// The providers whose cards show, in their order.
QList<AIProvider> shown(const QSet<QString>& hidden);
// The stored text after showing or hiding one card: sorted, joined with "," and no spaces.
QString withCard(const QString& stored, AIProvider provider, bool show);

// "$12.34" below 10000, "$12345" from there.
QString money(double dollars);

// The limit bar's label number: the nearest integer, halves away from zero; 0 for a value that
// is not a number.
qint64 percentLabel(double percent);
// The percentage the bar is drawn with: 0…100.
double clampedPercent(double percent);
// Width of the fill in a bar of width: at least a 5-point dot.
double fillWidth(double percent, double barWidth);
// Whether the fill is the warning red.
bool barWarns(double percent, bool warn);
// Where the pace marker's centre lies in a bar of width.
double paceCentre(double pace, double barWidth);

// What one limit bar shows.
struct BarFigures {
    QString title;
    double percent = 0;
    bool warn = false;
    QString footLeft;
    std::optional<QString> footRight;
    std::optional<double> pace;
    bool operator==(const BarFigures&) const = default;
};

// A Claude window as a bar: its cost against its reference, the reset time, "Limit in …" when
// the pace reaches the reference before the reset, and where in the window now lies.
BarFigures claudeWindow(const QString& title, const std::optional<ClaudeWindowEstimate>& estimate, const QDateTime& now);
// A Codex window as a bar: red and "on pace to run out" when the projection ends below zero; a
// window whose reset time has passed shows as the new one, empty and without a reset time.
BarFigures codexWindow(const RateWindow& window, bool isPrimary, const QDateTime& now);

// The chart's days: the last 30 values.
QList<qint64> trendValues(const QList<qint64>& values);
// The value drawn full height: the largest, or 1 when that is below 2.
double trendScale(const QList<qint64>& values);
// A bar's height in an 18-point chart: at least 2.
double trendBarHeight(qint64 value, double scale);
// The day the caption names: the hovered one, else the last day with tokens.
std::optional<int> trendShownIndex(const QList<qint64>& values, std::optional<int> hovered);
// "14 Mar · 12.3k tokens" for day k of values, counted back from today; nothing without one.
std::optional<QString> trendCaption(const QList<qint64>& values, std::optional<int> index, const QDate& today);

// A typed percentage: every "%" removed, the rest wholly a finite decimal number (spaces make it
// fail).
std::optional<double> typedPercent(const QString& text);

} // namespace AIUsageLogic
