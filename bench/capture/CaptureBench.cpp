// Measures the capture helper on the running X server, in one run:
//   capture_bench shot     "orvinta-capture -x" from start to PNG written, against a bare Qt
//                          program grabbing the screen and writing the same PNG (limit 1.5×)
//   capture_bench record   a 10 s recording at 30 fps: the frames the movie holds against the
//                          frames 10 s of screen should give (at least 90 %)
// Exits non-zero when a limit is missed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

double runMs(const QString& program, const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int shot(int rounds)
{
    QTemporaryDir dir;
    std::vector<double> helper;
    std::vector<double> baseline;
    for (int i = 0; i < rounds; ++i) {
        // Taken in turns, so both see the same machine.
        const double b = runMs(BASELINE_PROGRAM, { dir.filePath(QStringLiteral("b%1.png").arg(i)) });
        const double h = runMs(HELPER_PROGRAM, { "-x", dir.filePath(QStringLiteral("h%1.png").arg(i)) });
        if (b < 0 || h < 0) {
            fprintf(stderr, "capture_bench: a capture failed\n");
            return 1;
        }
        baseline.push_back(b);
        helper.push_back(h);
    }
    const double ratio = median(helper) / median(baseline);
    printf("full-screen shot: helper %.1f ms, bare Qt grab %.1f ms, ratio %.2f (limit 1.50)\n", median(helper),
        median(baseline), ratio);
    return ratio <= 1.5 ? 0 : 1;
}

int record(int seconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("movie.mov");
    QProcess p;
    p.start(HELPER_PROGRAM, { "-v", "-x", path });
    if (!p.waitForStarted(10000))
        return 1;
    // Counted from the first frame written: starting the encoder is not recording.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(path).size() == 0 && waited.elapsed() < 20000)
        QThread::msleep(10);
    QElapsedTimer recorded;
    recorded.start();
    QThread::msleep(seconds * 1000);
    const double elapsed = recorded.nsecsElapsed() / 1e9;
    ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        fprintf(stderr, "capture_bench: the recording failed: %s\n", p.readAllStandardError().constData());
        return 1;
    }
    QProcess probe;
    probe.start("ffprobe", { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames,duration", "-of", "csv=p=0", path });
    probe.waitForFinished(60000);
    // The grabber stamps frames by the clock, so a frame it missed is a gap in the movie's time.
    const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split(',');
    const double duration = fields.value(0).toDouble();
    const int frames = fields.value(1).toInt();
    const double expected = duration * 30;
    const double kept = expected > 0 ? frames / expected : 0;
    printf("recording: %d frames in a %.1f s movie (%.1f s asked for) at 30 fps, %.1f %% of %.0f kept (limit 90 %%)\n",
        frames, duration, elapsed, kept * 100, expected);
    return kept >= 0.9 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (what == QLatin1String("shot"))
        return shot(argc > 2 ? atoi(argv[2]) : 15);
    if (what == QLatin1String("record"))
        return record(argc > 2 ? atoi(argv[2]) : 10);
    fprintf(stderr, "usage: capture_bench shot [rounds] | record [seconds]\n");
    return 2;
}
