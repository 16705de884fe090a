// The capture tab offscreen, over a real service running a stand-in capture tool.
#include "capture/CaptureButton.h"
#include "capture/CaptureLogic.h"
#include "capture/CaptureService.h"
#include "capture/CaptureThumbnails.h"
#include "capture/RecentCaptureRow.h"
#include "capture/ScreenControlsView.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileViewer.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "support/Deadline.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakePasteboard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>
#include <sys/stat.h>

using testing::orvinta::waitUntil;

namespace {

class RecordingFileViewer : public platform::FileViewer {
public:
    void open(const QString& path) override { calls << "open " + path; }
    void preview(const QString& path) override { calls << "preview " + path; }
    void reveal(const QString& path) override { calls << "reveal " + path; }
    QStringList calls;
};

class ScreenControlsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        platform::Platform::install<platform::FileViewer>(files);
        platform::Platform::install<platform::Pasteboard>(pasteboard);
        desktop = dir.filePath("Desktop");
        QDir().mkpath(desktop);
        defaults = std::make_unique<platform::Defaults>(dir.filePath("settings.json"));
        // Saves to its target when given one, records until Ctrl+C.
        toolPath = dir.filePath("tool");
        QFile f(toolPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor target; do :; done\n"
                "if [ \"$1\" = -v ]; then trap 'printf movie > \"$target\"; exit 0' INT; : > \"$(dirname \"$0\")/ready\"; while :; do sleep 0.05; done; fi\n"
                "if [ \"$1\" != -c ]; then printf png > \"$target\"; fi\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        view.reset();
        service.reset();
        platform::Platform::install<platform::Clock>(platform::Clock::createDefault());
        platform::Platform::install<platform::FileViewer>(platform::FileViewer::createDefault());
        platform::Platform::install<platform::Pasteboard>(platform::Pasteboard::createDefault());
    }

    void build()
    {
        service = std::make_unique<CaptureService>(*defaults, CaptureService::Options { toolPath, desktop, 30 });
        view = std::make_unique<ScreenControlsView>(*service, *defaults);
        view->resize(640, 420);
        view->show();
    }

    QString file(const QString& name, const QImage& image = QImage())
    {
        const QString path = QDir(desktop).filePath(name);
        if (!image.isNull()) {
            EXPECT_TRUE(image.save(path, "PNG"));
        } else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return path;
    }

    QStringList rowPaths() const
    {
        QStringList out;
        for (RecentCaptureRow* row : view->rows())
            out << row->path();
        return out;
    }

    QTemporaryDir dir;
    QString desktop;
    QString toolPath;
    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>();
    std::shared_ptr<RecordingFileViewer> files = std::make_shared<RecordingFileViewer>();
    std::shared_ptr<testing::orvinta::FakePasteboard> pasteboard = std::make_shared<testing::orvinta::FakePasteboard>();
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<CaptureService> service;
    std::unique_ptr<ScreenControlsView> view;
};

TEST_F(ScreenControlsViewTest, ButtonsAndAnEmptyList)
{
    build();
    QStringList titles;
    for (CaptureButton* b : view->buttons())
        titles << b->text() + "/" + b->symbol();
    EXPECT_EQ(titles, (QStringList { "Selection/viewfinder", "Window/macwindow", "Screen/display", "Record/record.circle" }));
    EXPECT_FALSE(view->saveSwitch()->isChecked());
    EXPECT_FALSE(view->accessNotice()->isVisible()) << "X11 never blocks a capture";
    EXPECT_FALSE(view->statusLabel()->isVisible());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Captures saved to your Desktop show up here.");
}

TEST_F(ScreenControlsViewTest, ShowsTheNewestFiveOfEight)
{
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << file(QStringLiteral("shot%1.png").arg(i));
    defaults->setList("recent_captures", QJsonArray::fromStringList(paths));
    build();
    EXPECT_EQ(rowPaths(), paths.mid(0, 5));
    EXPECT_FALSE(view->emptyLabel()->isVisible());

    // Remove from list: the row goes, the file stays, the sixth moves up.
    view->rows().first()->removeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowPaths(), paths.mid(1, 5));
    EXPECT_TRUE(QFile::exists(paths[0]));
}

TEST_F(ScreenControlsViewTest, MoviesAndPicturesGetTheirOwnRows)
{
    QImage red(400, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString movie = file("clip.MOV");
    const QString picture = file("shot.png", red);
    defaults->setList("recent_captures", QJsonArray::fromStringList({ movie, picture }));
    build();
    ASSERT_EQ(view->rows().size(), 2);
    RecentCaptureRow* movieRow = view->rows()[0];
    RecentCaptureRow* pictureRow = view->rows()[1];
    EXPECT_TRUE(movieRow->isMovie());
    EXPECT_EQ(movieRow->kindLabel()->text(), "Recording");
    EXPECT_EQ(movieRow->copyButton(), nullptr);
    EXPECT_EQ(pictureRow->kindLabel()->text(), "Screenshot");
    ASSERT_NE(pictureRow->copyButton(), nullptr);
    EXPECT_EQ(pictureRow->copyButton()->toolTip(), "Copy image");
    EXPECT_EQ(pictureRow->removeButton()->toolTip(), "Remove from list");
    ASSERT_TRUE(waitUntil([&] { return pictureRow->hasThumbnail(); }));
    EXPECT_FALSE(movieRow->hasThumbnail()) << "an empty file makes no thumbnail";

    pictureRow->copyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pasteboard->image().has_value(); }));
    EXPECT_EQ(pasteboard->image()->size(), QSize(400, 300));
    pictureRow->openButton()->click();
    movieRow->revealButton()->click();
    EXPECT_EQ(files->calls, (QStringList { "open " + picture, "reveal " + movie }));
}

