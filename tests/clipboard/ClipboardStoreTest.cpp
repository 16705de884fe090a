#include "app/ClipboardSecrets.h"
#include "clipboard/ClipboardStore.h"
#include "platform/Background.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "platform/Platform.h"
#include "platform/SaveProblems.h"
#include "support/DiskCalls.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeWorkspace.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <sys/stat.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakePasteboard;
using testing::orvinta::FakeWorkspace;
using testing::orvinta::waitUntil;
using Content = FakePasteboard::Content;

namespace {

QImage picture(int w = 4, int h = 3, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class ClipboardStoreTest : public ::testing::Test {
public:
    void SetUp() override
    {
        platform::Platform::install<platform::HapticSink>(haptics);
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        workspace.front = platform::RunningApp { "org.gnome.TextEditor", "Text Editor" };
    }

    QString folder() const { return dir.path() + "/clipboard"; }

    // A store whose history has been read.
    ClipboardStore& make()
    {
        store = std::make_unique<ClipboardStore>(pasteboard, workspace, *defaults, clock, folder());
        platform::JsonFileStore::flushAll();
        QCoreApplication::processEvents();
        return *store;
    }

    // One poll and the copy it read.
    void poll()
    {
        store->poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
    }

    void copyAndPoll(const Content& content)
    {
        pasteboard.copy(content);
        poll();
    }

    void copyTextAndPoll(const QString& text)
    {
        pasteboard.copyText(text);
        poll();
    }

    // The PNG files in the clipboard folder.
    QStringList pictures() const { return QDir(folder()).entryList({ "*.png" }, QDir::Files, QDir::Name); }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& item : store->items())
            out << item.text.value_or("-");
        return out;
    }

    // Writes a history of the given clips to disk, with a PNG for every image clip.
    void writeHistory(const QList<ClipItem>& items)
    {
        QDir().mkpath(folder());
        for (const auto& item : items) {
            if (item.imageFile && ClipItem::isOwnImageName(*item.imageFile))
                picture().save(folder() + "/" + *item.imageFile, "png");
        }
        QFile file(folder() + "/history.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ClipRecord::encode(items));
    }

    ClipItem textClip(const QString& text, bool pinned = false)
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.text = text;
        item.source = "Old";
        item.date = clock.now().addDays(-1);
        if (pinned)
            item.pinned = true;
        return item;
    }

