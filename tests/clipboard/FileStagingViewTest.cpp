// The shelf tab offscreen: drops synthesised on its two targets, its tiles and its menu.
#include "clipboard/FileStagingView.h"
#include "clipboard/ShelfItemView.h"
#include "clipboard/ShelfStore.h"
#include "platform/Defaults.h"
#include "support/Deadline.h"
#include "support/DragDrop.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeFileViewer.h"
#include "support/fakes/FakeNearbyShare.h"
#include "support/fakes/FakeWorkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>
#include <sys/stat.h>

using testing::orvinta::dropUrls;
using testing::orvinta::FakeClock;
using testing::orvinta::FakeFileViewer;
using testing::orvinta::FakeNearbyShare;
using testing::orvinta::FakeWorkspace;
using testing::orvinta::waitUntil;

namespace {

class FileStagingViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        store = std::make_unique<ShelfStore>(*defaults, clock, nearby);
        view = std::make_unique<FileStagingView>(*store, *defaults, workspace, viewer);
        view->setDevicePicker([this](const QList<platform::NearbyDevice>& devices) {
            offered = devices;
            return pick;
        });
        view->resize(640, 230);
        view->show();
    }

    QUrl file(const QString& name)
    {
        QFile f(dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return QUrl::fromLocalFile(f.fileName());
    }

    static void drop(QWidget* target, const QList<QUrl>& urls) { EXPECT_TRUE(dropUrls(target, urls)); }

    QStringList tileNames() const
    {
        QStringList out;
        for (ShelfItemView* tile : view->tiles())
            out << tile->accessibleName();
        return out;
    }

    QAction* action(const QString& text) const
    {
        view->rebuildMenu();
        for (QAction* a : view->optionsMenu()->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeNearbyShare nearby;
    FakeWorkspace workspace;
    FakeFileViewer viewer;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<ShelfStore> store;
    std::unique_ptr<FileStagingView> view;
    QList<platform::NearbyDevice> offered;
    std::optional<QString> pick;
};

TEST_F(FileStagingViewTest, DroppedFilesAndFoldersGoOnTheShelfOnce)
{
    const QUrl a = file("a.txt"), b = file("b.txt"), c = file("c.txt");
    QDir(dir.path()).mkdir("folder");
    const QUrl folder = QUrl::fromLocalFile(dir.path() + "/folder");
    drop(view->dropZone(), { a, b, c });
    drop(view->dropZone(), { b, folder });
    EXPECT_EQ(tileNames(), (QStringList { "a.txt", "b.txt", "c.txt", "folder" }));
    EXPECT_FALSE(view->hintLabel()->isVisible());

    // A drag that carries no file is not taken.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->dropZone(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(FileStagingViewTest, AltClickRemovesATileAndAPlainClickDoesNot)
{
    const QUrl a = file("a.txt"), b = file("b.txt");
    drop(view->dropZone(), { a, b });
    ShelfItemView* first = view->tiles().first();
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(tileNames(), (QStringList { "a.txt", "b.txt" }));
    QTest::mouseClick(first, Qt::LeftButton, Qt::AltModifier, QPoint(30, 30));
    EXPECT_EQ(tileNames(), QStringList { "b.txt" });
    EXPECT_EQ(store->entries().size(), 1);

    // The hover button removes too.
    view->tiles().first()->setHovering(true);
    view->tiles().first()->removeButton()->click();
    EXPECT_TRUE(view->tiles().isEmpty());
    EXPECT_TRUE(view->hintLabel()->isVisible());
}

TEST_F(FileStagingViewTest, TheSendTileSendsWithoutShelvingAndWarnsUntilASendWorks)
{
    const QUrl a = file("a.txt"), b = file("b.txt");
    view->sendTile()->click();
    EXPECT_EQ(nearby.lookups, 0) << "an empty shelf sends nothing";
    EXPECT_FALSE(view->warningLabel()->isVisible());

    drop(view->sendTile(), { a, b });
    EXPECT_TRUE(store->entries().isEmpty()) << "files dropped to send are not shelved";
    EXPECT_TRUE(view->warningLabel()->isVisible()) << "no device reachable";

    nearby.devices = { { "phone1", "Phone" } };
    drop(view->sendTile(), { a, b });
    EXPECT_FALSE(view->warningLabel()->isVisible());
    EXPECT_EQ(nearby.sent, (QList<QPair<QString, QUrl>> { { "phone1", a }, { "phone1", b } }));
    EXPECT_TRUE(store->entries().isEmpty());

    // Clicking sends the whole shelf; with two devices the picker chooses, and cancelling fails.
    store->add(b);
    store->add(a);
    nearby.devices << platform::NearbyDevice { "tablet2", "Tablet" };
    nearby.sent.clear();
    pick = "tablet2";
    view->sendTile()->click();
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(nearby.sent, (QList<QPair<QString, QUrl>> { { "tablet2", b }, { "tablet2", a } }));
    pick.reset();
    view->sendTile()->click();
    EXPECT_TRUE(view->warningLabel()->isVisible());
}

// The panel gives a tab 182 points and the targets take 170 of them: the warning's lines come out
// of the targets, so the whole warning stays within the tool's height at any panel width.
TEST_F(FileStagingViewTest, TheWarningStaysWithinTheToolsHeight)
{
    for (int width : { 608, 420 }) {
        SCOPED_TRACE(width);
        view->resize(width, 182);
        const QUrl a = file("a.txt");
        drop(view->sendTile(), { a });
        ASSERT_TRUE(view->warningLabel()->isVisible());
        QLabel* warning = view->warningLabel();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            return warning->geometry().bottom() < 170 && warning->height() >= warning->heightForWidth(warning->width());
        })) << "warning ends at " << warning->geometry().bottom();
        EXPECT_GE(warning->geometry().top(), view->sendTile()->geometry().bottom());
        EXPECT_GE(view->sendTile()->height(), 120) << "the targets keep most of their room";

        nearby.devices = { { "phone1", "Phone" } };
        drop(view->sendTile(), { a });
        EXPECT_FALSE(warning->isVisible());
        EXPECT_EQ(view->sendTile()->height(), 170);
        EXPECT_EQ(view->dropZone()->height(), 170);
        nearby.devices.clear();
    }
}

