#pragma once

#include "business/AnalyticsFigures.h"

#include <ostream>
#include <string>

// Readable failure messages for the analytics figures.
inline void PrintTo(const AnalyticsOverview& o, std::ostream* os)
{
    *os << "{visitors " << o.visitors << ", pageviews " << o.pageviews << ", bounce "
        << (o.bounce ? std::to_string(*o.bounce) : "none") << ", avg " << (o.avg ? std::to_string(*o.avg) : "none") << "}";
}

inline void PrintTo(const AnalyticsFigures& f, std::ostream* os)
{
    auto list = [os](const AnalyticsBreakdown& rows) {
        *os << "[";
        for (const auto& [label, count] : rows)
            *os << label.toStdString() << ":" << count << " ";
        *os << "]";
    };
    auto value = [](const auto& figure) { return figure ? std::to_string(*figure) : std::string("none"); };
    *os << "{live " << value(f.liveVisitors) << (f.liveOutdated ? " (outdated)" : "") << ", visitors "
        << value(f.visitors) << ", pageviews " << value(f.pageviews) << ", bounce " << value(f.bounceRate) << ", avg "
        << value(f.avgSeconds) << ", pages ";
    list(f.pages);
    *os << ", referrers ";
    list(f.referrers);
    *os << (f.outdated ? " (outdated)" : "") << ", error " << (f.error ? f.error->toStdString() : "none")
        << ", loading " << f.loading << ", days " << f.days << "}";
}
