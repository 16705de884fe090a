#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Background.h"
#include "platform/JsonFileStore.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/linux/WorkspaceLinux.h"
#include "support/Deadline.h"
#include "support/PixelBomb.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakePasteboard;
using testing::orvinta::FakeWorkspace;
using testing::orvinta::waitUntil;

namespace {

class ClipboardViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(dir.path() + "/settings.json");
        workspace.front = platform::RunningApp { "org.gnome.TextEditor", "Notes" };
        store = std::make_unique<ClipboardStore>(pasteboard, workspace, *defaults, *clock, dir.path() + "/clipboard");
        // The history is read off the main thread.
        platform::JsonFileStore::flushAll();
        QCoreApplication::processEvents();
        view = std::make_unique<ClipboardView>(*store, *defaults, workspace);
        view->resize(700, 220);
        view->show();
    }

    void copyText(const QString& text)
    {
        pasteboard.copyText(text);
        store->poll();
        // The copy is read off the main thread.
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
    }

    void copyPicture(const QColor& color)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        pasteboard.copy({ { "application/x-qt-image" }, {}, {}, image, std::nullopt });
        store->poll();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
    }

    // The newest card as drawn once every read it started is done.
    QImage settledCard()
    {
        view->cards().first()->grab();
        platform::Background::waitForIdle();
        QCoreApplication::processEvents();
        return view->cards().first()->grab().toImage();
    }

    QStringList cardTitles() const
    {
        QStringList out;
        for (auto* card : view->cards())
            out << card->accessibleName();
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

    void hover(ClipCard* card, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(card, &leave);
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<platform::Defaults> defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<ClipboardView> view;
};

TEST_F(ClipboardViewTest, EmptyHistory)
{
    EXPECT_TRUE(view->cards().isEmpty());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "Everything you copy shows up here.");
    ASSERT_TRUE(action("Clear history"));
    EXPECT_FALSE(action("Clear history")->isEnabled());
}

TEST_F(ClipboardViewTest, FiltersAndSearch)
{
    copyText("alpha");
    copyText("https://example.org");
    copyText("beta gamma");
    EXPECT_EQ(cardTitles(), (QStringList { "beta gamma", "https://example.org", "alpha" }));
    EXPECT_TRUE(view->chips()[0]->isChecked());

    QTest::mouseClick(view->chips()[3], Qt::LeftButton);
    EXPECT_EQ(defaults->stringValue("clip_filter", ""), "links");
    EXPECT_EQ(cardTitles(), QStringList { "https://example.org" });
    EXPECT_TRUE(view->chips()[3]->isChecked());
    EXPECT_FALSE(view->chips()[0]->isChecked());

    QTest::mouseClick(view->chips()[4], Qt::LeftButton);
    EXPECT_TRUE(view->cards().isEmpty());
    EXPECT_EQ(view->emptyLabel()->text(), "Nothing matches \u201C\u201D.");

    defaults->setString("clip_filter", "unknown");
    EXPECT_EQ(cardTitles().size(), 3);
    for (auto* chip : view->chips())
        EXPECT_FALSE(chip->isChecked());

    QTest::keyClicks(view->searchField(), "zzz");
    EXPECT_TRUE(view->cards().isEmpty());
    EXPECT_EQ(view->emptyLabel()->text(), "Nothing matches \u201Czzz\u201D.");
    view->searchField()->setText("ALP");
    EXPECT_EQ(cardTitles(), QStringList { "alpha" });
}

TEST_F(ClipboardViewTest, AtMostSixtyCards)
{
    for (int i = 0; i < 100; ++i)
        copyText(QString("clip %1").arg(i));
    ASSERT_EQ(store->items().size(), 100);
    EXPECT_EQ(view->cards().size(), 60);
    EXPECT_EQ(view->cards().first()->item().text, "clip 99");
}

