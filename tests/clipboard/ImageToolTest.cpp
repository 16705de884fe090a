// The image tool helper on fixture pictures made here: formats, sizes, orientation, quality,
// bad input and its promise to leave the output name as it found it unless it succeeds. JPEG
// to JPEG takes the tool's own libjpeg path, checked against what Qt makes of the same picture.
#include "platform/ImageFile.h"
#include "support/PixelBomb.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <gmock/gmock.h>
#include <jpeglib.h>
#include <sys/stat.h>

namespace {

// Runs the built image tool as a child process and judges it by its exit status, its standard
// error and what lands in the output file. A test puts a source into a temporary folder, usually
// reserves an empty output name, starts the tool and then compares bytes, sizes or pixels. The
// statuses expected are 0 for success, 1 for a failed conversion, 2 for a wrong argument list and
// 3 for a JPEG too large at its own size. Tests choose between the installed tool and a copy
// standing alone, which must manage with its own JPEG path. Several tests list the folder at the
// end, so a file left behind fails them.
QString tool()
{
    return testing::orvinta::binaryDir() + "/src/shell/orvinta-imagetool";
}

// Gives the tool's exit code, or -1 when it could not be started, crashed or ran for more than a
// minute. An exit code is never negative here, so a crash cannot pass for an expected failure of
// 1.
int runTool(const QStringList& arguments, const QString& program = tool())
{
    QProcess p;
    // What the tool says goes straight to the test's own standard error, where it explains a
    // failing run.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// A status of -1 means the tool crashed, hung or never started, as with runTool, so tests that
// expect 1 also prove an orderly exit.
struct Outcome {
    int status = -1;
    QString error;
};

// The exit status and what the tool said on standard error.
Outcome runCapturing(const QStringList& arguments, const QString& program = tool())
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        // A hanging tool is killed and waited for before its standard error is read, so what it
        // said before hanging still comes back beside the -1.
        p.kill();
        p.waitForFinished();
        return { -1, QString::fromLocal8Bit(p.readAllStandardError()) };
    }
    return { p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()) };
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. Comparisons with known content then simply
    // fail, and polling a /proc entry of a process that has just ended finds nothing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Left half red, right half blue.
QImage halves(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Only the first w / 2 columns are repainted: at a width of 400, x from 0 to 199 is red and
    // 200 to 399 stays blue. Tests sample far from that border, where lossy formats mix the two.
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
    // The big-endian TIFF header: byte order, the number 42 and the offset 8, counted from the
    // start of this block, where the directory follows at once. The length is given because the
    // literal contains zero bytes, which would otherwise end it.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2); // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    // A SHORT sits at the front of the four-byte value field and the rest is padding, so
    // orientation 6 becomes 00 06 00 00.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker. The TIFF block is 26
    // bytes and the payload 32, so 34 is written, high byte first.
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    // The start-of-image marker must remain the first two bytes of the file, so the EXIF segment
    // goes in directly after it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Encodes in memory, so that a test can cut or patch the bytes before write() puts them on disk.
QByteArray jpegBytes(const QImage& image, int quality = 95)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return jpeg;
}

// Colour areas and gradients, different in every corner, so any turn or mirror shows.
QImage corners(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool left = x < w / 2, top = y < h / 2;
            // Runs along the diagonal from 40 to at most 199, since x + y stays below w + h: at
            // 320 × 200 the last pixel gets 40 + 160 * 518 / 520 = 199. No channel made from it
            // can leave 0 to 255.
            const int shade = 40 + 160 * (x + y) / (w + h);
            image.setPixel(x, y, top ? (left ? qRgb(230, shade, 30) : qRgb(shade, 200, 40)) : (left ? qRgb(20, 60, 220 - shade / 2) : qRgb(shade, shade, shade)));
        }
    }
    return image;
}

