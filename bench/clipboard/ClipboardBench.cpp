// Measures the clipboard history against plain Qt work on the same data, in one run:
//   clipboard_bench load     a 150-clip history with 25 pictures of 1920×1080: creating the store
//                            and building the tab, against reading those files with QFile
//   clipboard_bench cards    the tab over five clips of 1 MB texts, built and painted, against
//                            five of 1 kB
//   clipboard_bench capture  a copied 3840×2160 picture: the poll that decodes it, encodes it as
//                            PNG and writes it, against QImageWriter encoding the image alone
//   clipboard_bench texts    20 copies of 5 MB texts, made by another program (xclip) and refused
//                            for their size: the main thread's time for each, against a kept 1 kB
//                            copy's; bytes written, resident memory and the history file's size,
//                            each against a bound
// Each timed figure is the median of several rounds; exits non-zero when a figure is over its limit.
#include "../BenchSupport.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/JsonFileStore.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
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
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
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
            platform::JsonFileStore::flushAll();
            QCoreApplication::processEvents();
            ClipboardView view(store, defaults, workspace);
            view.resize(720, 200);
            view.ensurePolished();
            if (store.items().size() != 150 || view.cards().size() != 60)
                std::abort();
        }));
    }
    return report("load 150 clips (25 pictures) and build the tab", median(measured), median(baseline), 1.5);
}

QByteArray copyText(int i, qsizetype size);