TEST_F(ClipboardViewTest, ClickCopiesAltClickRemoves)
{
    copyText("first");
    copyText("second");
    ClipCard* card = view->cards()[1];
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(60, 100));
    EXPECT_EQ(pasteboard.content().text, "first");
    EXPECT_EQ(store->justCopied(), card->item().id);

    QTest::mouseClick(view->cards()[0], Qt::LeftButton, Qt::AltModifier, QPoint(60, 100));
    EXPECT_EQ(cardTitles(), QStringList { "first" });
    EXPECT_EQ(pasteboard.content().text, "first") << "Alt-click does not copy";
}

TEST_F(ClipboardViewTest, HoverButtons)
{
    copyText("keep me");
    ClipCard* card = view->cards()[0];
    EXPECT_FALSE(card->pinButton()->isVisible());
    hover(card, true);
    EXPECT_EQ(view->hovered(), card->item().id);
    ASSERT_TRUE(card->pinButton()->isVisible());
    EXPECT_EQ(card->pinButton()->accessibleName(), "Pin");
    QTest::mouseClick(card->pinButton(), Qt::LeftButton);
    EXPECT_TRUE(store->items()[0].isPinned());
    EXPECT_TRUE(pasteboard.writes() == 0) << "the pin button does not copy";

    // The pinned card was rebuilt; hovering it offers to unpin.
    card = view->cards()[0];
    hover(card, true);
    EXPECT_EQ(card->pinButton()->symbol(), "pin.slash");
    EXPECT_EQ(card->pinButton()->accessibleName(), "Unpin");
    hover(card, false);
    EXPECT_FALSE(view->hovered());
    EXPECT_FALSE(card->pinButton()->isVisible());

    hover(card, true);
    QTest::mouseClick(card->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(view->emptyLabel()->text(), "Everything you copy shows up here.");
}

TEST_F(ClipboardViewTest, TooltipShowsTheDetailLine)
{
    copyText("two words");
    EXPECT_EQ(view->cards()[0]->toolTipText(), "Click to copy \u00B7 Alt-click to delete\nNotes \u00B7 just now \u00B7 2 words");
}

TEST_F(ClipboardViewTest, OptionsMenu)
{
    workspace.running = { { "org.zed.Zed", "zed" }, { "com.orvinta.Orvinta", "Orvinta" }, { "firefox-esr", "Firefox" } };
    defaults->setString("clip_ignored_apps", "gone.app");
    view->rebuildMenu();
    QStringList texts;
    for (QAction* a : view->optionsMenu()->actions())
        texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList { "Pause recording", "Clear history", "-", "Don't record copies from:", "Firefox", "gone.app",
                         "zed" }));
    EXPECT_TRUE(action("gone.app")->isChecked());
    EXPECT_FALSE(action("zed")->isChecked());

    action("zed")->trigger();
    EXPECT_EQ(defaults->stringValue("clip_ignored_apps", ""), "gone.app,org.zed.Zed");
    action("gone.app")->trigger();
    EXPECT_EQ(defaults->stringValue("clip_ignored_apps", ""), "org.zed.Zed");

    EXPECT_FALSE(view->pausedNotice()->isVisible());
    action("Pause recording")->trigger();
    EXPECT_TRUE(defaults->boolValue("clip_paused", false));
    EXPECT_TRUE(view->pausedNotice()->isVisible());
    EXPECT_TRUE(action("Pause recording")->isChecked());

    copyText("x");
    EXPECT_TRUE(store->items().isEmpty());
    defaults->setBool("clip_paused", false);
    copyText("y");
    ASSERT_TRUE(action("Clear history")->isEnabled());
    action("Clear history")->trigger();
    EXPECT_TRUE(store->items().isEmpty());
}