// The mean difference of two pictures of one size, over all channels.
double meanDifference(const QImage& a, const QImage& b)
{
    // One common format lets grey, indexed or differently packed pictures be compared channel by
    // channel.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // The result is in levels of 0 to 255: a red channel off by 30 everywhere with the others
    // equal gives 10. An empty picture would give NaN.
    return total / (3.0 * x.width() * x.height());
}

// A JPEG in printing inks (CMYK), which Qt cannot write: made with libjpeg.
QByteArray cmykJpeg(int w, int h)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr errors {};
    // The standard error manager ends the whole process on a libjpeg error, so there is no failure
    // to handle below.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&c, &out, &length);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    // The input layout has to be set before jpeg_set_defaults, which derives the colour space of
    // the file from it.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // The picture is the same from top to bottom, so one row is filled once and written for each
    // scanline. Samples lie in the order cyan, magenta, yellow, black: pixel 2 has its magenta at
    // 2 * 4 + 1 = 9.
    std::vector<JSAMPLE> row(std::size_t(w) * 4, 0);
    for (int x = 0; x < w; ++x)
        row[std::size_t(x) * 4 + 1] = 200; // magenta ink
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Finishing flushes the last data and sets out and length; before this call they do not
    // describe the whole file.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied before the buffer is freed. jpeg_mem_dest allocated it with malloc, and
    // destroying the compressor does not release it.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(length));
    std::free(out);
    return bytes;
}

// The checksum PNG requires for its chunks, worked out bit by bit without a table, which is fast
// enough for the few bytes here.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffff;
    for (char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and spoil the upper 24 bits.
        crc ^= quint8(c);
        // 0u - (crc & 1) is all ones when the lowest bit is set and zero when it is not, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A valid PNG header for a w×h picture whose pixels stop short after a few bytes.
QByteArray pngHeader(quint32 w, quint32 h)
{
    // Builds length, type, data and checksum. The length counts the data alone while the checksum
    // covers type and data, so IEND has length 0 but still a checksum over its four letters.
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(type + data), crc.data());
        return out + type + data + crc;
    };
    // Width and height take the first eight of the 13 bytes. The last three stay zero: the
    // standard compression and filter methods, and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(w, ihdr.data());
    qToBigEndian(h, ihdr.data() + 4);
    ihdr[8] = 8; // bits
    ihdr[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray("\x78\x9c\x63\x60", 4))
        + chunk("IEND", {});
}

class ImageToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a tool that was not built
        // shows up as just that.
        ASSERT_TRUE(QFile::exists(tool()));
        ASSERT_TRUE(halves(400, 300).save(path("photo.png")));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Replaces a file of the same name and returns its full path. The file is closed on return, so
    // the tool started next sees all the bytes.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // The tool alone, without the program it hands other pictures to: what it converts, its
    // own JPEG path did.
    QString jpegPathOnly()
    {
        const QString alone = alongside.filePath("orvinta-imagetool");
        // QFile::copy does not overwrite, so the copy is made on first use and shared by later
        // runs in the same test.
        if (!QFile::exists(alone)) {
            EXPECT_TRUE(QFile::copy(tool(), alone));
        }
        return alone;
    }
    // An empty output name, as the converter reserves it.
    QString reserve(const QString& name) const
    {
        QFile f(path(name));
        // NewOnly fails if the name is taken. A loop that uses one output name again must
        // therefore remove the file first.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        return f.fileName();
    }
    // Hidden files are listed too, since a leftover temporary file could be one. Folders are not.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    // Separate from dir, so the copied tool neither appears in files() nor has the other program
    // beside it.
    QTemporaryDir alongside;
};

