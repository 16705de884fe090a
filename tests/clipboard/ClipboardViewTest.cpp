#include "clipboard/ClipboardStore.h"
#include "clipboard/ClipboardView.h"
#include "platform/Background.h"
#include "platform/JsonFileStore.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakePasteboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>

using testing::orvinta::FakeClock;
using testing::orvinta::FakePasteboard;
using testing::orvinta::FakeWorkspace;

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

} // namespace
