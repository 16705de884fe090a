#include "platform/HeifImage.h"
#include "platform/ImageFile.h"
#include "support/Deadline.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Whatever a user names like a picture, the read ends: a pipe no one writes to, a device or a
// folder gives no picture, and a real picture is read at the size asked for.
TEST(ImageFileTest, OnlyRegularFilesAreReadAndTheReadAlwaysEnds)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
        int maxSide;
        QSize size; // invalid: no picture
    };
    const Case cases[] = {
        { "picture.png", [](const QString& p) { return picture(800, 200).save(p); }, 160, QSize(160, 40) },
        { "small.png", [](const QString& p) { return picture(100, 50).save(p); }, 160, QSize(100, 50) },
        { "whole.png", [](const QString& p) { return picture(800, 200).save(p); }, 0, QSize(800, 200) },
        { "photo.heic",
            [](const QString& p) {
                const auto heic = platform::HeifImage::encode(picture(320, 240), 80);
                QFile f(p);
                return heic && f.open(QIODevice::WriteOnly) && f.write(*heic) == heic->size();
            },
            160, QSize(160, 120) },
        { "pipe.png", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, 160, QSize() },
        { "device.png", [](const QString& p) { return QFile::link("/dev/zero", p); }, 160, QSize() },
        { "folder.png", [](const QString& p) { return QDir().mkpath(p); }, 160, QSize() },
        { "missing.png", [](const QString&) { return true; }, 160, QSize() },
        { "text.png", [](const QString& p) {
              QFile f(p);
              return f.open(QIODevice::WriteOnly) && f.write("not a picture") > 0;
          }, 160, QSize() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(c.make(path));
        const auto image = testing::orvinta::endsWithin(20000, [path, side = c.maxSide] { return platform::ImageFile::read(path, side); });
        ASSERT_TRUE(image) << "the read never ended";
        EXPECT_EQ(image->isNull() ? QSize() : image->size(), c.size);
    }
}

// A file larger than the largest picture Qt decodes is never read in: no picture, whatever it holds.
TEST(ImageFileTest, AFileBeyondTheDecodeLimitIsSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    ASSERT_TRUE(picture(64, 64).save(path));
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    EXPECT_EQ(platform::ImageFile::read(path).size(), QSize(64, 64)) << "within the limit";
    {
        // A tail past 1 MiB, which the picture's reader would skip.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(1024 * 1024, '\0'));
    }
    EXPECT_TRUE(platform::ImageFile::read(path).isNull());
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(platform::ImageFile::read(path).size(), QSize(64, 64)) << "the same file under the usual limit";
}

} // namespace