    ClipItem imageClip(bool pinned = false)
    {
        ClipItem item = textClip({}, pinned);
        item.kind = ClipItem::Kind::Image;
        item.text.reset();
        item.imageFile = ClipItem::newImageName();
        item.imageSize = "4 × 3";
        return item;
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeClock clock;
    std::shared_ptr<testing::orvinta::RecordingHapticSink> haptics = std::make_shared<testing::orvinta::RecordingHapticSink>();
    std::unique_ptr<ClipboardStore> store;
};

TEST_F(ClipboardStoreTest, CaptureTable)
{
    const Content secretHint { { "text/plain", "x-kde-passwordManagerHint" }, { { "x-kde-passwordManagerHint", "secret" } },
        {}, std::nullopt, "hunter2" };
    const platform::RunningApp editor { "org.gnome.TextEditor", "Text Editor" };
    struct Row {
        const char* name;
        Content content;
        // None: nothing is recorded.
        std::optional<ClipItem::Kind> kind;
        std::optional<QString> text = std::nullopt;
        bool paused = false;
        QString excluded = {};
        std::optional<platform::RunningApp> front = std::nullopt;
    };
    const Content textWithPdf { { "text/plain", "application/pdf" }, {}, {}, picture(), "caption" };
    const Content textWithTiff { { "text/plain", "image/tiff" }, {}, {}, picture(), "caption" };
    const Content pictureOnly { { "application/x-qt-image" }, {}, {}, picture(), std::nullopt };
    const Content files { { "text/uri-list", "text/plain", "image/png" }, {}, { "/home/u/a b.txt", "/home/u/c" }, picture(),
        "a b.txt\nc" };
    auto text = [](const QString& t, QStringList types = { "text/plain" }) { return Content { types, {}, {}, {}, t }; };
    const std::vector<Row> rows {
        { "text keeps its spaces", text(" hello "), ClipItem::Kind::Text, " hello " },
        { "blank text", text(" \n\t "), std::nullopt },
        { "link in line breaks", text("\nhttps://example.org/a?b=1\n"), ClipItem::Kind::Link, "\nhttps://example.org/a?b=1\n" },
        { "address with a space", text("https://exa mple.org"), ClipItem::Kind::Text },
        { "no host", text("https:///path"), ClipItem::Kind::Text },
        { "ftp", text("ftp://example.org"), ClipItem::Kind::Text },
        { "mailto", text("mailto:a@example.org"), ClipItem::Kind::Text },
        { "upper-case scheme", text("HTTPS://example.org"), ClipItem::Kind::Text },
        { "concealed", text("pw", { "text/plain", "org.nspasteboard.ConcealedType" }), std::nullopt },
        { "transient", text("pw", { "org.nspasteboard.TransientType", "text/plain" }), std::nullopt },
        { "generated", text("pw", { "org.nspasteboard.AutoGeneratedType", "text/plain" }), std::nullopt },
        { "password manager marker", text("pw", { "com.agilebits.onepassword", "text/plain" }), std::nullopt },
        { "password manager hint", secretHint, std::nullopt },
        { "paused", text("x"), std::nullopt, {}, true },
        { "built-in ignored app", text("x"), std::nullopt, {}, false, {}, platform::RunningApp { "org.keepassxc.KeePassXC", "KeePassXC" } },
        { "built-in ignored app id", text("x"), std::nullopt, {}, false, {}, platform::RunningApp { "com.bitwarden.desktop", "Bitwarden" } },
        { "excluded app", text("x"), std::nullopt, {}, false, " org.gnome.TextEditor ,b" },
        { "excluded ids compare exactly", text("x"), ClipItem::Kind::Text, {}, false, "org.gnome.texteditor" },
        { "files win over text and pictures", files, ClipItem::Kind::File },
        { "text with a PDF picture", textWithPdf, ClipItem::Kind::Text, "caption" },
        { "text with a TIFF picture", textWithTiff, ClipItem::Kind::Image },
        { "a picture alone", pictureOnly, ClipItem::Kind::Image },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defaults->setBool("clip_paused", row.paused);
        defaults->setString("clip_ignored_apps", row.excluded);
        workspace.front = row.front.value_or(editor);
        make();
        copyAndPoll(row.content);
        if (!row.kind) {
            EXPECT_TRUE(store->items().isEmpty());
            continue;
        }
        ASSERT_EQ(store->items().size(), 1);
        const ClipItem& item = store->items().first();
        EXPECT_EQ(item.kind, *row.kind);
        if (row.text) {
            EXPECT_EQ(item.text, row.text);
        }
        EXPECT_EQ(item.source, workspace.front->name);
        EXPECT_EQ(item.sourceBundle, workspace.front->id);
        EXPECT_EQ(item.date, clock.now());
        EXPECT_FALSE(item.pinned);
        if (item.kind == ClipItem::Kind::File) {
            EXPECT_EQ(item.paths, row.content.files);
        }
        if (item.kind == ClipItem::Kind::Image) {
            EXPECT_EQ(item.imageSize, "4 × 3");
            ASSERT_TRUE(item.imageFile);
            const QImage saved(folder() + "/" + *item.imageFile, "png");
            EXPECT_EQ(saved.size(), QSize(4, 3));
            EXPECT_FALSE(item.text);
        }
        store->clear();
    }
}

TEST_F(ClipboardStoreTest, NoFrontmostApplicationIsUnknown)
{
    workspace.front.reset();
    make();
    copyTextAndPoll("x");
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(store->items()[0].source, "Unknown");
    EXPECT_FALSE(store->items()[0].sourceBundle);
}

TEST_F(ClipboardStoreTest, SkippedCopiesStaySkipped)
{
    pasteboard.copyText("there before launch");
    make();
    poll();
    EXPECT_TRUE(store->items().isEmpty());

    defaults->setBool("clip_paused", true);
    copyTextAndPoll("while paused");
    defaults->setBool("clip_paused", false);
    poll();
    EXPECT_TRUE(store->items().isEmpty());

    defaults->setString("clip_ignored_apps", "org.gnome.TextEditor");
    copyTextAndPoll("while excluded");
    defaults->setString("clip_ignored_apps", "");
    poll();
    EXPECT_TRUE(store->items().isEmpty());

    copyTextAndPoll("after");
    EXPECT_EQ(texts(), QStringList { "after" });
}

TEST_F(ClipboardStoreTest, DuplicatesMoveToTheFrontAndKeepTheirPin)
{
    make();
    copyTextAndPoll("a");
    store->togglePin(store->items()[0]);
    copyTextAndPoll("b");
    clock.advance(5000);
    copyTextAndPoll("a");
    EXPECT_EQ(texts(), (QStringList { "a", "b" }));
    EXPECT_TRUE(store->items()[0].isPinned());
    EXPECT_EQ(store->items()[0].date, clock.now());

    pasteboard.copy({ { "text/uri-list" }, {}, { "/x", "/y" }, {}, {} });
    poll();
    pasteboard.copy({ { "text/uri-list" }, {}, { "/y", "/x" }, {}, {} });
    poll();
    pasteboard.copy({ { "text/uri-list" }, {}, { "/x", "/y" }, {}, {} });
    poll();
    EXPECT_EQ(store->items().size(), 4) << "paths in another order are another clip";

    // The same picture twice is two clips with two files.
    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    EXPECT_EQ(store->items().size(), 6);
    EXPECT_EQ(pictures().size(), 2);
}

TEST_F(ClipboardStoreTest, TrimsOldClipsAndPictures)
{
    struct Row {
        const char* name;
        std::function<QList<ClipItem>(ClipboardStoreTest&)> history;
        Content copy;
        int items;
        int pictures;
        // Whether the oldest clip of the history is still there.
        bool oldestKept;
    };
    const Content text { { "text/plain" }, {}, {}, {}, "new" };
    const Content image { { "image/png" }, {}, {}, picture(), {} };
    const std::vector<Row> rows {
        { "150 clips, the oldest a picture",
            [](ClipboardStoreTest& t) {
                QList<ClipItem> items;
                for (int i = 0; i < 149; ++i)
                    items << t.textClip(QString::number(i));
                return items << t.imageClip();
            },
            text, 150, 0, false },
        { "150 pinned clips drop the new picture at once",
            [](ClipboardStoreTest& t) {
                QList<ClipItem> items;
                for (int i = 0; i < 150; ++i)
                    items << t.textClip(QString::number(i), true);
                return items;
            },
            image, 150, 0, true },
        { "25 pictures",
            [](ClipboardStoreTest& t) {
                QList<ClipItem> items;
                for (int i = 0; i < 25; ++i)
                    items << t.imageClip();
                return items;
            },
            image, 25, 25, false },
        { "25 pictures, the oldest pinned",
            [](ClipboardStoreTest& t) {
                QList<ClipItem> items;
                for (int i = 0; i < 24; ++i)
                    items << t.imageClip();
                return items << t.imageClip(true);
            },
            image, 26, 26, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store.reset();
        QDir(folder()).removeRecursively();
        const QList<ClipItem> history = row.history(*this);
        writeHistory(history);
        make();
        ASSERT_EQ(store->items().size(), history.size());
        copyAndPoll(row.copy);
        EXPECT_EQ(store->items().size(), row.items);
        EXPECT_EQ(pictures().size(), row.pictures);
        const bool oldestThere = std::any_of(store->items().begin(), store->items().end(),
            [&](const ClipItem& c) { return c.id == history.last().id; });
        EXPECT_EQ(oldestThere, row.oldestKept);
        // Every kept picture clip has its file, and every file belongs to a kept clip.
        QStringList named;
        for (const auto& item : store->items()) {
            if (item.imageFile)
                named << *item.imageFile;
        }
        named.sort();
        EXPECT_EQ(named, pictures());
    }
}

TEST_F(ClipboardStoreTest, CopiesBackEachKind)
{
    make();
    copyTextAndPoll("words");
    copyAndPoll({ { "text/uri-list" }, {}, { "/a", "/b" }, {}, {} });
    copyAndPoll({ { "image/png" }, {}, {}, picture(5, 2, Qt::blue), {} });
    const QList<ClipItem> items = store->items();

    const int before = pasteboard.writes();
    store->copy(items[2]);
    EXPECT_EQ(pasteboard.content().text, "words");
    EXPECT_EQ(store->justCopied(), items[2].id);
    store->copy(items[1]);
    EXPECT_EQ(pasteboard.content().files, (QStringList { "/a", "/b" }));
    // The picture is read off the main thread first.
    store->copy(items[0]);
    ASSERT_TRUE(waitUntil([&] { return pasteboard.content().image.has_value(); }));
    EXPECT_EQ(pasteboard.content().image->size(), QSize(5, 2));
    EXPECT_EQ(pasteboard.content().image->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(pasteboard.writes(), before + 3);
    EXPECT_FALSE(haptics->taps.empty());

    // Our own writes are not new copies, and copying back does not reorder.
    poll();
    EXPECT_EQ(store->items(), items);

    // The mark stays with the last copied clip, then clears.
    EXPECT_EQ(store->justCopied(), items[0].id);
    EXPECT_TRUE(waitUntil([&] { return !store->justCopied(); }, 5000));
}

TEST_F(ClipboardStoreTest, CopyingBackAMissingPictureChangesNothing)
{
    make();
    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    pasteboard.copyText("the user's clipboard");
    poll();
    const ClipItem image = store->items()[1];
    ASSERT_EQ(image.kind, ClipItem::Kind::Image);
    QFile::remove(folder() + "/" + *image.imageFile);
    const int writes = pasteboard.writes();
    store->copy(image);
    EXPECT_EQ(pasteboard.writes(), writes);
    EXPECT_EQ(pasteboard.content().text, "the user's clipboard");
    EXPECT_FALSE(store->justCopied());
}

TEST_F(ClipboardStoreTest, JustCopiedMovesToTheSecondCopy)
{
    make();
    copyTextAndPoll("one");
    copyTextAndPoll("two");
    const ClipItem two = store->items()[0];
    const ClipItem one = store->items()[1];
    store->copy(one);
    QTest::qWait(600);
    store->copy(two);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    // The first clip's timer runs out first and must leave the second mark alone, so the mark
    // lasts the second clip's full time however late this thread looks.
    ASSERT_TRUE(waitUntil([&] { return store->justCopied() != two.id; }, 5000));
    EXPECT_GE(sinceSecond.elapsed(), ClipboardStore::justCopiedMs - 100);
    EXPECT_FALSE(store->justCopied());
}

TEST_F(ClipboardStoreTest, RemovePinAndClear)
{
    const QList<ClipItem> history { textClip("p1", true), textClip("u1"), imageClip(true), textClip("u2"),
        imageClip(), textClip("u3"), textClip("u4") };
    writeHistory(history);
    make();
    ASSERT_EQ(store->items().size(), 7);
    ASSERT_EQ(pictures().size(), 2);

    store->clear();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[0].text, "p1");
    EXPECT_EQ(pictures(), QStringList { *history[2].imageFile });

    // Unpinning a pinned clip leaves no pinned key at all.
    store->togglePin(store->items()[0]);
    EXPECT_FALSE(store->items()[0].pinned.has_value());
    store->togglePin(textClip("not in the history"));
    store->remove(store->items()[1]);
    EXPECT_TRUE(pictures().isEmpty());
    store->flush();
    QFile file(folder() + "/history.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_FALSE(saved.contains("pinned")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"p1\""));
}

TEST_F(ClipboardStoreTest, LoadsOnlyPicturesThatAreThere)
{
    const ClipItem kept = imageClip();
    ClipItem gone = imageClip();
    writeHistory({ textClip("t"), kept, gone });
    QFile::remove(folder() + "/" + *gone.imageFile);
    make();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items()[1].id, kept.id);
}

