// The closed-notch pill's wake-ups with a running timer, on a running X server ($DISPLAY):
//   pill_bench     a countdown, then a stopwatch, shown in the pill while the clock stands still:
//                  the pill's paints over 2 s, against the one a changed text would need
// Exits non-zero when either paints more.
#include "BenchSupport.h"
#include "app/ThemeManager.h"
#include "media/NowPlayingService.h"
#include "media/SoundEngine.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "productivity/TimersStore.h"
#include "shell/NotchPillView.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLoopingAudio.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    auto clock = std::make_shared<testing::orvinta::FakeClock>();
    platform::Platform::install<platform::Clock>(clock);
    platform::Defaults defaults(home.path() + "/settings.json");
    defaults.setString("live_activity", "timer");
    LiveActivityCenter center;
    ThemeManager themes(defaults);
    NowPlayingService::Sources sources;
    sources.bridgeInfo = [] { return NowPlayingInfo(); };
    sources.playerSnapshot = [] { return std::nullopt; };
    sources.bridgeArtwork = [] { return QImage(); };
    sources.addressArtwork = [](const QString&) { return QImage(); };
    NowPlayingService nowPlaying(sources, "orvinta.media.pill-bench");
    testing::orvinta::FakeLoopingAudio audio;
    SoundEngine sounds(audio);
    TimersStore timers(defaults, sounds, center);

    const std::pair<const char*, std::function<void()>> timersToRun[] = {
        { "countdown", [&] { timers.countdownStartPause(); } },
        { "stopwatch", [&] {
             timers.countdownStartPause();
             timers.stopwatchStartStop();
         } },
    };
    constexpr int kAllowed = 1;
    int status = 0;
    for (const auto& [what, run] : timersToRun) {
        run();
        PaintCounter counter;
        NotchPillView pill(190, 32, false, NotchPillView::Services { center, themes, defaults, nowPlaying, timers });
        pill.resize(190 + 312, 32 + 8);
        pill.installEventFilter(&counter);
        pill.show();
        // Its shape eases in over 0.2 s; the stopwatch's first second turns at once.
        BenchSupport::wait(1000);
        clock->advance(1);
        BenchSupport::wait(500);
        counter.paints = 0;
        BenchSupport::wait(2000);
        std::printf("pill with a running %s, clock standing still: %d paints in 2 s (limit %d)\n", what,
            counter.paints, kAllowed);
        if (counter.paints > kAllowed)
            status = 1;
    }
    return status;
}
