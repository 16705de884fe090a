// Copies made by other X11 programs (xclip, a small Qt client), seen through the real clipboard
// and window manager under Xvfb.
#include "clipboard/ClipboardStore.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "support/TestEnvironment.h"
#include "support/WorkspaceAnswers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <gmock/gmock.h>

using testing::orvinta::binaryDir;
using testing::orvinta::homeDir;
using testing::orvinta::waitUntil;

namespace {

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window in front belongs to an installed application named "Messages".
        const QString apps = homeDir() + "/.local/share/applications";
        QDir().mkpath(apps);
        QFile entry(apps + "/test.Messages.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Messages\nExec=xmessage\nStartupWMClass=Xmessage\n");
        entry.close();
        workspace = platform::Workspace::createDefault();
        pasteboard = platform::Pasteboard::createDefault();
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
    }

    void TearDown() override
    {
        for (QProcess* p : processes) {
            p->kill();
            p->waitForFinished(3000);
            delete p;
        }
    }

    QProcess* spawn(const QString& program, const QStringList& args, const QByteArray& input = {})
    {
        auto* p = new QProcess;
        processes << p;
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        if (!input.isNull()) {
            p->write(input);
            p->closeWriteChannel();
        }
        return p;
    }

    // xclip serves the selection from a child of its own after the first process exits. Returns
    // once the change has reached us.
    void xclip(const QString& type, const QByteArray& data)
    {
        const qint64 before = pasteboard->changeCount();
        QProcess* p = spawn("xclip", { "-selection", "clipboard", "-t", type, "-i" }, data);
        ASSERT_TRUE(p->waitForFinished(10000));
        ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() > before; }));
    }

    void startFrontApp()
    {
        spawn("xmessage", { "-name", "front", "Front window" });
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto front = testing::orvinta::frontmostOf(*workspace);
                return front && front->id == "test.Messages";
            },
            15000));
    }

    void makeStore()
    {
        store = std::make_unique<ClipboardStore>(
            *pasteboard, *workspace, *defaults, platform::Platform::get<platform::Clock>(), dir.path() + "/clipboard");
        store->start();
    }

    bool waitForItems(int count) { return waitUntil([&] { return store->items().size() == count; }, 10000); }

    QTemporaryDir dir;
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::Pasteboard> pasteboard;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ClipboardStore> store;
    QList<QProcess*> processes;
};

