#pragma once

#include "platform/Clock.h"
#include "platform/LoopingAudio.h"

#include <QHash>
#include <QSet>

namespace testing::orvinta {

// A looping player that plays nothing: its gain follows fades on the installed clock, and it
// remembers what it was asked.
class FakeLoopingPlayer : public platform::LoopingPlayer {
public:
    struct Fade {
        double to;
        double seconds;
        bool operator==(const Fade&) const = default;
    };

    double volume() const override { return m_ramp.at(nowMs()); }
    void setVolume(double v) override { m_ramp = platform::VolumeRamp { v, v, 0, 0 }; }
    void fadeTo(double v, double seconds) override
    {
        fades.push_back({ v, seconds });
        m_ramp = platform::VolumeRamp { volume(), v, nowMs(), qint64(seconds * 1000) };
    }
    void play() override
    {
        playing = true;
        ++plays;
    }
    void pause() override
    {
        playing = false;
        ++pauses;
    }
    bool isPlaying() const override { return playing; }

    // Where the gain is heading (the end of the running fade).
    double target() const { return m_ramp.to; }

    bool playing = false;
    int plays = 0;
    int pauses = 0;
    std::vector<Fade> fades;

private:
    static qint64 nowMs() { return platform::Clock::currentTime().toMSecsSinceEpoch(); }
    platform::VolumeRamp m_ramp;
};

// Players for every name except those listed as missing; each name's player is kept.
class FakeLoopingAudio : public platform::LoopingAudio {
public:
    std::shared_ptr<platform::LoopingPlayer> makePlayer(const QString& name) override
    {
        ++made;
        if (missing.contains(name))
            return nullptr;
        auto p = std::make_shared<FakeLoopingPlayer>();
        players.insert(name, p);
        return p;
    }
    FakeLoopingPlayer* player(const QString& name) const { return players.value(name).get(); }

    QSet<QString> missing;
    QHash<QString, std::shared_ptr<FakeLoopingPlayer>> players;
    int made = 0;
};

} // namespace testing::orvinta
