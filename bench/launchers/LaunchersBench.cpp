// Measures the launcher tools, each in one run:
//   launchers_bench emoji      showing the results of a one-letter query (hundreds of emoji)
//                              against showing the 24 recent emoji, each drawn once
//   launchers_bench prompter   a frame of the running teleprompter reader with a 5,000-word script
//                              against a 20-word one, and the paints of a paused reader over 2 s
// Each figure is the median of several rounds; exits non-zero when a limit is missed.
#include "../BenchSupport.h"
#include "launchers/EmojiGrid.h"
#include "launchers/EmojiLibrary.h"
#include "launchers/EmojiView.h"
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "launchers/PrompterView.h"
#include "launchers/PrompterWindowController.h"
#include "launchers/ScriptReader.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/fakes/FakePasteboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::timed;

int emoji(const QString& root)
{
    platform::Defaults defaults(root + "/settings.json");
    QStringList recents;
    for (int i = 0; i < 24; ++i)
        recents << EmojiLibrary::all()[i * 7].emoji;
    defaults.setString("emoji_recents", recents.join(' '));
    testing::orvinta::FakePasteboard pasteboard;
    EmojiView view(defaults, pasteboard);
    view.resize(420, 260);
    view.show();
    QApplication::processEvents();

    const int rounds = 40;
    std::vector<double> recent;
    std::vector<double> search;
    int results = 0;
    for (int i = 0; i < rounds; ++i) {
        view.setQuery(QString());
        view.selectGroup("Recent");
        QApplication::processEvents();
        // Away from the recents first, so that each round builds them anew.
        view.selectGroup("Flags");
        recent.push_back(timed([&] {
            view.selectGroup("Recent");
            view.grab();
        }));
        search.push_back(timed([&] {
            view.setQuery("a");
            view.grab();
        }));
        results = int(view.shown().size());
    }
    const double r = median(recent);
    const double s = median(search);
    const double limit = 2.0;
    std::printf("emoji: %d results of \"a\" in %.2f ms against 24 recents in %.2f ms, ratio %.2f (limit %.2f)\n",
        results, s, r, s / r, limit);
    return s / r <= limit ? 0 : 1;
}

QString script(int words)
{
    static const QStringList pool { "the", "teleprompter", "reads", "a", "script", "aloud,", "line", "by", "line." };
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << pool[i % pool.size()];
    return out.join(' ');
}

// Cost of one frame in milliseconds, drawn as the running reader's timer would draw it; 0 when
// the frames were not drawn.
double frameCost(ScriptReader* reader)
{
    constexpr int kFrames = 100;
    const int before = reader->paintCount();
    const double ms = timed([&] {
        for (int i = 0; i < kFrames; ++i)
            reader->repaint();
    });
    return reader->paintCount() - before == kFrames ? ms / kFrames : 0;
}

int prompter(const QString& root)
{
    platform::Defaults defaults(root + "/settings.json");
    PrompterStore store(platform::Clock::createDefault());
    PrompterWindowController window(defaults, store);
    PrompterView view(defaults, store, window);
    view.resize(680, 260);
    view.show();
    ScriptReader* reader = view.reader();
    for (int i = 0; i < 100 && reader->paintCount() == 0; ++i)
        BenchSupport::wait(50);

    // The two scripts take turns, so that a change in the machine's load weighs on both.
    const int words[2] = { 20, 5000 };
    std::vector<double> costs[2];
    for (int round = 0; round < 15; ++round) {
        for (int i = 0; i < 2; ++i) {
            defaults.setString(PrompterSettings::kScript, script(words[i]));
            if (!store.running())
                store.toggle(reader->speed(), reader->maxOffset());
            reader->repaint(); // lays the new script out, once
            costs[i].push_back(frameCost(reader));
        }
    }
    const double cost[2] = { median(costs[0]), median(costs[1]) };
    if (*std::min_element(costs[0].begin(), costs[0].end()) <= 0
        || *std::min_element(costs[1].begin(), costs[1].end()) <= 0) {
        std::fprintf(stderr, "prompter: the reader was not drawn\n");
        return 1;
    }
    const double limit = 1.5;
    const double ratio = cost[1] / cost[0];
    std::printf("prompter frame: %.3f ms with %d words against %.3f ms with %d words, ratio %.2f (limit %.2f)\n",
        cost[1], words[1], cost[0], words[0], ratio, limit);

    store.toggle(reader->speed(), reader->maxOffset());
    BenchSupport::wait(200);
    const int before = reader->paintCount();
    BenchSupport::wait(2000);
    const int paints = reader->paintCount() - before;
    std::printf("prompter paused: %d paints in 2 s (limit 0)\n", paints);
    return ratio <= limit && paints == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("emoji");
    if (what == QLatin1String("emoji"))
        return emoji(root.path());
    if (what == QLatin1String("prompter"))
        return prompter(root.path());
    std::fprintf(stderr, "usage: launchers_bench emoji|prompter\n");
    return 2;
}
