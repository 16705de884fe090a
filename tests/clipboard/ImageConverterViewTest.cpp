// The image converter's tab offscreen, converting through a stub tool.
#include "app/SegmentedControl.h"
#include "app/ThemeManager.h"
#include "clipboard/ImageConverter.h"
#include "clipboard/ImageConverterView.h"
#include "panel/LiveActivityCenter.h"
#include "panel/PanelHold.h"
#include "platform/ChildProcess.h"
#include "platform/Defaults.h"
#include "support/DragDrop.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeFileViewer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <gmock/gmock.h>
#include <limits>

using testing::orvinta::FakeFileViewer;
using testing::orvinta::waitUntil;

namespace {

class ImageConverterViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stub tool records its arguments and writes one byte to the output.
        QFile script(stubs.filePath("tool"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + QFile::encodeName(stubs.filePath("calls")) + "\"\n"
                     "for last; do :; done; printf x > \"$last\"\n");
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        script.close();
        defaults = std::make_unique<platform::Defaults>(dir.filePath("settings.json"));
        themes = std::make_unique<ThemeManager>(*defaults);
        converter = std::make_unique<ImageConverter>(*child, script.fileName());
        view = std::make_unique<ImageConverterView>(*converter, *defaults, *themes, viewer);
        view->resize(560, 320);
        view->show();
    }

    QUrl picture(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
        return QUrl::fromLocalFile(f.fileName());
    }
    QStringList calls() const
    {
        QFile f(stubs.filePath("calls"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void finish()
    {
        converter->waitForJobs();
        ASSERT_TRUE(waitUntil([&] { return converter->busy() == 0; }));
    }

    QTemporaryDir dir;
    QTemporaryDir stubs;
    std::shared_ptr<platform::ChildProcess> child = platform::ChildProcess::createDefault();
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ThemeManager> themes;
    std::unique_ptr<ImageConverter> converter;
    FakeFileViewer viewer;
    std::unique_ptr<ImageConverterView> view;
};

TEST_F(ImageConverterViewTest, PickersWriteTheSettingsAndTheQualityRowFollowsTheFormat)
{
    EXPECT_EQ(view->formatPicker()->currentIndex(), 0);
    EXPECT_TRUE(view->qualityRow()->isVisible());
    EXPECT_EQ(view->qualityValue()->text(), "80");
    view->formatPicker()->activate(1);
    EXPECT_EQ(defaults->stringValue("img_format"), "png");
    EXPECT_FALSE(view->qualityRow()->isVisible());
    view->formatPicker()->activate(2);
    EXPECT_TRUE(view->qualityRow()->isVisible()) << "HEIC takes a quality";

    QStringList sizes;
    for (int i = 0; i < view->sizePicker()->count(); ++i)
        sizes << view->sizePicker()->itemText(i);
    EXPECT_EQ(sizes, (QStringList { "Original size", "2048 px", "1600 px", "1024 px", "512 px" }));
    view->sizePicker()->activated(2);
    EXPECT_EQ(defaults->intValue("img_max"), 1600);

    view->qualitySlider()->setValue(43);
    EXPECT_EQ(defaults->doubleValue("img_quality"), 45.0) << "in steps of 5";
    defaults->setDouble("img_quality", 72.9);
    EXPECT_EQ(view->qualityValue()->text(), "72");

    // A stored format that is none of the five selects no segment and converts to JPEG.
    defaults->setString("img_format", "gif");
    EXPECT_EQ(view->formatPicker()->currentIndex(), -1);
    EXPECT_TRUE(view->qualityRow()->isVisible());
}

TEST_F(ImageConverterViewTest, RunReadsTheStoredSettingsSafely)
{
    defaults->setString("img_format", "gif");
    defaults->setDouble("img_quality", std::numeric_limits<double>::infinity());
    defaults->setInt("img_max", -20);
    view->run({ picture("a.png") });
    finish();
    ASSERT_EQ(calls().size(), 1);
    EXPECT_THAT(calls()[0].toStdString(), testing::StartsWith("-s format jpeg -s formatOptions 80 /"));

    defaults->setString("img_format", "pdf");
    defaults->setInt("img_max", 512);
    view->run({ picture("b.PNG") });
    finish();
    EXPECT_THAT(calls()[1].toStdString(), testing::StartsWith("-s format pdf -Z 512 /"));
}

TEST_F(ImageConverterViewTest, DropsConvertEachFileAndResultsShowTheNewestFour)
{
    QList<QUrl> urls;
    for (int i = 0; i < 5; ++i)
        urls << picture(QString("p%1.png").arg(i));
    urls << picture("notes.txt");
    EXPECT_TRUE(testing::orvinta::dropUrls(view->dropZone(), urls));
    EXPECT_EQ(view->dropText()->text(), "Converting\u2026");
    finish();
    EXPECT_EQ(view->dropText()->text(), "Drop images here");
    EXPECT_EQ(converter->results().size(), 5);
    ASSERT_EQ(view->resultRows().size(), 4);

    // Each row's reveal button shows its output in the file manager.
    auto* reveal = view->resultRows().first()->findChild<QToolButton*>();
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->accessibleName(), "Show in File Manager");
    reveal->click();
    EXPECT_EQ(viewer.revealed, QStringList { converter->results().first().url->toLocalFile() });

    view->clearButton()->click();
    EXPECT_TRUE(view->resultRows().isEmpty());
    EXPECT_FALSE(view->clearButton()->isVisibleTo(view.get()));
    EXPECT_EQ(QDir(dir.path()).entryList({ "*-converted.jpg" }, QDir::Files).size(), 5) << "clearing keeps the files";
}

TEST_F(ImageConverterViewTest, ChoosingFilesKeepsThePanelOpenMeanwhile)
{
    auto& center = LiveActivityCenter::shared();
    bool heldOpen = false;
    const QUrl a = picture("a.jpg");
    platform::FilePanel::Done answer;
    view->setFileChooser([&](platform::FilePanel::Done done) {
        heldOpen = center.heldOpen();
        answer = std::move(done);
    });
    view->chooseButton()->click();
    EXPECT_TRUE(heldOpen);
    // Another owner's hold, taken while the chooser is up, outlives the chooser's answer.
    PanelHold other = center.holdOpen();
    answer({ a.toLocalFile() });
    EXPECT_TRUE(center.heldOpen()) << "the answer gave back another owner's hold";
    other.release();
    EXPECT_FALSE(center.heldOpen());
    finish();
    EXPECT_EQ(converter->results().size(), 1);

    view->setFileChooser([](platform::FilePanel::Done done) { done({}); });
    view->choose();
    finish();
    EXPECT_EQ(converter->results().size(), 1) << "cancelled: nothing happens";
}

} // namespace
