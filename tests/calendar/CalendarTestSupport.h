#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace calendar_test {

inline platform::Calendar calendar(const char* zone = "Europe/London", int firstWeekday = 2, const char* locale = "en_GB")
{
    platform::Calendar c;
    c.timeZone = QTimeZone(zone);
    c.firstWeekday = firstWeekday;
    c.locale = QString::fromLatin1(locale);
    return c;
}

// A wall-clock time in the calendar's zone.
inline QDateTime at(const platform::Calendar& c, int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), c.timeZone);
}

// Runs rescue on a thread of its own unless disarmed within the timeout: what lets a test that
// would hang for good go on, and fail.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue, std::chrono::seconds timeout = std::chrono::seconds(30))
        : m_thread([this, rescue = std::move(rescue), timeout] {
            std::unique_lock lock(m_mutex);
            if (!m_disarmed.wait_for(lock, timeout, [this] { return m_done; })) {
                m_rescued = true;
                lock.unlock();
                rescue();
            }
        })
    {
    }
    ~Watchdog() { disarm(); }

    // True when the rescue had to run.
    bool disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_disarmed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    bool m_rescued = false;
    std::thread m_thread;
};

} // namespace calendar_test