TEST_F(ClipboardStoreTest, CraftedPictureNamesNeverReachOutside)
{
    // A file beside the clipboard folder that an edited history points at.
    const QString outside = dir.path() + "/precious.png";
    picture().save(outside, "png");
    QDir().mkpath(folder());
    const QString id1 = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString id2 = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(folder() + "/history.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"([{"id":"%1","kind":"image","imageFile":"../precious.png","source":"S","date":1},
        {"id":"%2","kind":"image","imageFile":"%3","source":"S","date":1},
        {"id":"%1","kind":"text","text":"t","source":"S","date":1}])")
                   .arg(id1, id2, outside)
                   .toUtf8());
    file.close();
    make();
    // Both pictures read as none, so both clips are dropped at load.
    ASSERT_EQ(texts(), QStringList { "t" });
    ClipItem crafted = store->items()[0];
    crafted.imageFile = "../precious.png";
    store->remove(crafted);
    crafted.imageFile = outside;
    store->copy(crafted);
    store->clear();
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ClipboardStoreTest, UnreadableHistoryIsMovedAsideNotOverwritten)
{
    QDir().mkpath(folder());
    const QByteArray bad = R"([{"id":"6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F","kind":"text","date":1}])";
    QFile file(folder() + "/history.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bad);
    file.close();
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    make();
    EXPECT_TRUE(store->items().isEmpty());
    copyTextAndPoll("new");
    store->flush();
    // The user hears once where it was kept.
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first().first().toString(), "Clipboard history can't be read");
    const QStringList aside = QDir(folder()).entryList({ "history.json.unreadable-*" });
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bad);
    QFile written(folder() + "/history.json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto saved = ClipRecord::decode(written.readAll());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().text, "new");
}

