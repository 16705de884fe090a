// Looping playback straight through libpulse: the whole sound is decoded once into memory and a
// playback stream is fed from it round and round, so the loop point has no gap. The gain is applied
// to the samples here rather than by the server, so a fade moves smoothly and volume() always says
// what is heard. Nothing talks to the sound server until a player first plays.
#include "platform/LoopingAudio.h"
#include "platform/linux/sound/SoundModule.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <pulse/pulseaudio.h>

namespace platform {
namespace {

// How much audio the server keeps queued ahead: short, so a new gain is heard soon.
constexpr pa_usec_t kTargetLatencyUs = 100 * 1000;

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double sanitisedGain(double gain)
{
    return std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 0.0;
}

struct Pcm {
    pa_sample_spec spec {};
    std::vector<qint16> samples; // interleaved, native byte order
};

// 16-bit PCM from a RIFF/WAVE file; nothing for any other layout.
std::optional<Pcm> readWav(const QByteArray& file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<pa_sample_spec> spec;
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const QByteArray id = file.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (size > quint32(file.size() - body))
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            const char* f = file.constData() + body;
            const auto tag = qFromLittleEndian<quint16>(f);
            const auto channels = qFromLittleEndian<quint16>(f + 2);
            const auto rate = qFromLittleEndian<quint32>(f + 4);
            const auto bits = qFromLittleEndian<quint16>(f + 14);
            if (tag != 1 || bits != 16 || channels == 0 || channels > 8 || rate == 0 || rate > 192000)
                return std::nullopt;
            spec = pa_sample_spec { PA_SAMPLE_S16NE, rate, quint8(channels) };
        } else if (id == "data" && spec) {
            const qsizetype frames = qsizetype(size) / (2 * spec->channels);
            if (frames == 0)
                return std::nullopt;
            Pcm pcm { *spec, std::vector<qint16>(size_t(frames * spec->channels)) };
            const char* data = file.constData() + body;
            for (size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = qFromLittleEndian<qint16>(data + 2 * i);
            return pcm;
        }
        pos = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

class PulsePlayer;

// The one connection to the sound server that all players of a PulseLoopingAudio share: a
// threaded main loop (one thread) and a context, both made on the first play(). A context that
// failed or was dropped is replaced on the next play(). Everything but the constructor is called
// with the main loop locked.
class ServerLink {
public:
    ServerLink() = default;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    ~ServerLink()
    {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        dropContext();
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    // Locks the main loop, starting it first if it does not run yet; false when it cannot run.
    bool lock()
    {
        if (!m_loop) {
            pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
            if (!loop)
                return false;
            if (pa_threaded_mainloop_start(loop) < 0) {
                pa_threaded_mainloop_free(loop);
                return false;
            }
            m_loop = loop;
        }
        pa_threaded_mainloop_lock(m_loop);
        return true;
    }
    // Locks the main loop only if it runs: nothing to guard otherwise.
    bool lockIfRunning()
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
        return m_loop != nullptr;
    }
    void unlock() { pa_threaded_mainloop_unlock(m_loop); }

    // A ready context, or null while connecting (the player is then told once it is ready) or when
    // the server cannot be reached.
    pa_context* readyContext(PulsePlayer* waiting);
    void stopWaiting(PulsePlayer* player) { std::erase(m_waiting, player); }

private:
    static void onContextState(pa_context* context, void* data);

    void dropContext()
    {
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::vector<PulsePlayer*> m_waiting;
};

class PulsePlayer : public LoopingPlayer {
public:
    PulsePlayer(Pcm pcm, QByteArray name, std::shared_ptr<ServerLink> link)
        : m_pcm(std::move(pcm))
        , m_name(std::move(name))
        , m_link(std::move(link))
    {
    }

    ~PulsePlayer() override
    {
        // Once this returns no callback of the server thread can reach this player.
        if (!m_link->lockIfRunning())
            return;
        m_link->stopWaiting(this);
        closeStream();
        m_link->unlock();
    }

    double volume() const override
    {
        std::lock_guard guard(m_rampLock);
        return m_ramp.at(monotonicMs());
    }

    void setVolume(double v) override
    {
        const double gain = sanitisedGain(v);
        std::lock_guard guard(m_rampLock);
        m_ramp = VolumeRamp { gain, gain, 0, 0 };
    }

    void fadeTo(double v, double seconds) override
    {
        const double ms = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) * 1000 : 0;
        const qint64 now = monotonicMs();
        std::lock_guard guard(m_rampLock);
        m_ramp = VolumeRamp { m_ramp.at(now), sanitisedGain(v), now, qint64(ms) };
    }

    void play() override
    {
        m_playing = true;
        if (!m_link->lock())
            return;
        if (m_stream && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            setCorked(false);
        else if (pa_context* context = m_link->readyContext(this))
            openStream(context);
        m_link->unlock();
    }

    void pause() override
    {
        m_playing = false;
        if (!m_link->lockIfRunning())
            return;
        m_link->stopWaiting(this);
        setCorked(true);
        m_link->unlock();
    }

    bool isPlaying() const override { return m_playing; }

    // With the main loop locked: from play(), or from the server thread once the context it
    // waited for is ready.
    void openStream(pa_context* context)
    {
        closeStream();
        pa_channel_map map;
        pa_channel_map_init_extend(&map, m_pcm.spec.channels, PA_CHANNEL_MAP_DEFAULT);
        m_stream = pa_stream_new(context, m_name.constData(), &m_pcm.spec, &map);
        if (!m_stream)
            return;
        m_corked = false;
        pa_stream_set_state_callback(m_stream, onStreamState, this);
        pa_stream_set_write_callback(m_stream, onWrite, this);
        const auto target = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &m_pcm.spec));
        const pa_buffer_attr attr { uint32_t(-1), target, uint32_t(-1), uint32_t(-1), uint32_t(-1) };
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            closeStream();
    }

private:
    static void onStreamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulsePlayer*>(data);
        // A pause that came while the stream was being set up takes effect now.
        if (pa_stream_get_state(stream) == PA_STREAM_READY && self->m_corked) {
            self->m_corked = false;
            self->setCorked(true);
        }
    }

