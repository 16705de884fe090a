#include "platform/HeifImage.h"
#include "platform/ImageFile.h"
#include "support/Deadline.h"
#include "support/MessageCatcher.h"
#include "support/PixelBomb.h"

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

// A picture whose header claims more pixels than the bound is refused before any decoding, at
// any size asked for and from a file or from bytes, and the file is named once. With a size
// asked for, Qt would decode such a PNG row by row past its own allocation limit: 900 million
// pixels from a 2.6 MB file.
TEST(ImageFileTest, APictureOfTooManyPixelsIsRefusedUnread)
{
    QTemporaryDir dir;
    const QByteArray bomb = testing::orvinta::pixelBombPng(30000, 30000);
    const QString path = dir.filePath("bomb.png");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bomb), bomb.size());
    }
    // The same kind of file, within the bound, is a real picture.
    const QImage small = platform::ImageFile::decode(testing::orvinta::pixelBombPng(300, 200), 150);
    EXPECT_EQ(small.size(), QSize(150, 100));
    EXPECT_EQ(small.pixelColor(75, 50), QColor(Qt::black));

    testing::orvinta::MessageCatcher messages;
    for (const int maxSide : { 160, 0 }) {
        SCOPED_TRACE(maxSide);
        const auto fromFile = testing::orvinta::endsWithin(60000, [path, maxSide] { return platform::ImageFile::read(path, maxSide); });
        ASSERT_TRUE(fromFile);
        EXPECT_TRUE(fromFile->isNull());
        EXPECT_TRUE(platform::ImageFile::readCovering(path, QSize(120, 62)).isNull());
        EXPECT_TRUE(platform::ImageFile::decode(bomb, maxSide).isNull());
    }
    EXPECT_EQ(messages.containing(path + " is not read: too many pixels").size(), 1);
}

// A thumbnail that fills a frame: scaled down only as far as it still covers it, proportions kept.
TEST(ImageFileTest, ACoveringReadKeepsEnoughToFillTheFrame)
{
    QTemporaryDir dir;
    struct Case {
        QSize picture;
        QSize box;
        QSize size;
    } cases[] = {
        { { 800, 200 }, { 120, 60 }, { 240, 60 } },
        { { 200, 800 }, { 120, 60 }, { 120, 480 } },
        { { 100, 50 }, { 120, 60 }, { 100, 50 } },
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1x%2.png").arg(c.picture.width()).arg(c.picture.height()));
        ASSERT_TRUE(picture(c.picture.width(), c.picture.height()).save(path));
        EXPECT_EQ(platform::ImageFile::readCovering(path, c.box).size(), c.size) << path.toStdString();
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

// A drawing is a picture like any other at the door: one nested past what Qt's recursive renderer
// survives is refused before it sees it, wherever it comes from; a sound one is drawn, as an icon
// at the side asked for whatever its canvas says, and bounded by the pixels it is drawn at.
TEST(ImageFileTest, DrawingsAreCheckedBeforeTheRendererAndDrawnAtTheIconsSide)
{
    const QByteArray sound = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='8'>"
                             "<rect width='16' height='8' fill='#00ff00'/></svg>";
    const QByteArray deep = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>" + QByteArray("<g>").repeated(200000)
        + "<rect width='16' height='16'/>" + QByteArray("</g>").repeated(200000) + "</svg>";
    const QByteArray hugeCanvas = "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'>"
                                  "<rect width='100000' height='100000' fill='#0000ff'/></svg>";

    EXPECT_EQ(platform::ImageFile::decode(sound).size(), QSize(16, 8));
    EXPECT_TRUE(platform::ImageFile::decode(deep).isNull());
    EXPECT_TRUE(platform::ImageFile::decode(hugeCanvas).isNull()) << "drawn at its canvas, past the pixel bound";

    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    };
    testing::orvinta::MessageCatcher messages;
    EXPECT_EQ(platform::ImageFile::readIcon(write("sound.svg", sound), 48, 1 << 20).size(), QSize(48, 24));
    EXPECT_EQ(platform::ImageFile::readIcon(write("huge.svg", hugeCanvas), 48, 1 << 20).size(), QSize(48, 48));
    EXPECT_TRUE(platform::ImageFile::readIcon(write("deep.svg", deep), 48, 4 << 20).isNull());
    EXPECT_EQ(messages.containing("deep.svg is not read: nested too deep or drawn too often").size(), 1);
}
