// Measures the clipboard history against plain Qt work on the same data, in one run:
//   clipboard_bench load     a 150-clip history with 25 pictures of 1920×1080: creating the store
//                            and building the tab, against reading those files with QFile
//   clipboard_bench capture  a copied 3840×2160 picture: the poll that decodes it, encodes it as
//                            PNG and writes it, against QImageWriter encoding the image alone
// Each figure is the median of several rounds; exits non-zero when the ratio is over its limit.
#include "../BenchSupport.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <QApplication>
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
    std::fprintf(stderr, "usage: clipboard_bench load|capture\n");
    return 2;
}