// A link planted in place of the clipboard folder would take the history and its pictures
// elsewhere and open that folder to change: it is moved aside and a folder of our own made.
TEST_F(ClipboardStoreTest, AFolderLinkIsMovedAsideNotWrittenThrough)
{
    const QString elsewhere = dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QFile::Permissions before = QFile::permissions(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    make();
    copyTextAndPoll("secret");
    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    store->flush();

    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(QFile::permissions(elsewhere), before);
    const QFileInfo own(folder());
    EXPECT_TRUE(own.isDir() && !own.isSymLink());
    EXPECT_EQ(QFile::permissions(folder()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFile::exists(folder() + "/history.json"));
    EXPECT_EQ(pictures().size(), 1);
    const QStringList aside = QDir(dir.path()).entryList({ "clipboard.unreadable-*" }, QDir::AllEntries | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(dir.path() + "/" + aside.first()).symLinkTarget(), elsewhere);
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first().first().toString(), "Clipboard history can't be read");
}

TEST_F(ClipboardStoreTest, SavesAfterABurstAndAtTheEnd)
{
    make();
    copyTextAndPoll("one");
    copyTextAndPoll("two");
    const QString path = folder() + "/history.json";
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the debounce";
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(path); }, 5000));
    store->flush();
    EXPECT_EQ(QFile::permissions(folder()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    EXPECT_EQ(QFile::permissions(folder() + "/" + pictures()[0]) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    copyTextAndPoll("three");
    // A save still pending when the store goes (at quit) is written.
    store.reset();
    make();
    EXPECT_EQ(store->items().size(), 4);
    EXPECT_EQ(store->items()[0].text, "three");
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

// The history's first save meets a full disk: no torn history is left where the next start would
// read it, the user hears of it, and the save lands once there is room again.
TEST_F(ClipboardStoreTest, TheFirstSaveOnAFullDiskIsToldAndTriedAgain)
{
    testing::orvinta::FullDisk disk("full-clipboard");
    const QString history = disk.folder() + "/clipboard/history.json";
    store = std::make_unique<ClipboardStore>(pasteboard, workspace, *defaults, clock, disk.folder() + "/clipboard");
    platform::JsonFileStore::flushAll();
    QCoreApplication::processEvents();
    QSignalSpy notices(&platform::SaveProblems::shared(), &platform::SaveProblems::notice);
    ASSERT_TRUE(disk.fill(4096));
    const QString text(64 * 1024, u'x');
    copyTextAndPoll(text);
    store->flush();
    EXPECT_FALSE(QFile::exists(history)) << "no torn history";
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.first().first().toString(), "Clipboard history can't be saved");
    disk.free();
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(history);
            const auto saved = file.open(QIODevice::ReadOnly) ? ClipRecord::decode(file.readAll()) : std::nullopt;
            return saved && saved->size() == 1 && saved->first().text == text;
        },
        30000));
}

