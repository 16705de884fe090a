#include "launchers/PrompterStore.h"

#include <cmath>

namespace {

// Lifts negative and not-a-number values to 0.
double raised(double v)
{
    return std::isnan(v) || v < 0 ? 0.0 : v;
}

// The position rule: raw and limit raised to 0, then the smaller of the two.
double clamped(double raw, double maxOffset)
{
    const double r = raised(raw);
    const double m = raised(maxOffset);
    return m < r ? m : r;
}

// Asks whichever clock is installed at the moment of each call, so a clock installed later
// (a test's) is honoured by the shared store too.
class InstalledClock : public platform::Clock {
public:
    QDateTime now() const override { return platform::Clock::currentTime(); }
};

} // namespace

PrompterStore::PrompterStore(std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
}

PrompterStore& PrompterStore::shared()
{
    static PrompterStore* store = new PrompterStore(std::make_shared<InstalledClock>());
    return *store;
}

QDateTime PrompterStore::now() const
{
    return m_clock->now();
}

double PrompterStore::offset(const QDateTime& at, double speed, double maxOffset) const
{
    double elapsed = 0;
    if (m_running && m_startedAt)
        elapsed = double(m_startedAt->msecsTo(at)) / 1000.0;
    return clamped(m_base + speed * elapsed, maxOffset);
}

void PrompterStore::toggle(double speed, double maxOffset)
{
    const QDateTime t = now();
    if (m_running) {
        m_base = offset(t, speed, maxOffset);
        m_running = false;
        m_startedAt.reset();
    } else {
        m_running = true;
        m_startedAt = t;
    }
    emit runningChanged(m_running);
}

void PrompterStore::nudge(double by, double speed, double maxOffset)
{
    const QDateTime t = now();
    m_base = clamped(offset(t, speed, maxOffset) + by, maxOffset);
    if (m_running)
        m_startedAt = t;
}

void PrompterStore::restart()
{
    m_base = 0;
    if (m_running)
        m_startedAt = now();
    else
        m_startedAt.reset();
}
