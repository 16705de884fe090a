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
    *os << "{live " << (f.liveVisitors ? std::to_string(*f.liveVisitors) : "none") << ", visitors " << f.visitors
        << ", pageviews " << f.pageviews << ", bounce " << (f.bounceRate ? std::to_string(*f.bounceRate) : "none")
        << ", avg " << (f.avgSeconds ? std::to_string(*f.avgSeconds) : "none") << ", pages ";
    list(f.pages);
    *os << ", referrers ";
    list(f.referrers);
    *os << ", error " << (f.error ? f.error->toStdString() : "none") << ", loading " << f.loading << ", days "
        << f.days << "}";
}