TEST_F(ImageToolTest, WritesEveryFormatAtTheCappedSize)
{
    struct Case {
        const char* format;
        const char* magic;
        int magicAt;
        QStringList size;
        // The size read back, or an invalid one for PDF, whose page box is checked instead. The
        // cap applies to the longer side: 400 × 300 with -Z 100 gives 100 × 75, and with -Z 1000
        // it stays as it is.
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
        // A TIFF may be written in either byte order, so it has no single opening to compare with.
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
    // photo.png and the five outputs.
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
    // The reference starts from the same decoded pixels. The source is a PNG, so the tool's JPEG
    // to JPEG path plays no part here.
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
        // With no quality given the writer's default applies, and the tool has to end up with the
        // same one.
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
    // The stored picture is 200 × 100 and lies on its side; shown as the tag asks, it is 100 ×
    // 200.
    rotated.write(jpegWithOrientation(halves(200, 100), 6));
    rotated.close();
    const QString out = reserve("upright.png");
    ASSERT_EQ(runTool({ "-s", "format", "png", rotated.fileName(), "--out", out }), 0);
    const QImage upright(out);
    ASSERT_EQ(upright.size(), QSize(100, 200));
    // Turned clockwise, the red left half is now on top.
    EXPECT_GT(upright.pixelColor(50, 40).red(), 200);
    // In a clockwise turn, point (50, 160) comes from stored x = 160, in the blue half. A turn the
    // other way would swap the two colours.
    EXPECT_GT(upright.pixelColor(50, 160).blue(), 200);
}

TEST_F(ImageToolTest, HeicRoundTrip)
{
    const QString heic = reserve("photo.heic");
    ASSERT_EQ(runTool({ "-s", "format", "heic", "-s", "formatOptions", "90", path("photo.png"), "--out", heic }), 0);
    const QString back = reserve("back.png");
    // The HEIC just written is the source now, so one test covers both writing and reading the
    // format. PNG adds no loss of its own.
    ASSERT_EQ(runTool({ "-s", "format", "png", heic, "--out", back }), 0);
    const QImage image(back);
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_GT(image.pixelColor(50, 150).red(), 200);
    EXPECT_GT(image.pixelColor(350, 150).blue(), 200);
}

TEST_F(ImageToolTest, LowerQualityMakesASmallerJpeg)
{
    QImage noise(300, 300, QImage::Format_RGB32);
    // A fixed seed gives the same noise in each run. Noise has next to no redundancy, so the file
    // size depends mainly on the quality.
    QRandomGenerator random(7);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000);
    ASSERT_TRUE(noise.save(path("noise.png")));
    const QString low = reserve("low.jpg"), high = reserve("high.jpg");
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-s", "formatOptions", "10", path("noise.png"), "--out", low }), 0);
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-s", "formatOptions", "95", path("noise.png"), "--out", high }), 0);
    // A factor of two is asked for, so a quality that is accepted but ignored cannot pass through
    // a small chance difference.
    EXPECT_LT(QFileInfo(low).size() * 2, QFileInfo(high).size());
}