TEST_F(ScreenControlsViewTest, CopyImageOfAnUnreadableFileDoesNothing)
{
    const QString broken = file("broken.png");
    defaults->setList("recent_captures", QJsonArray { broken });
    build();
    pasteboard->writeText("kept");
    view->rows().first()->copyButton()->click();
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(pasteboard->text(), "kept");
}

// A pipe put in a capture's place (a read of it would wait for a writer for good): its thumbnail
// and "Copy image" read nothing, and the tab never waits for them.
TEST_F(ScreenControlsViewTest, APipeInACapturesPlaceHoldsNothing)
{
    QStringList pipes;
    for (const char* name : { "pipe.png", "pipe.mov" }) {
        pipes << QDir(desktop).filePath(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.last()).constData(), 0600), 0);
    }
    defaults->setList("recent_captures", QJsonArray::fromStringList(pipes));
    testing::orvinta::PipeRescue rescue(pipes.first(), 20000);
    build();
    ASSERT_EQ(view->rows().size(), 2);
    pasteboard->writeText("kept");
    view->rows().first()->copyButton()->click();
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rescue.disarm()) << "a read waited on the pipe";
    EXPECT_EQ(pasteboard->text(), "kept");
    for (RecentCaptureRow* row : view->rows())
        EXPECT_FALSE(row->hasThumbnail());
}

TEST_F(ScreenControlsViewTest, SwitchDecidesBetweenCopyAndSave)
{
    build();
    view->buttons()[2]->click();
    ASSERT_TRUE(waitUntil([&] { return view->statusLabel()->text() == "Copied to the clipboard"; }));
    EXPECT_TRUE(view->statusLabel()->isVisible());
    EXPECT_TRUE(view->rows().isEmpty());

    view->saveSwitch()->click();
    EXPECT_TRUE(defaults->boolValue("shot_save", false));
    view->buttons()[2]->click();
    const QString saved = QDir(desktop).filePath(CaptureLogic::fileName("Orvinta Shot", "png", clock->now()));
    ASSERT_TRUE(waitUntil([&] { return rowPaths() == QStringList { saved }; }));
    EXPECT_EQ(view->statusLabel()->text(), "Saved " + QFileInfo(saved).fileName());
    EXPECT_EQ(view->rows().first()->ageLabel()->text(), "Just now");
}

TEST_F(ScreenControlsViewTest, RecordButtonShowsTheClock)
{
    build();
    CaptureButton* record = view->buttons().last();
    record->click();
    EXPECT_EQ(record->text(), "Stop 0:00");
    EXPECT_EQ(record->symbol(), "stop.circle.fill");
    ASSERT_TRUE(waitUntil([&] { return record->text() == "Stop 0:03"; }));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath("ready")); }, 20000));
    record->click();
    ASSERT_TRUE(waitUntil([&] { return record->text() == "Record"; }));
    EXPECT_EQ(record->symbol(), "record.circle");
    EXPECT_EQ(view->rows().size(), 1);
    EXPECT_TRUE(view->rows().first()->isMovie());
}

TEST_F(ScreenControlsViewTest, AgesFollowTheClock)
{
    const QString path = file("old.png");
    defaults->setList("recent_captures", QJsonArray { path });
    clock->set(QFileInfo(path).birthTime().isValid() ? QFileInfo(path).birthTime() : QDateTime::currentDateTime());
    build();
    EXPECT_EQ(view->rows().first()->ageLabel()->text(), "Just now");
    clock->advance(2 * 3600 * 1000 + 5000);
    service->setHasAccess(true);
    EXPECT_EQ(view->rows().first()->ageLabel()->text(), "2 h ago");
}

TEST(CaptureThumbnails, PicturesAndMovies)
{
    QTemporaryDir dir;
    QImage wide(1200, 300, QImage::Format_RGB32);
    wide.fill(Qt::green);
    ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
    EXPECT_EQ(CaptureThumbnails::picture(dir.filePath("wide.png")).size(), QSize(240, 60));
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(small.save(dir.filePath("small.png")));
    EXPECT_EQ(CaptureThumbnails::picture(dir.filePath("small.png")).size(), QSize(100, 50)) << "never enlarged";
    EXPECT_TRUE(CaptureThumbnails::picture(dir.filePath("missing.png")).isNull());

    // A one-second movie made by ffmpeg, with a colon in its name.
    const QString movie = dir.filePath("a: movie.mov");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=10:duration=1", "-c:v", "libx264",
                               "-pix_fmt", "yuv420p", "file:" + movie });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    const QSize frame = CaptureThumbnails::movie(movie).size();
    EXPECT_EQ(frame.width(), 200);
    EXPECT_NEAR(frame.height(), 112, 1);
    EXPECT_TRUE(CaptureThumbnails::movie(dir.filePath("missing.mov")).isNull());

    // A pipe in a capture's place gives none, at once: nothing waits for a writer.
    for (const char* name : { "pipe.png", "pipe.mov" }) {
        SCOPED_TRACE(name);
        const QString pipe = dir.filePath(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const auto thumb = testing::orvinta::endsWithin(20000, [pipe] {
            return pipe.endsWith(".mov") ? CaptureThumbnails::movie(pipe) : CaptureThumbnails::picture(pipe);
        });
        ASSERT_TRUE(thumb) << "the read waits on the pipe";
        EXPECT_TRUE(thumb->isNull());
    }
}

} // namespace
