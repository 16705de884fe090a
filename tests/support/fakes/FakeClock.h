#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <mutex>

namespace testing::orvinta {

// A clock that stands still until moved.
class FakeClock : public platform::Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc()))
        : m_now(std::move(start))
    {
    }
    QDateTime now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(const QDateTime& t)
    {
        std::lock_guard lock(m_mutex);
        m_now = t;
    }
    void advance(qint64 ms)
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addMSecs(ms);
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
};

} // namespace testing::orvinta
