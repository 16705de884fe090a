// The image tool helper on fixture pictures made here: formats, sizes, orientation, quality,
// bad input and its promise to leave the output name as it found it unless it succeeds.
#include "platform/ImageFile.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gmock/gmock.h>

namespace {

QString tool()
{
    return testing::orvinta::binaryDir() + "/src/shell/orvinta-imagetool";
}

int runTool(const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tool(), arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Left half red, right half blue.
QImage halves(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

// A JPEG with an EXIF orientation tag: 6 means it is shown turned 90° clockwise.
QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffff;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A valid PNG header for a w×h picture whose pixels never follow.
QByteArray pngHeader(quint32 w, quint32 h)
{
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(type + data), crc.data());
        return out + type + data + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian(w, ihdr.data());
    qToBigEndian(h, ihdr.data() + 4);
    ihdr[8] = 8; // bits
    ihdr[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", {});
}

class ImageToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(tool()));
        ASSERT_TRUE(halves(400, 300).save(path("photo.png")));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // An empty output name, as the converter reserves it.
    QString reserve(const QString& name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        return f.fileName();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
};

TEST_F(ImageToolTest, WritesEveryFormatAtTheCappedSize)
{
    struct Case {
        const char* format;
        const char* magic;
        int magicAt;
        QStringList size;
        QSize expected;
    } cases[] = {
        { "jpeg", "\xff\xd8\xff", 0, {}, { 400, 300 } },
        { "png", "\x89PNG", 0, { "-Z", "100" }, { 100, 75 } },
        { "tiff", "", 0, { "-Z", "1000" }, { 400, 300 } } /* a smaller picture keeps its size */,
        { "heic", "ftyp", 4, { "-Z", "200" }, { 200, 150 } },
        { "pdf", "%PDF", 0, { "-Z", "200" }, {} },
    };
    for (const Case& c : cases) {
        const QString out = reserve(QString("out-%1").arg(c.format));
        QStringList args { "-s", "format", c.format };
        if (QByteArray(c.format) == "jpeg" || QByteArray(c.format) == "heic")
            args << "-s" << "formatOptions" << "80";
        args << c.size << path("photo.png") << "--out" << out;
        ASSERT_EQ(runTool(args), 0) << c.format;
        const QByteArray bytes = readAll(out);
        if (QByteArray(c.format) == "tiff")
            EXPECT_TRUE(bytes.startsWith("II*") || bytes.startsWith("MM\0*")) << c.format;
        else
            EXPECT_EQ(bytes.mid(c.magicAt, qstrlen(c.magic)), QByteArray(c.magic)) << c.format;
        if (c.expected.isValid())
            EXPECT_EQ(platform::ImageFile::read(out).size(), c.expected) << c.format;
        else
            EXPECT_TRUE(QRegularExpression("/MediaBox \\[0 0 200(\\.0*)? 150(\\.0*)?\\]").match(QString::fromLatin1(bytes)).hasMatch())
                << "one page the picture's size";
    }
    EXPECT_EQ(files().size(), 6) << files().join(", ").toStdString() << ": no temporary file is left";
}

TEST_F(ImageToolTest, WritesTheSameBytesAsQtsImageWriter)
{
    // The tool takes a format's writer straight from its plugin; the file must not differ from
    // what QImageWriter makes of the same picture with the same settings.
    struct Case {
        const char* format;
        int quality; // 0: not given
    } cases[] = { { "jpeg", 35 }, { "jpeg", 0 }, { "tiff", 0 } };
    const QImage picture = platform::ImageFile::read(path("photo.png"));
    ASSERT_FALSE(picture.isNull());
    for (const Case& c : cases) {
        const QString label = QString("%1 at %2").arg(c.format).arg(c.quality);
        const QString out = reserve("same-" + QString(c.format) + QString::number(c.quality));
        QStringList args { "-s", "format", c.format };
        if (c.quality > 0)
            args << "-s" << "formatOptions" << QString::number(c.quality);
        args << path("photo.png") << "--out" << out;
        ASSERT_EQ(runTool(args), 0) << label.toStdString();
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, c.format);
        if (c.quality > 0)
            writer.setQuality(c.quality);
        ASSERT_TRUE(writer.write(picture)) << label.toStdString();
        EXPECT_EQ(readAll(out), expected) << label.toStdString();
    }
}

TEST_F(ImageToolTest, TurnsAnExifRotatedPhotoUpright)
{
    QFile rotated(path("rotated.jpg"));
    ASSERT_TRUE(rotated.open(QIODevice::WriteOnly));
    rotated.write(jpegWithOrientation(halves(200, 100), 6));
    rotated.close();
    const QString out = reserve("upright.png");
    ASSERT_EQ(runTool({ "-s", "format", "png", rotated.fileName(), "--out", out }), 0);
    const QImage upright(out);
    ASSERT_EQ(upright.size(), QSize(100, 200));
    // Turned clockwise, the red left half is now on top.
    EXPECT_GT(upright.pixelColor(50, 40).red(), 200);
    EXPECT_GT(upright.pixelColor(50, 160).blue(), 200);
}

TEST_F(ImageToolTest, HeicRoundTrip)
{
    const QString heic = reserve("photo.heic");
    ASSERT_EQ(runTool({ "-s", "format", "heic", "-s", "formatOptions", "90", path("photo.png"), "--out", heic }), 0);
    const QString back = reserve("back.png");
    ASSERT_EQ(runTool({ "-s", "format", "png", heic, "--out", back }), 0);
    const QImage image(back);
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_GT(image.pixelColor(50, 150).red(), 200);
    EXPECT_GT(image.pixelColor(350, 150).blue(), 200);
}

TEST_F(ImageToolTest, LowerQualityMakesASmallerJpeg)
{
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000);
    ASSERT_TRUE(noise.save(path("noise.png")));
    const QString low = reserve("low.jpg"), high = reserve("high.jpg");
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-s", "formatOptions", "10", path("noise.png"), "--out", low }), 0);
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-s", "formatOptions", "95", path("noise.png"), "--out", high }), 0);
    EXPECT_LT(QFileInfo(low).size() * 2, QFileInfo(high).size());
}