// The tab opened over five clips of 1 MB texts, against five of 1 kB: building and painting it.
int cards(const QString& root)
{
    platform::Defaults defaults(root + "/settings.json");
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    platform::Clock clock;
    auto tab = [&](const QString& name, qsizetype size) {
        QList<ClipItem> items;
        for (int i = 0; i < 5; ++i) {
            ClipItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipItem::Kind::Text;
            item.text = QString::fromUtf8(copyText(i, size));
            item.source = "Editor";
            item.date = QDateTime::currentDateTimeUtc();
            items << item;
        }
        const QString folder = root + "/" + name;
        QDir().mkpath(folder);
        QFile history(folder + "/history.json");
        history.open(QIODevice::WriteOnly);
        history.write(ClipRecord::encode(items));
        return folder;
    };
    const QString small = tab("small", 1000), large = tab("large", 1000 * 1000);
    auto open = [&](const QString& folder) {
        ClipboardStore store(pasteboard, workspace, defaults, clock, folder);
        platform::JsonFileStore::flushAll();
        QCoreApplication::processEvents();
        std::vector<double> rounds;
        for (int round = 0; round < 7; ++round) {
            rounds.push_back(timed([&] {
                ClipboardView view(store, defaults, workspace);
                view.resize(720, 200);
                // Opening and closing paint the cards many times over.
                for (int paint = 0; paint < 10; ++paint)
                    view.grab();
                if (view.cards().size() != 5)
                    std::abort();
            }));
        }
        return median(rounds);
    };
    const double baseline = open(small);
    return report("open the tab over five 1 MB texts, against five of 1 kB", open(large), baseline, 1.5);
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
        std::unique_ptr<platform::PasteboardReading> startReading(std::chrono::milliseconds) override
        {
            class Decoding : public Reading {
            public:
                explicit Decoding(QByteArray png)
                    : Reading({ { "image/png" }, {}, {}, std::nullopt, std::nullopt }, true)
                    , m_png(std::move(png))
                {
                }
                std::optional<QImage> image() override
                {
                    QBuffer buffer(&m_png);
                    QImage decoded = QImageReader(&buffer).read();
                    return decoded.isNull() ? std::nullopt : std::optional<QImage>(decoded);
                }

            private:
                QByteArray m_png;
            };
            return std::make_unique<Decoding>(bytes);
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
            platform::Background::waitForIdle();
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

// The main thread's CPU time so far, in milliseconds.
double mainThreadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Another program's copy of text (xclip, which sends a long text in parts); returns once the
// clipboard has told us.
bool copyElsewhere(platform::Pasteboard& pasteboard, const QByteArray& text)
{
    const qint64 before = pasteboard.changeCount();
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", "UTF8_STRING", "-i" });
    if (!xclip.waitForStarted(10000))
        return false;
    xclip.write(text);
    xclip.closeWriteChannel();
    if (!xclip.waitForFinished(30000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (pasteboard.changeCount() == before && waited.elapsed() < 10000)
        BenchSupport::wait(5);
    return pasteboard.changeCount() != before;
}

// The i-th copy: size bytes of UTF-8 prose in several scripts, as a page of a document copied whole.
QByteArray copyText(int i, qsizetype size)
{
    const QByteArray line = QString::fromUtf8("Grüße aus Köln, naïve café, Ελληνικά, 数据与文本 ✓ — line ").toUtf8();
    QByteArray text = QByteArray::number(i).rightJustified(8, '0');
    text.reserve(size);
    while (text.size() + line.size() + 9 <= size)
        text += line + QByteArray::number(text.size() % 100000).rightJustified(8, '0') + '\n';
    return text.leftJustified(size, '.');
}

struct PollCost {
    // The main thread's time for the history to take up a copy, in milliseconds, median of all.
    double medianMs = 0;
    // Bytes the process wrote meanwhile (the history's own saves; not the copies handed to xclip).
    qint64 written = 0;
};

PollCost pollCost(ClipboardStore& store, platform::Pasteboard& pasteboard, int copies, qsizetype size)
{
    PollCost cost;
    std::vector<double> costs;
    for (int i = 0; i < copies; ++i) {
        if (!copyElsewhere(pasteboard, copyText(i, size)))
            std::abort();
        const qint64 written = procFigure("/proc/self/io", "wchar");
        const double before = mainThreadMs();
        store.poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
        costs.push_back(mainThreadMs() - before);
        cost.written += procFigure("/proc/self/io", "wchar") - written;
    }
    cost.medianMs = median(costs);
    return cost;
}

int texts(const QString& root)
{
    constexpr int kCopies = 20;
    constexpr double kMiB = 1024.0 * 1024.0;
    constexpr double kWrittenLimitMiB = 150, kResidentLimitMiB = 120, kFileLimitMiB = 10, kCostLimit = 10;
    platform::Defaults defaults(root + "/settings.json");
    FakeWorkspace workspace;
    platform::Clock clock;
    const std::shared_ptr<platform::Pasteboard> pasteboard = platform::Pasteboard::createDefault();
    ClipboardStore store(*pasteboard, workspace, defaults, clock, root + "/texts");

    const PollCost kept = pollCost(store, *pasteboard, kCopies, 1000);
    const PollCost refused = pollCost(store, *pasteboard, kCopies, 5 * 1000 * 1000);
    const qint64 written0 = procFigure("/proc/self/io", "wchar");
    // The save pending after the last copy, and a margin.
    BenchSupport::wait(2 * int(ClipboardStore::saveDelay.count()));
    store.flush();
    const double written
        = double(kept.written + refused.written + procFigure("/proc/self/io", "wchar") - written0) / kMiB;
    const double resident = double(procFigure("/proc/self/status", "VmRSS")) / 1024.0;
    const double file = double(QFileInfo(root + "/texts/history.json").size()) / kMiB;
    int status = report("main thread per refused 5 MB copy, against a kept 1 kB copy", refused.medianMs, kept.medianMs, kCostLimit);
    std::printf("20 copies of 5 MB texts: %.1f MiB written (limit %.0f), %.1f MiB resident (limit %.0f), "
                "history file %.2f MiB (limit %.0f)\n",
        written, kWrittenLimitMiB, resident, kResidentLimitMiB, file, kFileLimitMiB);
    if (written >= kWrittenLimitMiB || resident >= kResidentLimitMiB || file >= kFileLimitMiB)
        status = 1;
    return status;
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
    if (mode == "cards")
        return cards(root.path());
    if (mode == "texts")
        return texts(root.path());
    std::fprintf(stderr, "usage: clipboard_bench load|cards|capture|texts\n");
    return 2;
}