// A user copying one thing after another faster than the save delay, for as long as it takes:
// what was copied reaches the disk while the copying goes on.
TEST_F(ClipboardStoreTest, SteadyCopyingIsSavedWhileItGoesOn)
{
    make();
    store->start();
    const QString path = folder() + "/history.json";
    int copies = 0;
    QTimer copying;
    QObject::connect(&copying, &QTimer::timeout, [&] { pasteboard.copyText(QString("copy %1").arg(++copies)); });
    copying.start(200);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }, 20000)) << copies << " copies, nothing written";
    EXPECT_TRUE(copying.isActive());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto written = ClipRecord::decode(file.readAll());
    ASSERT_TRUE(written);
    ASSERT_FALSE(written->isEmpty());
    EXPECT_EQ(written->last().text, "copy 1");
}

TEST_F(ClipboardStoreTest, TextsOverTheSizeLimitAreNotRecorded)
{
    const qint64 mib = 1024 * 1024;
    struct Case {
        std::optional<qint64> limit;
        QString text;
        bool recorded;
    };
    const Case cases[] = {
        { std::nullopt, QString(mib, u'a'), true },
        { std::nullopt, QString(mib + 1, u'a'), false },
        // Counted in UTF-8: 400,000 euro signs are 1.2 MB.
        { std::nullopt, QString(400000, QChar(0x20AC)), false },
        { 10, "0123456789", true },
        { 10, "0123456789a", false },
        { 10, QString(4, QChar(0x20AC)), false },
    };
    make();
    for (const Case& c : cases) {
        if (c.limit)
            defaults->setInt("clip_max_text_bytes", *c.limit);
        store->clear();
        copyTextAndPoll(c.text);
        EXPECT_EQ(store->items().size(), c.recorded ? 1 : 0) << c.text.size() << " characters, limit " << c.limit.value_or(-1);
        // A refused text is not taken up by a later poll either.
        poll();
        EXPECT_EQ(store->items().size(), c.recorded ? 1 : 0);
    }
}