    static void onWrite(pa_stream* stream, size_t bytes, void* data)
    {
        static_cast<PulsePlayer*>(data)->fill(stream, bytes);
    }

    void fill(pa_stream* stream, size_t bytes)
    {
        void* buffer = nullptr;
        if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || !buffer)
            return;
        const size_t channels = m_pcm.spec.channels;
        const size_t frames = bytes / (2 * channels);
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        auto* out = static_cast<qint16*>(buffer);
        VolumeRamp ramp;
        {
            std::lock_guard guard(m_rampLock);
            ramp = m_ramp;
        }
        const qint64 now = monotonicMs();
        const double rate = m_pcm.spec.rate;
        const bool steady = ramp.finishedAt(now);
        const double steadyGain = ramp.at(now);
        const size_t loopFrames = m_pcm.samples.size() / channels;
        for (size_t i = 0; i < frames; ++i) {
            const double gain = steady ? steadyGain : ramp.at(now + qint64(double(i) * 1000 / rate));
            const qint16* in = m_pcm.samples.data() + m_position * channels;
            for (size_t c = 0; c < channels; ++c)
                *out++ = qint16(std::lround(in[c] * gain));
            m_position = (m_position + 1) % loopFrames;
        }
        pa_stream_write(stream, buffer, frames * 2 * channels, nullptr, 0, PA_SEEK_RELATIVE);
    }

    void setCorked(bool corked)
    {
        if (!m_stream)
            return;
        if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
            m_corked = corked;
            return;
        }
        if (pa_operation* op = pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
    }

    void closeStream()
    {
        if (!m_stream)
            return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    const Pcm m_pcm;
    const QByteArray m_name;
    const std::shared_ptr<ServerLink> m_link;
    bool m_playing = false;

    mutable std::mutex m_rampLock;
    VolumeRamp m_ramp;

    // Guarded by the main loop lock.
    pa_stream* m_stream = nullptr;
    bool m_corked = false; // asked for before the stream was ready
    size_t m_position = 0; // the next frame of the loop to send
};

pa_context* ServerLink::readyContext(PulsePlayer* waiting)
{
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        dropContext();
    if (!m_context) {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Orvinta");
        if (!m_context)
            return nullptr;
        pa_context_set_state_callback(m_context, onContextState, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return nullptr;
        }
    }
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return m_context;
    if (std::find(m_waiting.begin(), m_waiting.end(), waiting) == m_waiting.end())
        m_waiting.push_back(waiting);
    return nullptr;
}

void ServerLink::onContextState(pa_context* context, void* data)
{
    auto* self = static_cast<ServerLink*>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        for (PulsePlayer* player : std::exchange(self->m_waiting, {}))
            player->openStream(context);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // The players stay silent until a later play() connects again.
        self->m_waiting.clear();
    }
}

class PulseLoopingAudio : public LoopingAudio {
public:
    std::shared_ptr<LoopingPlayer> makePlayer(const QString& name) override
    {
        // Sounds are embedded by the build; a name is only ever one of ours, never a path.
        if (name.isEmpty() || name.contains('/') || name.contains(".."))
            return nullptr;
        QFile file(":/sounds/" + name + ".wav");
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        auto pcm = readWav(file.readAll());
        if (!pcm)
            return nullptr;
        return std::make_shared<PulsePlayer>(std::move(*pcm), name.toUtf8(), m_link);
    }

private:
    // Shared with the players, so the server thread outlives whichever of them goes last.
    const std::shared_ptr<ServerLink> m_link = std::make_shared<ServerLink>();
};

} // namespace

std::unique_ptr<LoopingAudio> sound::makePulseLoopingAudio()
{
    return std::make_unique<PulseLoopingAudio>();
}

} // namespace platform