TEST_F(ImageToolTest, BadSourcesFailAndLeaveTheOutputAsItWas)
{
    QFile corrupt(path("corrupt.jpg"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    const char bytes[] = "\xff\xd8\xff\xe0 this is not a picture";
    // Leaves out the literal's terminating zero byte.
    corrupt.write(QByteArray(bytes, sizeof bytes - 1));
    corrupt.close();
    QFile text(path("kept.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("someone's file");
    text.close();

    const QString out = reserve("out.png");
    // The two failing runs share one reservation, which also shows that a failure leaves it fit
    // for another try.
    EXPECT_EQ(runTool({ "-s", "format", "png", corrupt.fileName(), "--out", out }), 1);
    EXPECT_EQ(runTool({ "-s", "format", "png", path("missing.png"), "--out", out }), 1);
    EXPECT_EQ(QFileInfo(out).size(), 0) << "the reservation is left as found";
    // An empty file counts as a reservation and may be filled; one with content is refused, though
    // the source is good.
    EXPECT_EQ(runTool({ "-s", "format", "png", path("photo.png"), "--out", text.fileName() }), 1) << "never replaces a file";
    EXPECT_EQ(readAll(text.fileName()), "someone's file");
    EXPECT_EQ(files(), (QStringList { "corrupt.jpg", "kept.jpg", "out.png", "photo.png" }));
}

TEST_F(ImageToolTest, JpegToJpegMatchesQtsOwnConversionEveryWayUp)
{
    const QImage picture = corners(320, 200);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // 0 stands for no cap. With 120 the longer side shrinks, so 320 × 200 becomes 120 × 75, or
        // 75 × 120 for orientations 5 to 8, which swap the sides.
        for (int cap : { 0, 120 }) {
            const QString label = QString("orientation %1, cap %2").arg(orientation).arg(cap);
            const QString source = write(QString("o%1.jpg").arg(orientation), jpegWithOrientation(picture, quint16(orientation)));
            const QString out = reserve(QString("o%1-%2-out.jpg").arg(orientation).arg(cap));
            QStringList args { "-s", "format", "jpeg", "-s", "formatOptions", "92" };
            if (cap > 0)
                args << "-Z" << QString::number(cap);
            // The lone copy has nothing to hand the picture to, so a success proves that the JPEG
            // path itself did the turning and scaling.
            ASSERT_EQ(runTool(args << source << "--out" << out, jpegPathOnly()), 0) << label.toStdString();
            const QImage expected = platform::ImageFile::read(source, cap);
            const QImage got(out);
            // Must come before meanDifference, which reads both pictures at the same coordinates.
            ASSERT_EQ(got.size(), expected.size()) << label.toStdString();
            // Encoding again and another way of scaling cost a few levels. A wrong turn or mirror
            // lays differently coloured quarters over each other, tens of levels apart, and goes
            // far beyond this limit.
            EXPECT_LT(meanDifference(got, expected), 4.0) << label.toStdString();
        }
    }
}

TEST_F(ImageToolTest, JpegPathKeepsGreyColourProfileAndDensity)
{
    QImage grey(300, 200, QImage::Format_Grayscale8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            grey.scanLine(y)[x] = uchar(x * 255 / 300);
    const QString greySource = write("grey.jpg", jpegBytes(grey));
    const QString greyOut = reserve("grey-out.jpg");
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-Z", "150", greySource, "--out", greyOut }, jpegPathOnly()), 0);
    const QImage greyBack(greyOut);
    EXPECT_EQ(greyBack.size(), QSize(150, 100));
    EXPECT_TRUE(greyBack.isGrayscale());

    QImage colour = corners(200, 100);
    // Attaches the profile without changing any pixel; saving embeds it in the JPEG.
    colour.setColorSpace(QColorSpace::DisplayP3);
    colour.setDotsPerMeterX(11811); // 300 dots an inch
    colour.setDotsPerMeterY(11811);
    const QString colourSource = write("p3.jpg", jpegBytes(colour));
    const QString colourOut = reserve("p3-out.jpg");
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-Z", "100", colourSource, "--out", colourOut }, jpegPathOnly()), 0);
    const QImage colourBack(colourOut);
    EXPECT_EQ(colourBack.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    // JPEG density is in whole units: 300 / 0.0254 is about 11811 dots a metre, and one dot an
    // inch more would already be 39 away.
    EXPECT_NEAR(colourBack.dotsPerMeterX(), 11811, 2);
}

TEST_F(ImageToolTest, PrintingInkJpegsGoToTheGeneralPath)
{
    const QString source = write("cmyk.jpg", cmykJpeg(64, 48));
    const QString out = reserve("cmyk-out.jpg");
    // The JPEG path does not convert CMYK itself, so the lone copy fails, while the installed tool
    // succeeds below with the same arguments plus a cap.
    EXPECT_EQ(runTool({ "-s", "format", "jpeg", source, "--out", out }, jpegPathOnly()), 1) << "handed on, to nothing";
    EXPECT_EQ(QFileInfo(out).size(), 0);
    ASSERT_EQ(runTool({ "-s", "format", "jpeg", "-Z", "32", source, "--out", out }), 0);
    EXPECT_EQ(QImage(out).size(), QSize(32, 24));
    EXPECT_EQ(files(), (QStringList { "cmyk-out.jpg", "cmyk.jpg", "photo.png" })) << "no temporary file is left";
}

TEST_F(ImageToolTest, JpegPathFailsCleanlyAndNeverReplacesAFile)
{
    // A small JPEG whose header claims side × side pixels.
    const auto claiming = [](quint16 side) {
        QByteArray jpeg = jpegBytes(corners(64, 48));
        // Finds the baseline frame header. Two marker bytes, two of length and one of precision
        // come before the height, hence + 5, and the two-byte width follows at + 7. A missing
        // marker gives -1 and fails the check.
        const qsizetype sof = jpeg.indexOf("\xff\xc0");
        EXPECT_GT(sof, 0);
        qToBigEndian(side, jpeg.data() + sof + 5); // height
        qToBigEndian(side, jpeg.data() + sof + 7); // width
        return jpeg;
    };
    const QString corrupt = write("corrupt.jpg", QByteArray("\xff\xd8\xff\xe0 this is not a picture"));
    // 12000 × 12000 is 144 million pixels, 60000 × 60000 is 3600 million: one is too large only at
    // its own size, the other at any.
    const QString tooLarge = write("large.jpg", claiming(12000));
    const QString tooManyPixels = write("huge.jpg", claiming(60000));
    const QString someonesFile = write("kept.jpg", "someone's file");
    const QString good = write("good.jpg", jpegBytes(corners(64, 48)));
    const QString out = reserve("out.jpg");
    // Both programs must give the same answers: having a general path to turn to must not change a
    // status or touch a file.
    for (const QString& program : { jpegPathOnly(), tool() }) {
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", corrupt, "--out", out }, program), 1);
        // Small enough once scaled, but its data ends long before its rows do.
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", "-Z", "512", tooLarge, "--out", out }, program), 1);
        // A status of its own. The same file with -Z 512 gets past the size limit and fails with 1
        // only for its missing data.
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", tooLarge, "--out", out }, program), 3);
        // More pixels than anything is decoded with: refused at any size.
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", "-Z", "512", tooManyPixels, "--out", out }, program), 1);
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", tooManyPixels, "--out", out }, program), 1);
        EXPECT_EQ(QFileInfo(out).size(), 0) << "the reservation is left as found";
        EXPECT_EQ(runTool({ "-s", "format", "jpeg", good, "--out", someonesFile }, program), 1);
        EXPECT_EQ(readAll(someonesFile), "someone's file");
    }
    EXPECT_EQ(files(), (QStringList { "corrupt.jpg", "good.jpg", "huge.jpg", "kept.jpg", "large.jpg", "out.jpg", "photo.png" }));
}

TEST_F(ImageToolTest, TheOutputKeepsTheReservationsPermissions)
{
    const QString jpeg = write("p.jpg", jpegBytes(corners(64, 48)));
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadUser;
    // From a JPEG source, these two formats cover the JPEG path and the general one.
    for (const char* format : { "jpeg", "png" }) {
        const QString out = reserve(QString("perm.%1").arg(format));
        ASSERT_TRUE(QFile::setPermissions(out, shared));
        ASSERT_EQ(runTool({ "-s", "format", format, jpeg, "--out", out }), 0) << format;
        // The user bits describe what the user running the test may do, not what the file's mode
        // says, so they are masked on both sides.
        EXPECT_EQ(QFile::permissions(out) & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser,
            shared & ~QFileDevice::ReadUser & ~QFileDevice::WriteUser)
            << format << ": readable by the group as the reservation was, not the temporary file's owner only";
    }
}

// A picture whose header claims more pixels than the program decodes anywhere is refused before
// any decoding, at any size asked for: a smaller size would not help, and the tool says so.
TEST_F(ImageToolTest, APictureTooLargeToDecodeFailsCleanly)
{
    QFile huge(path("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 1600 million pixels claimed by a file of a few dozen bytes.
    huge.write(pngHeader(40000, 40000));
    huge.close();
    EXPECT_TRUE(platform::ImageFile::read(huge.fileName(), 160).isNull()) << "the shelf keeps the icon";
    const QString bomb = write("bomb.png", testing::orvinta::pixelBombPng(30000, 30000));
    for (const QString& source : { huge.fileName(), bomb }) {
        const QString out = reserve("out-" + QFileInfo(source).baseName() + ".jpg");
        const Outcome refused = runCapturing({ "-s", "format", "jpeg", "-s", "formatOptions", "80", "-Z", "512", source, "--out", out });
        EXPECT_EQ(refused.status, 1);
        // Status 1 alone could mean any failure, such as the data that stops short; the text
        // proves that the pixel count was the reason.
        EXPECT_THAT(refused.error.toStdString(), ::testing::HasSubstr("the picture has too many pixels to convert"));
        EXPECT_EQ(QFileInfo(out).size(), 0);
    }
}

// The tool reads its source from its descriptor rather than mapping it: a source cut short while it is being
// converted (another program rewriting it) makes the conversion fail or finish, never the tool
// die of a fault in a mapping that lost its pages.
TEST_F(ImageToolTest, ASourceCutShortDuringTheConversionNeverKillsTheTool)
{
    // Twelve megapixels of noise make a large file that takes long to decode, leaving time to cut
    // it during the run.
    QImage noise(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
        // The sequence relies on 32-bit unsigned wrap-around, which is well defined. The top byte
        // of each pixel is ignored in this format.
        for (int x = 0; x < noise.width(); ++x)
            row[x] = (seed = seed * 1664525u + 1013904223u);
    }
    const QString source = write("noise.jpg", jpegBytes(noise, 95));
    noise = QImage();
    const qint64 size = QFileInfo(source).size();
    const QString out = reserve("cut.jpg");
    QProcess p;
    p.start(jpegPathOnly(), { "-s", "format", "jpeg", "-Z", "800", source, "--out", out });
    ASSERT_TRUE(p.waitForStarted());
    // Linux lists the files a process has mapped here by path, so the source's name appears if the
    // tool maps it.
    const QString maps = QStringLiteral("/proc/%1/maps").arg(p.processId());
    bool mapped = false;
    bool cut = false;
    QElapsedTimer since;
    since.start();
    while (p.state() != QProcess::NotRunning) {
        // Once seen, a mapping stays noted, even if a later look no longer finds it.
        mapped = mapped || readAll(maps).contains(QFile::encodeName(source));
        // Cut as soon as the tool holds the source (or soon after it starts).
        if (!cut && (mapped || since.elapsed() > 20)) {
            ASSERT_TRUE(QFile::resize(source, size / 2));
            cut = true;
        }
        // Waits a millisecond between looks and also lets QProcess notice the end of the tool;
        // without it the state would never change in this loop.
        p.waitForFinished(1);
    }
    // The exit code is left open on purpose: the tool may finish or fail, depending on when the
    // cut comes, but no signal may end it.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the tool died of a fault";
    EXPECT_FALSE(mapped) << "the source was mapped";
}

// A 48-megapixel phone photo, upright as stored and turned by its orientation tag, at its own
// size: the JPEG path streams it, Qt's path is allowed what this picture needs.
TEST_F(ImageToolTest, APhonePhotoConvertsAtItsOwnSize)
{
    const QSize phone(8064, 6048);
    QImage photo(phone, QImage::Format_RGB32);
    photo.fill(qRgb(40, 120, 200));
    const QString upright = write("phone.jpg", jpegBytes(photo, 80));
    const QString turned = write("phone-turned.jpg", jpegWithOrientation(photo, 6));
    // Some 195 MB of pixels, 8064 * 6048 * 4 bytes, are released before the tool needs memory of
    // its own.
    photo = QImage();
    struct Case {
        const char* format;
        QString source;
        QSize expected;
    } cases[] = {
        { "jpeg", upright, phone },
        { "jpeg", turned, phone.transposed() },
        { "tiff", upright, phone },
    };
    for (const Case& c : cases) {
        const QString label = QString("%1 from %2").arg(c.format, QFileInfo(c.source).fileName());
        const QString out = reserve(QString("big-%1-%2").arg(c.format, QFileInfo(c.source).baseName()));
        const Outcome done = runCapturing({ "-s", "format", c.format, c.source, "--out", out });
        ASSERT_EQ(done.status, 0) << label.toStdString() << ": " << done.error.toStdString();
        // Takes the size from the header without decoding 48 megapixels again.
        EXPECT_EQ(QImageReader(out).size(), c.expected) << label.toStdString();
        QFile::remove(out);
    }
}

TEST_F(ImageToolTest, DamagedPicturesFailInsteadOfComingOutPartlyGrey)
{
    const QByteArray jpeg = jpegBytes(corners(320, 200));
    const QString cut = write("cut.jpg", jpeg.left(jpeg.size() * 6 / 10));
    QByteArray garbled = jpeg;
    // Damage starts at the middle, well past the headers, so the picture still opens. 0xff
    // introduces a marker in JPEG data, which makes these bytes disruptive rather than merely
    // wrong colours.
    for (qsizetype i = garbled.size() / 2; i < garbled.size() * 3 / 4; i += 7)
        garbled[i] = char(0xff);
    const QString broken = write("garbled.jpg", garbled);
    const QString heic = reserve("whole.heic");
    ASSERT_EQ(runTool({ "-s", "format", "heic", path("photo.png"), "--out", heic }), 0);
    const QByteArray heicBytes = readAll(heic);
    // Keeps the first 70 percent: the beginning still identifies a HEIC, but the end of its data
    // is gone.
    const QString cutHeic = write("cut.heic", heicBytes.left(heicBytes.size() * 7 / 10));
    struct Case {
        QString source;
        const char* format;
        // The JPEG to JPEG cases run the lone copy, so the tool's own path has to notice the
        // damage; the others need the general path.
        QString program;
    } cases[] = {
        { cut, "jpeg", jpegPathOnly() },
        { cut, "png", tool() },
        { broken, "jpeg", jpegPathOnly() },
        { broken, "png", tool() },
        { cutHeic, "png", tool() },
        { cutHeic, "jpeg", tool() },
    };
    for (const Case& c : cases) {
        const QString label = QFileInfo(c.source).fileName() + " to " + c.format;
        const QString out = reserve("damaged-out");
        const Outcome failed = runCapturing({ "-s", "format", c.format, c.source, "--out", out }, c.program);
        // libjpeg merely warns about data that is corrupt or ends early and fills in the rest, so
        // a tool that ignored warnings would exit with 0 here.
        EXPECT_EQ(failed.status, 1) << label.toStdString();
        EXPECT_FALSE(failed.error.isEmpty()) << label.toStdString();
        EXPECT_EQ(QFileInfo(out).size(), 0) << label.toStdString();
        // The next case reserves the same name, which works only once it is free.
        QFile::remove(out);
    }
}

TEST_F(ImageToolTest, AnythingButARegularFileIsRefusedAtOnce)
{
    const QString fifo = path("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The folder is named like a picture, so its name alone gives no reason to refuse it.
    ASSERT_TRUE(QDir().mkdir(path("folder.png")));
    for (const QString& source : { fifo, path("folder.png") }) {
        for (const char* format : { "jpeg", "png" }) {
            const QString label = QFileInfo(source).fileName() + " to " + format;
            const QString out = reserve("refused-out");
            // Nobody writes to the FIFO: a tool that opened it would wait until killed.
            const Outcome refused = runCapturing({ "-s", "format", format, source, "--out", out });
            EXPECT_EQ(refused.status, 1) << label.toStdString();
            EXPECT_THAT(refused.error.toStdString(), ::testing::HasSubstr("not a regular file")) << label.toStdString();
            QFile::remove(out);
        }
    }
}

TEST_F(ImageToolTest, RefusalsSayWhy)
{
    const QString someonesFile = write("kept.jpg", "someone's file");
    // The source is good here, so the message has to name the output, the thing that stands in the
    // way.
    const Outcome taken = runCapturing({ "-s", "format", "png", path("photo.png"), "--out", someonesFile });
    EXPECT_EQ(taken.status, 1);
    EXPECT_THAT(taken.error.toStdString(), ::testing::HasSubstr(someonesFile.toStdString()));
    const QString out = reserve("out.png");
    for (const QString& program : { jpegPathOnly(), tool() }) {
        const Outcome missing = runCapturing({ "-s", "format", "jpeg", path("missing.jpg"), "--out", out }, program);
        EXPECT_EQ(missing.status, 1);
        EXPECT_THAT(missing.error.toStdString(), ::testing::HasSubstr("missing.jpg"));
    }
    // The text file serves as the source this time, and its .jpg name must not make it pass for a
    // picture.
    const Outcome notAPicture = runCapturing({ "-s", "format", "png", someonesFile, "--out", out });
    EXPECT_EQ(notAPicture.status, 1);
    EXPECT_THAT(notAPicture.error.toStdString(), ::testing::HasSubstr("kept.jpg"));
}

// Killed half way (the converter's time limit, a crash): no hidden file is left beside the
// output.
TEST_F(ImageToolTest, AKilledToolLeavesNothingBehind)
{
    // 24 megapixels keep the tool busy long enough to be caught while writing.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(qRgb(200, 80, 40));
    const QString source = write("kill.jpg", jpegBytes(photo, 80));
    photo = QImage();
    for (const char* format : { "jpeg", "tiff" }) {
        const QString out = reserve(QString("killed.%1").arg(format));
        QProcess p;
        p.start(tool(), { "-s", "format", format, source, "--out", out });
        ASSERT_TRUE(p.waitForStarted());
        // Killed once it holds a file in the folder other than the source: its output.
        const QString fds = QString("/proc/%1/fd").arg(p.processId());
        const auto writing = [&] {
            // The entries are links to the open files. System also lists links whose target no
            // longer exists under that name, as with a file that has no name in the folder.
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
                const QString target = fd.symLinkTarget();
                if (target.startsWith(dir.path()) && !target.startsWith(source))
                    return true;
            }
            return false;
        };
        // The tool ending by itself also stops the wait, so a quick run does not use up the whole
        // minute.
        const bool caught = testing::orvinta::waitUntil([&] { return writing() || p.state() == QProcess::NotRunning; }, 60000);
        ASSERT_TRUE(caught);
        // Skipping leaves the whole test, including a format still to come.
        if (p.state() == QProcess::NotRunning)
            GTEST_SKIP() << "finished before it could be killed";
        // This kill cannot be caught, so no cleanup code in the tool gets to run; whatever is in
        // the folder now stays there.
        p.kill();
        p.waitForFinished();
        // The reservation itself must survive; only something extra beside it counts as left
        // behind.
        QStringList expected { QFileInfo(out).fileName(), "kill.jpg", "photo.png" };
        QStringList left = files();
        expected.sort();
        left.sort();
        EXPECT_EQ(left, expected) << format;
        QFile::remove(out);
    }
}

TEST_F(ImageToolTest, RejectsAnyOtherArgumentList)
{
    // The output name is not reserved here, so the last check can show that a rejected call did
    // not even create it.
    const QString src = path("photo.png"), out = path("o.jpg");
    // Apart from the empty list, these stay close to a valid call: an unknown format, qualities
    // just outside 1 to 100, trailing letters, sizes below 1, relative paths, a surplus argument
    // and options in another order.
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
    // 2 sets a wrong call apart from a failed conversion, although photo.png itself could be
    // converted.
    for (const QStringList& args : wrong)
        EXPECT_EQ(runTool(args), 2) << args.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