// A picture is written whole, synced and under its name, off the main thread, before the history
// that names it: after a power cut, no history lists an empty picture.
TEST_F(ClipboardStoreTest, APictureIsOnTheDiskBeforeTheHistoryNamesIt)
{
    make();
    testing::orvinta::DiskCalls disk;
    copyAndPoll({ { "image/png" }, {}, {}, picture(), {} });
    ASSERT_EQ(store->items().size(), 1);
    const QString png = folder() + "/" + *store->items()[0].imageFile;
    store->flush();
    const int named = disk.renameTo(png);
    const int listed = disk.renameTo(folder() + "/history.json");
    ASSERT_GE(named, 0) << "the picture was written in place";
    ASSERT_GE(listed, 0);
    EXPECT_FALSE(disk.calls()[size_t(named)].onMainThread);
    const int synced = disk.syncOf(png);
    EXPECT_GE(synced, 0);
    EXPECT_LT(synced, named) << "its bytes reach the disk before its name";
    const int folderSynced = disk.syncOf(folder(), named);
    EXPECT_GE(folderSynced, 0);
    EXPECT_LT(folderSynced, listed) << "its name reaches the disk before the history";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(png).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the picture is the user's alone";
}

// Temporary files of picture writes that a killed run cut short go when the history is next read;
// the pictures it names stay.
TEST_F(ClipboardStoreTest, LeftoversOfCutPictureWritesGoAtLoad)
{
    const ClipItem kept = imageClip();
    writeHistory({ kept });
    const QString leftover = folder() + "/." + ClipItem::newImageName() + ".a1B2c3";
    QFile(leftover).open(QIODevice::WriteOnly);
    make();
    platform::Background::waitForIdle();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(pictures(), QStringList { *kept.imageFile });
}

