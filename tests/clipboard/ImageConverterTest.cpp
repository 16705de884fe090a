// The converter's jobs through the real image tool (and a stub tool where the tool misbehaves).
#include "clipboard/ImageConverter.h"
#include "platform/ChildProcess.h"
#include "platform/ImageFile.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using testing::orvinta::waitUntil;

namespace {

class ImageConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        ASSERT_TRUE(photo.save(path("photo.png")));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QString touch(const QString& name, const QByteArray& content = "x")
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // A stand-in tool: a shell script run as the tool.
    QString stub(const QByteArray& body)
    {
        const QString script = stubs.filePath("tool");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return script;
    }
    void finish(ImageConverter& converter)
    {
        converter.waitForJobs();
        ASSERT_TRUE(waitUntil([&] { return converter.busy() == 0; }));
    }

    QTemporaryDir dir;
    QTemporaryDir stubs;
    std::shared_ptr<platform::ChildProcess> child = platform::ChildProcess::createDefault();
    QString tool = testing::orvinta::binaryDir() + "/src/shell/orvinta-imagetool";
};

TEST_F(ImageConverterTest, ConvertsBesideTheSourceUnderAFreeName)
{
    touch("photo-converted.jpg", "older");
    touch("photo-converted-2.jpg", "older");
    touch("notes.txt");
    testing::orvinta::MessageCatcher messages;
    ImageConverter converter(*child, tool);
    converter.convert({ QUrl::fromLocalFile(path("notes.txt")), QUrl::fromLocalFile(path("image.svg")) }, ImageFormat::Jpeg, 80, 0);
    EXPECT_EQ(converter.busy(), 0) << "nothing to convert changes nothing";

    converter.convert({ QUrl::fromLocalFile(path("photo.png")) }, ImageFormat::Jpeg, 80, 160);
    EXPECT_EQ(converter.busy(), 1);
    finish(converter);
    ASSERT_EQ(converter.results().size(), 1);
    const ConvertedImage& r = converter.results().first();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.name, "photo-converted-3.jpg");
    EXPECT_EQ(r.url, QUrl::fromLocalFile(path("photo-converted-3.jpg")));
    EXPECT_THAT(r.detail.toStdString(), testing::MatchesRegex("[0-9.]+ [KM]?B \u2192 [0-9.]+ [KM]?B  (\\+|\u2212)?[0-9]+%"));
    EXPECT_EQ(platform::ImageFile::read(path("photo-converted-3.jpg")).size(), QSize(160, 120));
    EXPECT_EQ(QFile(path("photo-converted.jpg")).size(), 5) << "existing files are untouched";
    // The tool's output goes to the null device: nothing may try to read it.
    EXPECT_TRUE(messages.containing("QIODevice").isEmpty()) << messages.containing("QIODevice").join('\n').toStdString();
}

TEST_F(ImageConverterTest, ParallelJobsOnOneNameNeverShareAnOutput)
{
    ImageConverter converter(*child, tool);
    QList<QUrl> same;
    for (int i = 0; i < 8; ++i)
        same << QUrl::fromLocalFile(path("photo.png"));
    converter.convert(same, ImageFormat::Png, 80, 0);
    EXPECT_EQ(converter.busy(), 8);
    finish(converter);
    QSet<QString> names;
    for (const ConvertedImage& r : converter.results()) {
        EXPECT_TRUE(r.ok) << r.name.toStdString();
        names.insert(r.name);
        EXPECT_EQ(platform::ImageFile::read(r.url->toLocalFile()).size(), QSize(320, 240)) << r.name.toStdString();
    }
    EXPECT_EQ(names.size(), 8);
    EXPECT_TRUE(names.contains("photo-converted.png"));
    EXPECT_TRUE(names.contains("photo-converted-8.png"));
    EXPECT_EQ(files().size(), 9);
}

TEST_F(ImageConverterTest, FailuresGiveAWarningRowAndLeaveNothingBehind)
{
    touch("broken.png", "not a picture");
    ImageConverter converter(*child, tool);
    converter.convert({ QUrl::fromLocalFile(path("broken.png")), QUrl::fromLocalFile(path("gone.jpg")) }, ImageFormat::Tiff, 80, 0);
    finish(converter);
    ASSERT_EQ(converter.results().size(), 2);
    for (const ConvertedImage& r : converter.results()) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.url);
        EXPECT_EQ(r.detail, "Could not convert this file");
    }
    QStringList names { converter.results()[0].name, converter.results()[1].name };
    names.sort();
    EXPECT_EQ(names, (QStringList { "broken.png", "gone.jpg" }));
    EXPECT_EQ(files(), (QStringList { "broken.png", "photo.png" })) << "reservations are removed";

    // A tool that claims success but writes nothing, or that cannot start.
    ImageConverter lying(*child, stub("exit 0"));
    lying.convert({ QUrl::fromLocalFile(path("photo.png")) }, ImageFormat::Jpeg, 80, 0);
    finish(lying);
    ImageConverter missing(*child, stubs.filePath("no-such-tool"));
    missing.convert({ QUrl::fromLocalFile(path("photo.png")) }, ImageFormat::Jpeg, 80, 0);
    finish(missing);
    EXPECT_FALSE(lying.results().first().ok);
    EXPECT_FALSE(missing.results().first().ok);
    EXPECT_EQ(files(), (QStringList { "broken.png", "photo.png" }));

    // A picture with more pixels than the tool decodes: the row says what would help.
    ImageConverter tooLarge(*child, stub("exit 3"));
    tooLarge.convert({ QUrl::fromLocalFile(path("photo.png")) }, ImageFormat::Png, 80, 0);
    finish(tooLarge);
    EXPECT_FALSE(tooLarge.results().first().ok);
    EXPECT_EQ(tooLarge.results().first().detail, "Too large at this size: choose a smaller size");
    EXPECT_EQ(files(), (QStringList { "broken.png", "photo.png" }));
}

TEST_F(ImageConverterTest, KeepsTheNewestTwentyResults)
{
    // Names: the stub writes one byte so each job succeeds quickly.
    ImageConverter converter(*child, stub("for last; do :; done; printf x > \"$last\""), 2);
    QList<QUrl> batch;
    for (int i = 0; i < 21; ++i)
        batch << QUrl::fromLocalFile(touch(QString("p%1.png").arg(i, 2, 10, QChar('0'))));
    converter.convert(batch.mid(0, 1), ImageFormat::Jpeg, 80, 0);
    finish(converter);
    const QUuid oldest = converter.results().first().id;
    converter.convert(batch.mid(1), ImageFormat::Jpeg, 80, 0);
    finish(converter);
    ASSERT_EQ(converter.results().size(), 20);
    for (const ConvertedImage& r : converter.results())
        EXPECT_NE(r.id, oldest);
    converter.clearResults();
    EXPECT_TRUE(converter.results().isEmpty());
    EXPECT_EQ(converter.busy(), 0);
}

} // namespace
