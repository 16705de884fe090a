#pragma once

#include <QDateTime>
#include <memory>

namespace platform {

// The current time. Rules take `now` as an argument; holders ask the installed clock so tests
// can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;

    static std::shared_ptr<Clock> createDefault();
    static QDateTime currentTime();
};

} // namespace platform
