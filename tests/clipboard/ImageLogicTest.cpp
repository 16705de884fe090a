#include "clipboard/ImageLogic.h"

#include <gmock/gmock.h>
#include <limits>

namespace {

TEST(ImageLogic, FormatsAndTheirRawValues)
{
    QStringList raws, titles, exts;
    for (ImageFormat f : ImageFormats::allCases()) {
        raws << ImageFormats::toRaw(f);
        titles << ImageFormats::title(f);
        exts << ImageFormats::ext(f);
        EXPECT_EQ(ImageFormats::fromRaw(ImageFormats::toRaw(f)), f);
    }
    EXPECT_EQ(raws, (QStringList { "jpeg", "png", "heic", "pdf", "tiff" }));
    EXPECT_EQ(titles, (QStringList { "JPEG", "PNG", "HEIC", "PDF", "TIFF" }));
    EXPECT_EQ(exts, (QStringList { "jpg", "png", "heic", "pdf", "tiff" }));
    for (const char* other : { "JPEG", "jpg", "", " png" })
        EXPECT_EQ(ImageFormats::fromRaw(other), std::nullopt) << other;
}

TEST(ImageLogic, InputsAreTheTenPictureExtensionsInAnyCase)
{
    EXPECT_EQ(ImageLogic::inputExtensions().size(), 10);
    for (const char* path : { "/p/IMG_1.JPG", "/p/a.heic", "/p/a.HEIF", "/p/a.Tif", "/p/a.webp", "/p/x.y.png" })
        EXPECT_TRUE(ImageLogic::isInput(path)) << path;
    for (const char* path : { "/p/notes.txt", "/p/image.svg", "/p/png", "/p/a.png.txt" })
        EXPECT_FALSE(ImageLogic::isInput(path)) << path;
}

TEST(ImageLogic, OutputNames)
{
    struct Case {
        const char* source;
        ImageFormat format;
        int n;
        const char* name;
    } cases[] = {
        { "photo.png", ImageFormat::Jpeg, 1, "photo-converted.jpg" },
        { "photo.png", ImageFormat::Jpeg, 3, "photo-converted-3.jpg" },
        { "photo.jpg", ImageFormat::Jpeg, 1, "photo-converted.jpg" },
        { "photo.large.png", ImageFormat::Tiff, 1, "photo.large-converted.tiff" },
        { "-rf.HEIC", ImageFormat::Pdf, 2, "-rf-converted-2.pdf" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLogic::outputName(c.source, c.format, c.n), c.name) << c.source;
}

TEST(ImageLogic, ArgumentsForTheImageTool)
{
    using L = QStringList;
    struct Case {
        ImageFormat format;
        int quality;
        int max;
        QStringList expected;
    } cases[] = {
        { ImageFormat::Jpeg, 80, 1600, L { "-s", "format", "jpeg", "-s", "formatOptions", "80", "-Z", "1600", "/a/s.png", "--out", "/a/o.jpg" } },
        { ImageFormat::Heic, 250, 0, L { "-s", "format", "heic", "-s", "formatOptions", "100", "/a/s.png", "--out", "/a/o.jpg" } },
        { ImageFormat::Jpeg, -4, 0, L { "-s", "format", "jpeg", "-s", "formatOptions", "1", "/a/s.png", "--out", "/a/o.jpg" } },
        { ImageFormat::Png, 80, 512, L { "-s", "format", "png", "-Z", "512", "/a/s.png", "--out", "/a/o.jpg" } },
        { ImageFormat::Pdf, 80, 0, L { "-s", "format", "pdf", "/a/s.png", "--out", "/a/o.jpg" } },
        { ImageFormat::Tiff, 80, 0, L { "-s", "format", "tiff", "/a/s.png", "--out", "/a/o.jpg" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLogic::arguments(c.format, c.quality, c.max, "/a/s.png", "/a/o.jpg"), c.expected);
}

TEST(ImageLogic, StoredSettingsAreReadSafely)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double stored;
        int quality;
    } cases[] = { { 80, 80 }, { 72.9, 72 }, { 0.5, 1 }, { -3, 1 }, { 1e300, 100 }, { inf, 80 }, { -inf, 80 },
        { std::numeric_limits<double>::quiet_NaN(), 80 } };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLogic::quality(c.stored), c.quality) << c.stored;
    EXPECT_EQ(ImageLogic::maxDimension(-5), 0);
    EXPECT_EQ(ImageLogic::maxDimension(1600), 1600);
    EXPECT_EQ(ImageLogic::maxDimension(std::numeric_limits<qint64>::max()), std::numeric_limits<int>::max());
}

TEST(ImageLogic, ByteCounts)
{
    struct Case {
        qint64 n;
        const char* text;
    } cases[] = {
        { 0, "0 B" }, { 1023, "1023 B" }, { 1024, "1 KB" }, { 1536, "2 KB" }, { 2560, "2 KB" } /* a tie goes to even */,
        { 500000, "488 KB" }, { 1048575, "1024 KB" }, { 1048576, "1.0 MB" }, { 2000000, "1.9 MB" },
        { 1048576 * 5 / 4 + 0, "1.2 MB" } /* 1.25 exactly: to even */, { 1048576 * 15 / 8, "1.9 MB" } /* 1.875 */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLogic::bytes(c.n), c.text) << c.n;
}

TEST(ImageLogic, SizeChange)
{
    struct Case {
        qint64 before, after;
        const char* text;
    } cases[] = {
        { 0, 500, "" }, { -1, 5, "" }, { 100, 112, "+12%" }, { 2000000, 500000, "\u221275%" }, { 1000, 1000, "0%" },
        { 1000, 1004, "0%" }, { 1000, 995, "\u22121%" } /* −0.5 % away from zero */, { 1000, 1005, "+1%" },
        { 1000, 996, "0%" }, { 1, 1000000, "+99999900%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLogic::change(c.before, c.after), c.text) << c.before << " " << c.after;
    EXPECT_EQ(ImageLogic::detail(2000000, 500000), "1.9 MB \u2192 488 KB  \u221275%");
    EXPECT_EQ(ImageLogic::detail(0, 500), "0 B \u2192 500 B  ");
}

} // namespace
