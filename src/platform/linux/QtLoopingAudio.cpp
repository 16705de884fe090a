// Looping playback through Qt Multimedia: the whole sound is decoded once into memory and an
// audio sink pulls it round and round, so the loop point has no gap.
#include "platform/LoopingAudio.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>
#include <cmath>

namespace platform {
namespace {

struct Pcm {
    QAudioFormat format;
    QByteArray samples;
};

// 16-bit PCM from a RIFF/WAVE file; nothing for any other layout.
std::optional<Pcm> readWav(const QByteArray& file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<QAudioFormat> format;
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
            QAudioFormat fmt;
            fmt.setSampleRate(int(rate));
            fmt.setChannelCount(channels);
            fmt.setSampleFormat(QAudioFormat::Int16);
            format = fmt;
        } else if (id == "data" && format) {
            const qsizetype frame = format->bytesPerFrame();
            const qsizetype usable = qsizetype(size) / frame * frame;
            if (usable == 0)
                return std::nullopt;
            return Pcm { *format, file.mid(body, usable) };
        }
        pos = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

// An endless stream over one buffer: reads wrap from its end to its start.
class LoopDevice : public QIODevice {
public:
    explicit LoopDevice(QByteArray data, QObject* parent)
        : QIODevice(parent)
        , m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        qint64 done = 0;
        while (done < max) {
            const qint64 n = std::min<qint64>(max - done, m_data.size() - m_pos);
            memcpy(out + done, m_data.constData() + m_pos, size_t(n));
            done += n;
            m_pos = (m_pos + n) % m_data.size();
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

class QtLoopingPlayer : public QObject, public LoopingPlayer {
public:
    explicit QtLoopingPlayer(Pcm pcm)
        : m_sink(QMediaDevices::defaultAudioOutput(), pcm.format, this)
        , m_device(std::move(pcm.samples), this)
    {
        m_clock.start();
        m_sink.setVolume(0);
        m_fadeTick.setInterval(20);
        connect(&m_fadeTick, &QTimer::timeout, this, [this] { stepFade(); });
    }

    double volume() const override { return m_ramp.at(m_clock.elapsed()); }

    void setVolume(double v) override
    {
        m_fadeTick.stop();
        m_ramp = VolumeRamp { v, v, 0, 0 };
        m_sink.setVolume(v);
    }

    void fadeTo(double v, double seconds) override
    {
        const double ms = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) * 1000 : 0;
        m_ramp = VolumeRamp { volume(), v, m_clock.elapsed(), qint64(ms) };
        stepFade();
        if (!m_ramp.finishedAt(m_clock.elapsed()))
            m_fadeTick.start();
    }

    void play() override
    {
        m_playing = true;
        if (m_sink.state() == QAudio::SuspendedState)
            m_sink.resume();
        else if (m_sink.state() != QAudio::ActiveState && m_sink.state() != QAudio::IdleState)
            m_sink.start(&m_device);
    }

    void pause() override
    {
        m_playing = false;
        if (m_sink.state() == QAudio::ActiveState || m_sink.state() == QAudio::IdleState)
            m_sink.suspend();
    }

    bool isPlaying() const override { return m_playing; }

private:
    void stepFade()
    {
        const qint64 now = m_clock.elapsed();
        m_sink.setVolume(m_ramp.at(now));
        if (m_ramp.finishedAt(now))
            m_fadeTick.stop();
    }

    QAudioSink m_sink;
    LoopDevice m_device;
    QElapsedTimer m_clock;
    QTimer m_fadeTick;
    VolumeRamp m_ramp;
    bool m_playing = false;
};

class QtLoopingAudio : public LoopingAudio {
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
        return std::make_shared<QtLoopingPlayer>(std::move(*pcm));
    }
};

} // namespace

std::shared_ptr<LoopingAudio> LoopingAudio::createDefault()
{
    return std::make_shared<QtLoopingAudio>();
}

} // namespace platform
