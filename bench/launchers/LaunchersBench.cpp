// Measures the emoji picker's grid in one run:
//   launchers_bench emoji   showing the results of a one-letter query (hundreds of emoji) against
//                           showing the 24 recent emoji, each drawn once
// Each figure is the median of several rounds; exits non-zero when the ratio is over its limit.
#include "../BenchSupport.h"
#include "launchers/EmojiGrid.h"
#include "launchers/EmojiLibrary.h"
#include "launchers/EmojiView.h"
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("emoji");
    if (what == QLatin1String("emoji"))
        return emoji(root.path());
    std::fprintf(stderr, "usage: launchers_bench emoji\n");
    return 2;
}