TEST_F(ImageToolTest, BadSourcesFailAndLeaveTheOutputAsItWas)
{
    QFile corrupt(path("corrupt.jpg"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    const char bytes[] = "\xff\xd8\xff\xe0 this is not a picture";
    corrupt.write(QByteArray(bytes, sizeof bytes - 1));
    corrupt.close();
    QFile text(path("kept.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("someone's file");
    text.close();

    const QString out = reserve("out.png");
    EXPECT_EQ(runTool({ "-s", "format", "png", corrupt.fileName(), "--out", out }), 1);
    EXPECT_EQ(runTool({ "-s", "format", "png", path("missing.png"), "--out", out }), 1);
    EXPECT_EQ(QFileInfo(out).size(), 0) << "the reservation is left as found";
    EXPECT_EQ(runTool({ "-s", "format", "png", path("photo.png"), "--out", text.fileName() }), 1) << "never replaces a file";
    EXPECT_EQ(readAll(text.fileName()), "someone's file");
    EXPECT_EQ(files(), (QStringList { "corrupt.jpg", "kept.jpg", "out.png", "photo.png" }));
}

TEST_F(ImageToolTest, APictureTooLargeToDecodeFailsCleanly)
{
    QFile huge(path("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(pngHeader(40000, 40000));
    huge.close();
    EXPECT_TRUE(platform::ImageFile::read(huge.fileName(), 160).isNull()) << "the shelf keeps the icon";
    const QString out = reserve("out.jpg");
    EXPECT_EQ(runTool({ "-s", "format", "jpeg", "-s", "formatOptions", "80", "-Z", "512", huge.fileName(), "--out", out }), 1);
    EXPECT_EQ(QFileInfo(out).size(), 0);
}

TEST_F(ImageToolTest, RejectsAnyOtherArgumentList)
{
    const QString src = path("photo.png"), out = path("o.jpg");
    const QList<QStringList> wrong {
        {},
        { "-s", "format", "gif", src, "--out", out },
        { "-s", "format", "jpeg", "-s", "formatOptions", "0", src, "--out", out },
        { "-s", "format", "jpeg", "-s", "formatOptions", "101", src, "--out", out },
        { "-s", "format", "jpeg", "-s", "formatOptions", "80abc", src, "--out", out },
        { "-s", "format", "jpeg", "-Z", "0", src, "--out", out },
        { "-s", "format", "jpeg", "-Z", "-5", src, "--out", out },
        { "-s", "format", "jpeg", "photo.png", "--out", out },
        { "-s", "format", "jpeg", src, "--out", "o.jpg" },
        { "-s", "format", "jpeg", src, "--out", out, "extra" },
        { "-Z", "100", "-s", "format", "jpeg", src, "--out", out },
    };
    for (const QStringList& args : wrong)
        EXPECT_EQ(runTool(args), 2) << args.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
