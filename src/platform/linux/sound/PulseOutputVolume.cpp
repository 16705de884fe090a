/*
 * Reads and writes the volume of the sound server's default sink through libpulse, driving the
 * library's main loop by hand on the calling thread. get() and set() first make sure of a ready
 * context, then issue an operation whose callback fills a struct on their own stack, and turn the
 * loop until that struct says done. Each wait has its own deadline, so one set() can go through
 * three: connecting, reading and writing. A wait that fails drops the whole connection, and the
 * next call builds a new one.
 */
#include "platform/linux/sound/PulseOutputVolume.h"

#include <QDeadlineTimer>
#include <pulse/pulseaudio.h>

namespace platform {
namespace {

constexpr int kDeadlineMs = 1000;
const char* const kDefaultSink = "@DEFAULT_SINK@";

struct SinkReading {
    bool done = false;
    std::optional<pa_cvolume> volume;
};

// An entry arrives with eol 0; a non-zero eol marks the end of the list or an error. Both kinds of
// ending finish the wait, so a failed query shows as done without a volume.
void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* reading = static_cast<SinkReading*>(data);
    if (info && !reading->volume)
        reading->volume = info->volume;
    if (eol != 0)
        reading->done = true;
}

struct Outcome {
    bool done = false;
    bool ok = false;
};

void onSuccess(pa_context*, int success, void* data)
{
    auto* outcome = static_cast<Outcome*>(data);
    outcome->ok = success != 0;
    outcome->done = true;
}

} // namespace

PulseOutputVolume::PulseOutputVolume(QByteArray server)
    : m_server(std::move(server))
{
}

PulseOutputVolume::~PulseOutputVolume()
{
    disconnect();
}

std::optional<double> PulseOutputVolume::get()
{
    if (!connect())
        return std::nullopt;
    SinkReading reading;
    if (!run(pa_context_get_sink_info_by_name(m_context, kDefaultSink, onSinkInfo, &reading),
            [&] { return reading.done; })
        || !reading.volume)
        return std::nullopt;
    // PA_VOLUME_NORM stands for 100 %, so an average of half that gives 0.5, and a sink amplified
    // beyond it reads as 1.0.
    const double v = double(pa_cvolume_avg(&*reading.volume)) / double(PA_VOLUME_NORM);
    return std::clamp(v, 0.0, 1.0);
}

bool PulseOutputVolume::set(double volume)
{
    if (!connect())
        return false;
    SinkReading reading;
    if (!run(pa_context_get_sink_info_by_name(m_context, kDefaultSink, onSinkInfo, &reading),
            [&] { return reading.done; })
        || !reading.volume)
        return false;
    // std::clamp would let NaN through, so a non-finite volume, infinity included, becomes 0.
    const double clamped = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    // The copy supplies the sink's channel count; each channel then gets the same level.
    pa_cvolume target = *reading.volume;
    pa_cvolume_set(&target, target.channels, pa_volume_t(std::lround(clamped * PA_VOLUME_NORM)));
    Outcome outcome;
    return run(pa_context_set_sink_volume_by_name(m_context, kDefaultSink, &target, onSuccess, &outcome),
               [&] { return outcome.done; })
        && outcome.ok;
}

bool PulseOutputVolume::connect()
{
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    disconnect();
    m_loop = pa_mainloop_new();
    if (!m_loop)
        return false;
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Orvinta");
    if (!m_context) {
        disconnect();
        return false;
    }
    const char* server = m_server.isEmpty() ? nullptr : m_server.constData();
    if (pa_context_connect(m_context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        disconnect();
        return false;
    }
    // A failed or terminated context also ends the wait, so a refused connection does not use up
    // the deadline.
    const bool ready = iterateUntil([this] {
        const pa_context_state_t s = pa_context_get_state(m_context);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    }) && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    if (!ready)
        disconnect();
    return ready;
}

void PulseOutputVolume::disconnect()
{
    // The context works through the loop's API, so it must go first, while the loop still exists.
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseOutputVolume::iterateUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(kDeadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // The loop takes microseconds: 250 ms left becomes 250000. At least 1 ms is asked for, as
        // the deadline may pass just after the check above.
        const qint64 leftUs = std::max<qint64>(deadline.remainingTime(), 1) * 1000;
        if (pa_mainloop_prepare(m_loop, int(leftUs)) < 0 || pa_mainloop_poll(m_loop) < 0
            || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseOutputVolume::run(pa_operation* op, const std::function<bool()>& done)
{
    if (!op)
        return false;
    const bool finished = iterateUntil(done);
    if (!finished)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    // An unfinished operation must never call back into a caller's frame that has gone.
    if (!finished)
        disconnect();
    return finished;
}

} // namespace platform