TEST_F(FileStagingViewTest, TileMenuPreviewsSendsRevealsAndRemoves)
{
    const QUrl a = file("a.txt");
    nearby.devices = { { "phone1", "Phone" } };
    drop(view->dropZone(), { a });
    ShelfItemView* tile = view->tiles().first();
    const QList<QAction*> items = tile->contextMenu()->actions();
    QStringList titles;
    for (QAction* item : items)
        titles << item->text();
    EXPECT_EQ(titles, (QStringList { "Preview", "Send to Device", "Show in File Manager", "Remove" }));
    items[0]->trigger();
    items[1]->trigger();
    items[2]->trigger();
    EXPECT_EQ(viewer.previewed, QStringList { a.toLocalFile() });
    EXPECT_EQ(viewer.revealed, QStringList { a.toLocalFile() });
    EXPECT_EQ(nearby.sent.size(), 1);
    EXPECT_EQ(tile->dragData()->urls(), QList<QUrl> { a });
    items[3]->trigger();
    EXPECT_TRUE(store->entries().isEmpty());
}

TEST_F(FileStagingViewTest, RetentionMenuHintAndClearShelf)
{
    EXPECT_EQ(view->hintLabel()->text(), "Kept for a day \u00B7 Alt-click to remove");
    EXPECT_EQ(action("Clear shelf"), nullptr) << "nothing to clear";
    action("1 week")->trigger();
    EXPECT_EQ(defaults->stringValue("shelf_retention"), "week");
    EXPECT_EQ(view->hintLabel()->text(), "Kept for a week \u00B7 Alt-click to remove");
    EXPECT_TRUE(action("1 week")->isChecked());

    const QUrl a = file("a.txt");
    drop(view->dropZone(), { a });
    EXPECT_EQ(view->tiles().first()->timeLabel()->text(), "7 d left");
    // Changing the retention purges at once: a day-old file goes under "1 hour".
    clock.advance(86400 * 1000);
    action("1 hour")->trigger();
    EXPECT_TRUE(view->tiles().isEmpty());

    drop(view->dropZone(), { a });
    action("Until removed")->trigger();
    EXPECT_FALSE(view->tiles().first()->timeLabel()->isVisibleTo(view.get())) << "no time left under forever";
    action("Clear shelf")->trigger();
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_EQ(defaults->dataValue("shelf_entries"), QByteArray("[]"));

    // A stored text that is no retention checks no option and keeps files for a day.
    defaults->setString("shelf_retention", "month");
    drop(view->dropZone(), { a });
    for (const char* title : { "1 hour", "1 day", "1 week", "Until removed" })
        EXPECT_FALSE(action(title)->isChecked()) << title;
    EXPECT_EQ(view->tiles().first()->timeLabel()->text(), "1 d left");
    EXPECT_EQ(view->hintLabel()->text(), "Kept for a day \u00B7 Alt-click to remove");
}

TEST_F(FileStagingViewTest, ShowingTheTabPurgesVanishedFiles)
{
    const QUrl a = file("a.txt");
    drop(view->dropZone(), { a });
    view->hide();
    QFile::remove(a.toLocalFile());
    view->show();
    EXPECT_TRUE(view->tiles().isEmpty());
}

TEST(ShelfThumbnailTest, PicturesOfEveryCaseGetOneAndOtherFilesKeepTheirIcon)
{
    QTemporaryDir dir;
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
    ASSERT_TRUE(wide.save(dir.filePath("UPPER.JPG"), "JPEG"));
    ASSERT_TRUE(wide.save(dir.filePath("picture.pdf"), "PNG")) << "a picture under a name without a picture extension";
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.filePath("small.webp"), "WEBP"));
    // Named like a picture; a read that waited for its writer would never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600), 0);

    struct Case {
        const char* name;
        QSize size;
    } cases[] = {
        { "wide.png", { 160, 80 } },
        { "UPPER.JPG", { 160, 80 } },
        { "small.webp", { 40, 30 } },
        { "picture.pdf", {} },
        { "missing.png", {} },
        { "pipe.png", {} },
    };
    for (const Case& c : cases) {
        const auto thumb = testing::orvinta::endsWithin(20000, [path = dir.filePath(c.name)] { return ShelfItemView::loadThumbnail(path); });
        ASSERT_TRUE(thumb) << c.name << ": the read never ended";
        if (c.size.isValid())
            EXPECT_EQ(thumb->size(), c.size) << c.name;
        else
            EXPECT_TRUE(thumb->isNull()) << c.name;
    }
}

TEST_F(FileStagingViewTest, APictureTileShowsItsThumbnail)
{
    QImage picture(300, 600, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString path = dir.path() + "/tall.png";
    ASSERT_TRUE(picture.save(path));
    drop(view->dropZone(), { QUrl::fromLocalFile(path) });
    ShelfItemView* tile = view->tiles().first();
    ASSERT_TRUE(waitUntil([&] { return !tile->thumbnail().isNull(); }));
    EXPECT_EQ(tile->thumbnail().size(), QSize(80, 160));
}

} // namespace
