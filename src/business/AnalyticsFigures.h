#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>
#include <optional>

// Top pages or referrers: label and count, in the order the service gave them.
using AnalyticsBreakdown = QList<QPair<QString, qint64>>;

// The four totals of an analytics window.
struct AnalyticsOverview {
    qint64 visitors = 0;
    qint64 pageviews = 0;
    // Percent.
    std::optional<double> bounce;
    // Seconds.
    std::optional<double> avg;

    bool operator==(const AnalyticsOverview&) const = default;
};

// What an analytics service publishes; the views draw either provider's figures from it. A
// figure not read (yet, or for this window) is none, never zero.
struct AnalyticsFigures {
    // The last live count read.
    std::optional<qint64> liveVisitors;
    // The latest ask for the live count failed: the count above is no longer live.
    bool liveOutdated = false;
    // The window's figures.
    std::optional<qint64> visitors;
    std::optional<qint64> pageviews;
    std::optional<double> bounceRate;
    std::optional<double> avgSeconds;
    AnalyticsBreakdown pages;
    AnalyticsBreakdown referrers;
    // The latest ask for the window's figures failed: those above come from an earlier one.
    bool outdated = false;
    std::optional<QString> error;
    // A round of asks is out.
    bool loading = false;
    // Length of the window in days, 7 or 30; starts at 7 with every launch.
    int days = 7;

    bool operator==(const AnalyticsFigures&) const = default;
};
