// The open panel over the desktop portal's file chooser on a private bus, and our own dialog where
// no portal answers: where a choice starts, what is remembered, and a portal that answers late or
// leaves the bus.
#include "platform/Defaults.h"
#include "platform/FilePanel.h"
#include "platform/OverlayWindows.h"
#include "platform/Platform.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeFileChooserPortal.h"
#include "support/fakes/FakeOverlayWindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>

using testing::orvinta::FakeFileChooserPortal;
using testing::orvinta::homeDir;
using testing::orvinta::waitUntil;
using Request = platform::FilePanel::Request;

namespace {

const Request kImages { "Choose images", "Images", { "*.png" }, true, Request::StartIn::pictures, "last_image_folder" };
const Request kKeyFile { "Choose key file", "JSON", { "*.json" }, false, Request::StartIn::home, "last_key_file_folder" };

// The folder as the portal's current_folder carries it: its bytes and a null byte.
QByteArray asPortalFolder(const QString& folder) { return QFile::encodeName(homeDir() + folder).append('\0'); }

QFileDialog* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class FilePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        platform::Platform::install<platform::OverlayWindows>(std::make_shared<testing::orvinta::FakeOverlayWindows>());
        for (const char* key : { "last_image_folder", "last_key_file_folder" })
            defaults.remove(key);
        for (const char* folder : { "/Pictures", "/Shots", "/Keys" })
            QDir().mkpath(homeDir() + folder);
    }

    // Asks and waits for the answer.
    std::optional<QStringList> choose(const Request& request)
    {
        std::optional<QStringList> answer;
        panel().open(request, [&](const QStringList& paths) { answer = paths; });
        waitUntil([&] { return answer.has_value(); }, 10000);
        return answer;
    }

    static platform::FilePanel& panel() { return platform::Platform::get<platform::FilePanel>(); }

    testing::orvinta::DBusSession bus;
    platform::Defaults& defaults = platform::Defaults::shared();
};

} // namespace

// Pictures start in the pictures folder and other files in the home folder; after a choice, the
// same chooser starts where the chosen file was, until that folder is gone.
TEST_F(FilePanelTest, TheChooserStartsInPicturesOrHomeThenWhereTheLastChoiceWas)
{
    FakeFileChooserPortal portal(bus.connection("portal"), FakeFileChooserPortal::Mode::answer, { homeDir() + "/Shots/a.png" });
    ASSERT_TRUE(portal.registered());

    EXPECT_EQ(choose(kImages), QStringList { homeDir() + "/Shots/a.png" });
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), asPortalFolder("/Pictures"));
    EXPECT_EQ(defaults.stringValue("last_image_folder"), homeDir() + "/Shots") << "kept in the settings";
    choose(kImages);
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), asPortalFolder("/Shots"));
    choose(kKeyFile);
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), asPortalFolder(""))
        << "the key file's chooser has a folder of its own";

    ASSERT_TRUE(QDir(homeDir() + "/Shots").removeRecursively());
    choose(kImages);
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), asPortalFolder("/Pictures"));
    defaults.remove("last_image_folder");
    ASSERT_TRUE(QDir(homeDir() + "/Pictures").removeRecursively());
    choose(kImages);
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), asPortalFolder("")) << "no pictures folder";
    EXPECT_EQ(portal.requests, 5);
}

// Without a portal our own dialog asks, from the same folder, and its choice is remembered too.
TEST_F(FilePanelTest, OurOwnDialogStartsThereToo)
{
    std::optional<QStringList> answer;
    panel().open(kKeyFile, [&](const QStringList& paths) { answer = paths; });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->directory().absolutePath(), homeDir());
    const QString key = homeDir() + "/Keys/service.json";
    QFile file(key);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Typed into the name field, as a user may, and opened.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText(key);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringList { key });

    panel().open(kKeyFile, [](const QStringList&) { });
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->directory().absolutePath(), homeDir() + "/Keys");
    dialog->reject();
}

// A portal that takes the request only after our wait has its request closed, which takes its
// chooser away, and our own dialog asks instead: one chooser, whose answer counts, once.
TEST_F(FilePanelTest, APortalThatAnswersLateHasItsRequestClosed)
{
    FakeFileChooserPortal portal(bus.connection("portal"), FakeFileChooserPortal::Mode::late, { homeDir() + "/Shots/late.png" });
    ASSERT_TRUE(portal.registered());
    int answers = 0;
    QStringList answer;
    panel().open(kImages, [&](const QStringList& paths) {
        ++answers;
        answer = paths;
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = shownDialog()) != nullptr; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return portal.closed == QStringList { portal.requestPath }; }))
        << "closed: " << portal.closed.join(", ").toStdString();

    portal.answerLate();
    EXPECT_FALSE(waitUntil([&] { return answers > 0; }, 1000)) << "the late portal's answer was taken";
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(answer.isEmpty());
}

// A portal that leaves the bus after taking the request will never answer it: the choice ends as
// cancelled, so whoever waits for it (the panel's hold among them) lets go.
TEST_F(FilePanelTest, APortalThatLeavesTheBusEndsTheChoice)
{
    FakeFileChooserPortal portal(bus.connection("portal"), FakeFileChooserPortal::Mode::takeOnly);
    ASSERT_TRUE(portal.registered());
    std::optional<QStringList> answer;
    panel().open(kImages, [&](const QStringList& paths) { answer = paths; });
    ASSERT_TRUE(waitUntil([&] { return portal.requests == 1; }));
    EXPECT_FALSE(waitUntil([&] { return answer.has_value(); }, 300)) << "answered before the user did";

    portal.leaveBus();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << "still waiting for a portal that has gone";
    EXPECT_TRUE(answer->isEmpty());
    EXPECT_FALSE(shownDialog());
}
