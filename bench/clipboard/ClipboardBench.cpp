// Measures the clipboard history against plain Qt work on the same data, in one run:
//   clipboard_bench load     a 150-clip history with 25 pictures of 1920×1080: creating the store
//                            and building the tab, against reading those files with QFile
//   clipboard_bench capture  a copied 3840×2160 picture: the poll that decodes it, encodes it as
//                            PNG and writes it, against QImageWriter encoding the image alone
//   clipboard_bench texts    20 copies of 5 MB texts, one a poll apart, found by the store's own
//                            polling: bytes written, resident memory and the history file's size,
//                            each against a bound
// Each timed figure is the median of several rounds; exits non-zero when a figure is over its limit.
#include "../BenchSupport.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
#include <QFileInfo>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSupport::median;
using BenchSupport::timed;

using testing::orvinta::FakePasteboard;
using testing::orvinta::FakeWorkspace;

// A picture with the mix of flat areas, gradients and noise of a real screenshot or photo.
QImage picture(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const bool flat = (x / 240 + y / 180) % 3 == 0;
            const int noise = flat ? 0 : int(random.bounded(24));
            line[x] = qRgb((x * 255 / w + noise) & 255, (y * 255 / h + noise) & 255, ((x + y) / 8 + noise) & 255);
        }
    }
    return image;
}

int report(const char* what, double measured, double baseline, double limit)
{
    const double ratio = measured / baseline;
    std::printf("%s: %.2f ms against %.2f ms baseline, ratio %.2f (limit %.2f)\n", what, measured, baseline, ratio, limit);
    return ratio <= limit ? 0 : 1;
}

int load(const QString& root)
{
    const QString folder = root + "/clipboard";
    QDir().mkpath(folder);
    QList<ClipItem> items;
    QStringList files { folder + "/history.json" };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 150; ++i) {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.source = "Editor";
        item.sourceBundle = "org.gnome.TextEditor";
        item.date = now.addSecs(-60 * i);
        if (i % 6 == 0 && i / 6 < 25) {
            item.kind = ClipItem::Kind::Image;
            item.imageFile = ClipItem::newImageName();
            item.imageSize = "1920 × 1080";
            picture(1920, 1080, quint32(i)).save(folder + "/" + *item.imageFile, "png");
            files << folder + "/" + *item.imageFile;
        } else {
            item.text = QString("Copied text number %1 with a few words in it").arg(i);
        }
        items << item;
    }
    QFile history(folder + "/history.json");
    history.open(QIODevice::WriteOnly);
    history.write(ClipRecord::encode(items));
    history.close();

    platform::Defaults defaults(root + "/settings.json");
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    platform::Clock clock;
    std::vector<double> baseline, measured;
    for (int round = 0; round < 9; ++round) {
        baseline.push_back(timed([&] {
            qint64 bytes = 0;
            for (const QString& f : files) {
                QFile file(f);
                file.open(QIODevice::ReadOnly);
                bytes += file.readAll().size();
            }
            if (bytes == 0)
                std::abort();
        }));
        measured.push_back(timed([&] {
            ClipboardStore store(pasteboard, workspace, defaults, clock, folder);
            ClipboardView view(store, defaults, workspace);
            view.resize(720, 200);
            view.ensurePolished();
            if (store.items().size() != 150 || view.cards().size() != 60)
                std::abort();
        }));
    }
    return report("load 150 clips (25 pictures) and build the tab", median(measured), median(baseline), 1.5);
}

int capture(const QString& root)
{
    const QImage image = picture(3840, 2160, 7);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
    }
    platform::Defaults defaults(root + "/settings.json");
    FakeWorkspace workspace;
    platform::Clock clock;
    // The copied bytes are decoded as the real clipboard decodes them.
    class PngPasteboard : public FakePasteboard {
    public:
        QByteArray bytes;
        std::optional<QImage> image() const override
        {
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            QImage decoded = QImageReader(&buffer).read();
            return decoded.isNull() ? std::nullopt : std::optional<QImage>(decoded);
        }
    } pasteboard;
    pasteboard.bytes = png;

    std::vector<double> baseline, measured;
    for (int round = 0; round < 5; ++round) {
        baseline.push_back(timed([&] {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            if (!QImageWriter(&buffer, "png").write(image))
                std::abort();
        }));
        QDir(root + "/capture").removeRecursively();
        ClipboardStore store(pasteboard, workspace, defaults, clock, root + "/capture");
        pasteboard.copy({ { "image/png" }, {}, {}, std::nullopt, std::nullopt });
        measured.push_back(timed([&] {
            store.poll();
            QCoreApplication::processEvents();
            if (store.items().size() != 1)
                std::abort();
        }));
    }
    return report("capture a 3840x2160 picture", median(measured), median(baseline), 1.2);
}

// A counter of the process's /proc/self/status or /proc/self/io, in its own unit (KiB or bytes).
qint64 procFigure(const char* file, const QByteArray& name)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int texts(const QString& root)
{
    constexpr int kCopies = 20;
    constexpr double kMiB = 1024.0 * 1024.0;
    constexpr double kWrittenLimitMiB = 150, kResidentLimitMiB = 120, kFileLimitMiB = 10;
    // A user copying one thing after another.
    constexpr int kBetweenCopiesMs = 800;
    platform::Defaults defaults(root + "/settings.json");
    FakeWorkspace workspace;
    platform::Clock clock;
    // Each read decodes the owner's bytes afresh, as the real clipboard does.
    class Utf8Pasteboard : public FakePasteboard {
    public:
        QByteArray bytes;
        std::optional<QString> text() const override { return QString::fromUtf8(bytes); }
    } pasteboard;
    const QString folder = root + "/texts";
    ClipboardStore store(pasteboard, workspace, defaults, clock, folder);
    store.start();
    const qint64 written0 = procFigure("/proc/self/io", "wchar");
    for (int i = 0; i < kCopies; ++i) {
        QByteArray text(5 * 1000 * 1000, 'a' + char(i % 26));
        text.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        pasteboard.bytes = text;
        pasteboard.copyText(QString());
        BenchSupport::wait(kBetweenCopiesMs);
    }
    BenchSupport::wait(ClipboardStore::saveDelayMs + kBetweenCopiesMs);
    store.flush();
    pasteboard.bytes.clear();
    const double written = double(procFigure("/proc/self/io", "wchar") - written0) / kMiB;
    const double resident = double(procFigure("/proc/self/status", "VmRSS")) / 1024.0;
    const double file = double(QFileInfo(folder + "/history.json").size()) / kMiB;
    std::printf("20 copies of 5 MB texts: %.1f MiB written (limit %.0f), %.1f MiB resident (limit %.0f), "
                "history file %.2f MiB (limit %.0f)\n",
        written, kWrittenLimitMiB, resident, kResidentLimitMiB, file, kFileLimitMiB);
    return written < kWrittenLimitMiB && resident < kResidentLimitMiB && file < kFileLimitMiB ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString mode = argc > 1 ? argv[1] : "";
    if (mode == "load")
        return load(root.path());
    if (mode == "capture")
        return capture(root.path());
    if (mode == "texts")
        return texts(root.path());
    std::fprintf(stderr, "usage: clipboard_bench load|capture|texts\n");
    return 2;
}