TEST_F(ClipboardX11Test, RecordsOtherProgramsCopies)
{
    startFrontApp();
    xclip("UTF8_STRING", "there before the store");
    EXPECT_EQ(pasteboard->text(), "there before the store");
    makeStore();
    // A while goes by without recording what was there at creation.
    QTest::qWait(2000);
    EXPECT_TRUE(store->items().isEmpty());

    xclip("UTF8_STRING", "hello from xclip");
    ASSERT_TRUE(waitForItems(1));
    EXPECT_EQ(store->items()[0].kind, ClipItem::Kind::Text);
    EXPECT_EQ(store->items()[0].text, "hello from xclip");
    EXPECT_EQ(store->items()[0].source, "Messages");
    EXPECT_EQ(store->items()[0].sourceBundle, "test.Messages");
    EXPECT_THAT(testing::orvinta::runningOf(*workspace), testing::Contains(platform::RunningApp { "test.Messages", "Messages" }));

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString png = dir.path() + "/copied.png";
    ASSERT_TRUE(image.save(png, "png"));
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    xclip("image/png", pngFile.readAll());
    ASSERT_TRUE(waitForItems(2));
    EXPECT_EQ(store->items()[0].kind, ClipItem::Kind::Image);
    EXPECT_EQ(store->items()[0].imageSize, "40 × 30");
    EXPECT_EQ(QImage(store->imagePath(store->items()[0])).pixelColor(3, 3), QColor(Qt::darkCyan));

    xclip("text/uri-list", QUrl::fromLocalFile(png).toEncoded() + "\r\n");
    ASSERT_TRUE(waitForItems(3));
    EXPECT_EQ(store->items()[0].kind, ClipItem::Kind::File);
    EXPECT_EQ(store->items()[0].paths, QStringList { png });

    // A password manager's copy: text marked secret, from another client.
    QProcess* offer = spawn(binaryDir() + "/tests/clipboard/clip_offer",
        { "text/plain=hunter2", "x-kde-passwordManagerHint=secret" });
    const qint64 count = pasteboard->changeCount();
    ASSERT_TRUE(offer->waitForReadyRead(10000));
    ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() > count; }));
    EXPECT_EQ(pasteboard->text(), "hunter2");
    QTest::qWait(2000);
    EXPECT_EQ(store->items().size(), 3);

    // Our own copy back is not a new copy.
    store->copy(store->items()[2]);
    EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    QTest::qWait(2000);
    EXPECT_EQ(store->items().size(), 3);
    // Another program can still read it.
    QProcess* paste = spawn("xclip", { "-selection", "clipboard", "-o" });
    ASSERT_TRUE(waitUntil([&] { return paste->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(paste->readAllStandardOutput(), "hello from xclip");

    // The history survives a restart.
    const QList<ClipItem> before = store->items();
    store.reset();
    makeStore();
    EXPECT_TRUE(waitUntil([&] { return store->items() == before; }));
}

// A program that takes the clipboard and then never answers (xclip stopped once it owns it) holds
// up neither the panel nor the copies that follow: the look at its copy ends at its deadline and
// the next copy is recorded.
TEST_F(ClipboardX11Test, AnOwnerThatNeverAnswersHoldsNothingUp)
{
    // Not started: each copy is looked at when the test says, once its owner is stopped.
    store = std::make_unique<ClipboardStore>(
        *pasteboard, *workspace, *defaults, platform::Platform::get<platform::Clock>(), dir.path() + "/clipboard");
    // Takes the clipboard and stops, before the store asks for the copy.
    auto ownAndStop = [&](const QByteArray& text) {
        const qint64 before = pasteboard->changeCount();
        QProcess* owner = spawn("xclip", { "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i" }, text);
        EXPECT_TRUE(waitUntil([&] { return pasteboard->changeCount() > before; }));
        ::kill(pid_t(owner->processId()), SIGSTOP);
        return owner;
    };

    // The store asks and gets on with its work: the owner, woken after that, still answers in time.
    QProcess* late = ownAndStop("answered late");
    store->poll();
    ::kill(pid_t(late->processId()), SIGCONT);
    ASSERT_TRUE(waitForItems(1));
    EXPECT_EQ(store->items()[0].text, "answered late");

    // One that never answers: the panel's loop goes on turning meanwhile, and the next copy is in.
    ownAndStop("never answered");
    store->poll();
    int turns = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
    ticking.start(10);
    xclip("UTF8_STRING", "after the silent one");
    store->poll();
    ASSERT_TRUE(waitUntil([&] { return store->items().size() == 2; }, 30000));
    EXPECT_EQ(store->items()[0].text, "after the silent one");
    EXPECT_GT(turns, 0);
    QTest::qWait(500);
    EXPECT_EQ(store->items().size(), 2) << "the silent copy is skipped";
}

} // namespace

// A long text from another program costs no more than its size to refuse, whether its owner
// sends it in one piece (a Qt program) or in parts (xclip); one under the limit arrives whole.
TEST_F(ClipboardX11Test, TextsOverTheLimitAreRefusedAndOthersArriveWhole)
{
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char* owner;
        qint64 size;
        qint64 limit;
        bool recorded;
    };
    const Case cases[] = {
        { "qt", 2 * mib, mib, false },
        { "qt", 600 * 1024, mib, true },
        { "xclip", 5 * mib, mib, false },
        { "xclip", 3 * mib, 8 * mib, true },
        { "xclip", 3 * mib, 3 * mib - 1, false },
    };
    ClipboardStore history(*pasteboard, *workspace, *defaults, platform::Platform::get<platform::Clock>(), dir.path() + "/clipboard");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, %2 bytes, limit %3").arg(c.owner).arg(c.size).arg(c.limit).toStdString());
        defaults->setInt("clip_max_text_bytes", c.limit);
        QByteArray text(c.size, 'a' + char(n % 26));
        text.replace(0, 8, QByteArray::number(++n).rightJustified(8, '0'));
        if (QString(c.owner) == "xclip") {
            xclip("UTF8_STRING", text);
        } else {
            const QString file = dir.filePath(QString("text%1").arg(n));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
            out.close();
            const qint64 count = pasteboard->changeCount();
            QProcess* offer = spawn(binaryDir() + "/tests/clipboard/clip_offer", { "text/plain=@" + file });
            ASSERT_TRUE(offer->waitForReadyRead(10000));
            ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() > count; }));
        }
        history.poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
        const bool recorded = !history.items().isEmpty() && history.items()[0].text == QString::fromLatin1(text);
        EXPECT_EQ(recorded, c.recorded);
        // A refused text takes nothing with it: a short copy afterwards is recorded.
        xclip("UTF8_STRING", QByteArray("after ") + QByteArray::number(n));
        history.poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
        ASSERT_FALSE(history.items().isEmpty());
        EXPECT_EQ(history.items()[0].text, "after " + QString::number(n));
    }
}
