#pragma once

#include <QString>
#include <memory>

namespace platform {

// One sound looping forever without a gap. Volume is a linear gain from 0 to 1.
class LoopingPlayer {
public:
    virtual ~LoopingPlayer() = default;

    // The gain now, part-way through a fade if one runs.
    virtual double volume() const = 0;
    // Sets the gain at once, ending any fade.
    virtual void setVolume(double volume) = 0;
    // Moves the gain from where it is now to `volume`, linearly over `seconds`.
    virtual void fadeTo(double volume, double seconds) = 0;
    virtual void play() = 0;
    // Keeps the position, so play() resumes the loop where it stopped.
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
};

// Makes looping players for the sounds shipped with the program.
class LoopingAudio {
public:
    virtual ~LoopingAudio() = default;

    // A paused player at volume 0 for the sound named `name` (for example "room_rain"); null when
    // the program has no such sound or it cannot be opened.
    virtual std::shared_ptr<LoopingPlayer> makePlayer(const QString& name) = 0;

    static std::shared_ptr<LoopingAudio> createDefault();
};

// A linear gain ramp, measured in milliseconds from any fixed origin.
struct VolumeRamp {
    double from = 0;
    double to = 0;
    qint64 startMs = 0;
    qint64 durationMs = 0;

    double at(qint64 nowMs) const
    {
        if (durationMs <= 0 || nowMs >= startMs + durationMs)
            return to;
        if (nowMs <= startMs)
            return from;
        return from + (to - from) * double(nowMs - startMs) / double(durationMs);
    }
    bool finishedAt(qint64 nowMs) const { return nowMs >= startMs + durationMs; }
};

} // namespace platform
