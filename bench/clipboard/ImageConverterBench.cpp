// Measures the image converter against plain Qt work on the same photos, in one run:
//   image_bench convert     20 photos of 4000×3000 to JPEG at 1600 px through the converter's jobs
//                           (four helpers at a time), against QImageReader/QImageWriter doing the
//                           same in this process on four threads
//   image_bench thumbnails  the shelf's 160 px thumbnails of those photos against full decodes
// Each figure is the median of a few rounds; exits non-zero when the ratio is over its limit.
#include "../BenchSupport.h"
#include "clipboard/ImageConverter.h"
#include "clipboard/ShelfItemView.h"
#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPhotos = 20;
constexpr int kSide = 1600;

// A photo-like picture: smooth gradients with fine noise, so JPEG has real work to do.
QImage photo(quint32 seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(16));
            line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28 + noise) & 255);
        }
    }
    return image;
}

using BenchSupport::median;
using BenchSupport::report;
using BenchSupport::timed;

QStringList makePhotos(const QString& folder)
{
    QStringList paths;
    const QImage first = photo(1);
    for (int i = 0; i < kPhotos; ++i) {
        const QString path = QString("%1/photo%2.jpg").arg(folder).arg(i, 2, 10, QChar('0'));
        // One picture written under twenty names: decoding costs the same, making them does not.
        if (i == 0)
            QImageWriter(path, "jpeg").write(first);
        else
            QFile::copy(paths.first(), path);
        paths << path;
    }
    return paths;
}

// What the helper does for one photo, here in process.
void convertInProcess(const QString& source, const QString& output)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    reader.setScaledSize(reader.size().scaled(kSide, kSide, Qt::KeepAspectRatio));
    QImageWriter writer(output, "jpeg");
    writer.setQuality(80);
    if (!writer.write(reader.read()))
        std::abort();
}

void removeOutputs(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList({ "*-converted*", "*.out.jpg" }, QDir::Files))
        QFile::remove(folder + "/" + name);
}

int convert(const QString& folder)
{
    const QStringList photos = makePhotos(folder);
    QList<QUrl> urls;
    for (const QString& p : photos)
        urls << QUrl::fromLocalFile(p);
    auto child = platform::ChildProcess::createDefault();
    ImageConverter converter(*child, QCoreApplication::applicationDirPath() + "/../../src/shell/orvinta-imagetool", 4);
    std::vector<double> baseline, measured;
    for (int round = 0; round < 3; ++round) {
        removeOutputs(folder);
        baseline.push_back(timed([&] {
            QThreadPool pool;
            pool.setMaxThreadCount(4);
            for (const QString& p : photos)
                pool.start([p] { convertInProcess(p, p + ".out.jpg"); });
            pool.waitForDone();
        }));
        removeOutputs(folder);
        measured.push_back(timed([&] {
            converter.convert(urls, ImageFormat::Jpeg, 80, kSide);
            converter.waitForJobs();
            while (converter.busy() > 0)
                QCoreApplication::processEvents();
        }));
        for (const ConvertedImage& r : converter.results()) {
            if (!r.ok)
                std::abort();
        }
    }
    return report("convert 20 photos of 4000x3000 to JPEG at 1600 px", median(measured), median(baseline), 1.3);
}

int thumbnails(const QString& folder)
{
    const QStringList photos = makePhotos(folder);
    std::vector<double> baseline, measured;
    for (int round = 0; round < 3; ++round) {
        baseline.push_back(timed([&] {
            for (const QString& p : photos) {
                QImageReader reader(p);
                reader.setAutoTransform(true);
                if (reader.read().isNull())
                    std::abort();
            }
        }));
        measured.push_back(timed([&] {
            for (const QString& p : photos) {
                if (ShelfItemView::loadThumbnail(p).isNull())
                    std::abort();
            }
        }));
    }
    return report("160 px thumbnails of 20 photos of 4000x3000", median(measured), median(baseline), 0.3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString mode = argc > 1 ? argv[1] : "";
    if (mode == "convert")
        return convert(root.path());
    if (mode == "thumbnails")
        return thumbnails(root.path());
    std::fprintf(stderr, "usage: image_bench convert|thumbnails\n");
    return 2;
}