// A card's picture is read off the main thread, when the card is first drawn: the card shows its
// placeholder until then, and keeps it for a picture file that is gone, a pipe no one writes to, a
// link to an endless device or a pixel bomb; a real picture shows. Drawing never waits on the file.
TEST_F(ClipboardViewTest, PicturesAreReadOffTheMainThreadAndHostileOnesNeverShow)
{
    // Drawn only when grabbed, so no picture is read before its file is in place.
    view->hide();
    copyPicture(Qt::gray);
    QFile::remove(store->imagePath(store->items().first()));
    const QImage placeholder = settledCard();

    struct Case {
        const char* name;
        QColor color;
        std::function<void(const QString& path)> make;
        bool shows;
    };
    const Case cases[] = {
        { "a picture", Qt::red,
            [](const QString& p) {
                QImage image(40, 30, QImage::Format_RGB32);
                image.fill(Qt::red);
                ASSERT_TRUE(image.save(p, "png"));
            },
            true },
        { "a pipe", Qt::green, [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, false },
        { "an endless device", Qt::blue, [](const QString& p) { QFile::link("/dev/zero", p); }, false },
        { "a pixel bomb", Qt::cyan,
            [](const QString& p) {
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(testing::orvinta::pixelBombPng(30000, 30000));
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyPicture(c.color);
        const QString path = store->imagePath(store->items().first());
        ASSERT_TRUE(QFile::remove(path));
        c.make(path);
        testing::orvinta::PipeRescue rescue(path, 10000);
        const QImage first = view->cards().first()->grab().toImage();
        EXPECT_FALSE(rescue.disarm()) << "drawing the card waited on the file";
        EXPECT_EQ(first, placeholder) << "the picture was read while the card was drawn";
        const QImage settled = settledCard();
        EXPECT_EQ(settled == placeholder, !c.shows);
        if (c.shows) {
            EXPECT_EQ(settled.pixelColor(settled.width() / 2, 60), QColor(Qt::red));
        }
    }
}

// The source application's icon on a card is read off the main thread, through the door, with
// the desktop entries it is named in: the card is drawn at once with its placeholder, even with
// 100,000 entries to read first, and the icon shows once read. An icon that is a pipe never shows,
// and drawing never waits on it.
TEST_F(ClipboardViewTest, AppIconsAreReadOffTheMainThreadWhateverTheEntries)
{
    const QString home = testing::orvinta::homeDir();
    const QString apps = home + "/.local/share/applications";
    QDir().mkpath(apps);
    const auto entry = [&](const QString& id, const QString& icon) {
        QFile f(apps + "/" + id + ".desktop");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=true\nIcon=" + icon.toUtf8() + "\n");
    };
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(home + "/red.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/pipe.png").constData(), 0600), 0);
    entry("friendly.app", home + "/red.png");
    entry("hostile.app", home + "/pipe.png");
    // Links to a few entries: a hundred thousand files to open and read, little room on the disk.
    for (int i = 0; i < 100000; ++i) {
        const QString filler = QString("filler%1").arg(i / 10000);
        if (i % 10000 == 0)
            entry(filler, "red");
        ASSERT_EQ(::link(QFile::encodeName(apps + "/" + filler + ".desktop").constData(),
                      QFile::encodeName(apps + QString("/%1-%2.desktop").arg(filler).arg(i)).constData()), 0);
    }

    workspace.front = platform::RunningApp { "friendly.app", "Friendly" };
    copyText("from a friend");
    workspace.front = platform::RunningApp { "hostile.app", "Hostile" };
    copyText("from a foe");
    platform::WorkspaceLinux desktop;
    ClipboardView real(*store, *defaults, desktop);
    real.resize(700, 220);
    ASSERT_EQ(real.cards().size(), 2);
    const auto icon = [&](int card) { return real.cards()[card]->grab().toImage().copy(QRect(11, 11, 14, 14)); };

    testing::orvinta::PipeRescue rescue(home + "/pipe.png", 10000);
    const QImage placeholder = icon(0);
    EXPECT_EQ(icon(1), placeholder) << "the icon was there before the entries were read";
    EXPECT_FALSE(rescue.disarm()) << "drawing the card waited on the icon";
    ASSERT_TRUE(waitUntil([&] { return icon(1).pixelColor(7, 7) == QColor(Qt::red); }, 60000));
    platform::Background::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(icon(0), placeholder);
}

} // namespace