// Once started, the store looks at the clipboard when a copy is announced and not in between:
// nothing runs while nobody copies.
TEST_F(ClipboardStoreTest, StartedItLooksOnlyWhenACopyIsAnnounced)
{
    make();
    store->start();
    store->start();
    const int reads = pasteboard.countReads();
    QTest::qWait(1500);
    EXPECT_EQ(pasteboard.countReads(), reads);
    EXPECT_EQ(pasteboard.readingsStarted(), 0);

    for (const QString& text : { QStringLiteral("first copy"), QStringLiteral("second copy") }) {
        pasteboard.copyText(text);
        ASSERT_TRUE(waitUntil([&] { return !store->items().isEmpty() && store->items()[0].text == text; }, 5000));
    }
    EXPECT_EQ(texts(), QStringList({ "second copy", "first copy" }));
    EXPECT_EQ(pasteboard.readingsStarted(), 2) << "one look per copy, though started twice";
    // Our own copy back is not announced, so it is not recorded: it would come to the front.
    store->copy(store->items()[1]);
    QTest::qWait(300);
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList({ "second copy", "first copy" }));
}

// A program that took the clipboard and does not answer costs that one copy: the next is read.
TEST_F(ClipboardStoreTest, ACopyWhoseOwnerDoesNotAnswerIsSkipped)
{
    make();
    pasteboard.setAnswers(false);
    copyTextAndPoll("from a program that hangs");
    EXPECT_TRUE(store->items().isEmpty());
    pasteboard.setAnswers(true);
    poll();
    EXPECT_TRUE(store->items().isEmpty()) << "that copy was seen";
    copyTextAndPoll("next");
    EXPECT_EQ(texts(), QStringList { "next" });
}

// The history is read off the main thread. Copies made meanwhile stay on top (one that was in
// the history keeps its pin and is not there twice), and a key taken meanwhile is forgotten in
// the loaded history too.
TEST_F(ClipboardStoreTest, CopiesMadeWhileTheHistoryLoadsStayOnTop)
{
    writeHistory({ textClip("older"), textClip("pinned", true), textClip("sk-secret") });
    store = std::make_unique<ClipboardStore>(pasteboard, workspace, *defaults, clock, folder());
    // Nothing turns the event loop before this: the history cannot have arrived yet.
    ASSERT_TRUE(store->items().isEmpty());
    pasteboard.copyText("pinned");
    store->poll();
    platform::Background::waitForIdle();
    pasteboard.copyText("new");
    store->poll();
    emit ClipboardSecrets::shared().secretTaken("sk-secret");
    ASSERT_TRUE(waitUntil([&] { return store->items().size() == 3; }));
    EXPECT_EQ(texts(), QStringList({ "new", "pinned", "older" }));
    EXPECT_TRUE(store->items()[1].isPinned());
    store->flush();
    QFile written(folder() + "/history.json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto saved = ClipRecord::decode(written.readAll());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3);
}

} // namespace
