#pragma once

#include <QHash>
#include <QtGlobal>
#include <optional>

// What a process and every process it started cost while it rests: CPU time and wake-ups (each
// time one of their threads went to sleep and was woken again), read from /proc.
class ProcessActivity {
public:
    struct Thread {
        // Time on a CPU, in nanoseconds.
        qint64 cpuNs = 0;
        qint64 voluntarySwitches = 0;
    };
    struct Sample {
        // By thread id.
        QHash<qint64, Thread> threads;
        // CPU seconds of the children the processes have waited for.
        double reapedSeconds = 0;
    };

    explicit ProcessActivity(qint64 pid)
        : m_pid(pid)
    {
    }

    // None when the process has ended.
    std::optional<Sample> sample() const;

    // From one sample to a later one. A thread that ended in between no longer counts; one that
    // started counts from its start.
    static double cpuSeconds(const Sample& before, const Sample& after);
    static qint64 wakeUps(const Sample& before, const Sample& after);

private:
    qint64 m_pid;
};
