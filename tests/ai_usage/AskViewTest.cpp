/*
 * Drives the ask view the way a user does, with keys, clicks and the clipboard, and reads back
 * what it shows. Text from typing, a chip or a paste becomes the draft, which is kept in the
 * defaults under ask_draft. Sending hands the draft to the store, and the store's messages come
 * back as bubbles. Most tests use a fake model that streams on command, and the last one uses the
 * real Ollama client against an endless answer. Layout settles in the event loop, so tests about
 * positions wait before they measure.
 */
#include "ai_usage/AskStore.h"
#include "ai_usage/AskTool.h"
#include "ai_usage/AskView.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/linux/OllamaLanguageModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeLanguageModel.h"
#include "widgets/RatesService.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using Kind = platform::LanguageModel::Availability::Kind;
using testing::orvinta::FakeLanguageModel;
using testing::orvinta::waitUntil;

namespace {

class AskViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is kept so that a test can open the same defaults a second time, as after a
        // restart.
        path = testing::orvinta::freshPath("askview");
        defaults = std::make_unique<platform::Defaults>(path);
        rates = std::make_unique<RatesService>(*defaults, 500);
        // No check is started here. Showing the view does that, as the count of checks in
        // BodiesFollowTheStatus confirms.
        store = std::make_unique<AskStore>(*rates, model);
    }
    AskView& show()
    {
        // The new view is built before the old one is destroyed, so tests that show twice reset
        // the view first to avoid having two on one store.
        view = std::make_unique<AskView>(*store, *defaults);
        // The window is kept low so that a few messages are enough to overflow it and make the
        // chat scroll.
        view->resize(460, 200);
        view->show();
        return *view;
    }
    void type(const QString& text)
    {
        view->field()->clear();
        // Real key events emit textEdited, which setText() doesn't, so this takes the same path as
        // a user's typing.
        QTest::keyClicks(view->field(), text);
    }

    FakeLanguageModel model;
    QString path;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<RatesService> rates;
    std::unique_ptr<AskStore> store;
    // Declared last and therefore destroyed first, before the store and defaults it was built on.
    std::unique_ptr<AskView> view;
};

} // namespace

TEST_F(AskViewTest, BodiesFollowTheStatus)
{
    model.deferChecks = true;
    AskView& v = show();
    EXPECT_EQ(model.checks, 1);
    EXPECT_EQ(v.body(), "checking");
    EXPECT_EQ(v.statusText(), QStringLiteral("Checking the local model\u2026"));

    model.availability = { Kind::noServer, {} };
    model.answerChecks();
    EXPECT_EQ(v.body(), "unavailable");
    EXPECT_EQ(v.statusText(), "No local model server answered at 127.0.0.1:11434.");
    ASSERT_TRUE(v.checkAgainButton()->isVisible());

    model.availability = { Kind::available, "qwen2.5:0.5b" };
    // The click only starts a new check. With checks deferred, the body changes once the next line
    // answers it.
    QTest::mouseClick(v.checkAgainButton(), Qt::LeftButton);
    model.answerChecks();
    EXPECT_EQ(v.body(), "ready");
    EXPECT_EQ(v.welcomeNote(), "Nothing you type leaves this computer.");
    EXPECT_EQ(v.poweredBy(), "Powered by qwen2.5:0.5b");

    model.url = QUrl("http://gpu-box.lan:11434");
    store->refreshStatus();
    model.answerChecks();
    view.reset();
    AskView& again = show();
    // Showing a view starts a check of its own, so this one has to be answered as well.
    model.answerChecks();
    EXPECT_EQ(again.welcomeNote(), "Questions go to gpu-box.lan.");
}

TEST_F(AskViewTest, ChipsFillTheDraftAndSendTakesIt)
{
    AskView& v = show();
    ASSERT_EQ(v.body(), "ready");
    ASSERT_EQ(v.chips().size(), 3);
    EXPECT_FALSE(v.sendButton()->isEnabled());
    // A chip only fills the field, so the user can still edit the text before sending it.
    QTest::mouseClick(v.chips().at(2), Qt::LeftButton);
    EXPECT_EQ(v.field()->text(), "Help me plan my day");
    EXPECT_TRUE(store->messages().isEmpty());
    EXPECT_TRUE(v.sendButton()->isEnabled());

    QTest::mouseClick(v.sendButton(), Qt::LeftButton);
    EXPECT_EQ(v.field()->text(), "");
    // The stored draft is cleared along with the field, or the sent question would come back in
    // the next view.
    EXPECT_EQ(defaults->stringValue("ask_draft"), "");
    EXPECT_EQ(v.bubbleTexts(), QStringList({ "Help me plan my day", "" }));
    EXPECT_TRUE(v.stopButton()->isVisible());
    EXPECT_FALSE(v.sendButton()->isVisible());

    // Return while busy empties the field and adds nothing.
    type("and then?");
    QTest::keyClick(v.field(), Qt::Key_Return);
    EXPECT_EQ(v.field()->text(), "");
    EXPECT_EQ(store->messages().size(), 2);

    model.session()->stream("Start with coffee.");
    EXPECT_EQ(v.bubbleTexts(), QStringList({ "Help me plan my day", "Start with coffee." }));
    // Stopping after words have arrived keeps them in the bubble and gives Send its place back.
    QTest::mouseClick(v.stopButton(), Qt::LeftButton);
    EXPECT_FALSE(store->busy());
    EXPECT_TRUE(v.sendButton()->isVisible());
    EXPECT_EQ(v.bubbleTexts().last(), "Start with coffee.");

    QTest::mouseClick(v.newChatButton(), Qt::LeftButton);
    EXPECT_TRUE(v.bubbleTexts().isEmpty());
}

TEST_F(AskViewTest, SendIsOffForSpacesOnly)
{
    AskView& v = show();
    struct Case {
        QString draft;
        bool enabled;
    };
    // Spaces and tabs alone don't count as a question, but spaces around a word don't get in the
    // way.
    const Case cases[] = { { "   ", false }, { "\t ", false }, { "", false }, { " hi ", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draft.toStdString());
        type(c.draft);
        EXPECT_EQ(v.sendButton()->isEnabled(), c.enabled);
    }
    // Line breaks alone enable Send; the store then ignores them.
    QGuiApplication::clipboard()->setText("\n\n");
    QTest::mouseClick(v.pasteButton(), Qt::LeftButton);
    EXPECT_TRUE(v.sendButton()->isEnabled());
    v.send();
    EXPECT_TRUE(store->messages().isEmpty());
    // The field is emptied even when the store takes nothing, just as with Return during an
    // answer.
    EXPECT_EQ(v.field()->text(), "");
}

TEST_F(AskViewTest, PasteKeepsTheFirst2000Characters)
{
    AskView& v = show();
    type("typed");
    // 2504 characters, so the last 504 are dropped. "typed" disappears too, because a paste
    // replaces the draft and isn't appended to it.
    QGuiApplication::clipboard()->setText(QString(2500, 'a') + "tail");
    QTest::mouseClick(v.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(v.draft(), QString(2000, 'a'));
    EXPECT_EQ(v.field()->text(), QString(2000, 'a'));
    // Characters, not code units: a letter keeps its accent.
    const QString accented = QStringLiteral("e\u0301");
    // Each letter is two code units, so 2001 of them take 4002 and the kept 2000 take 4000. A cut
    // at 2000 units would leave only 1000 letters.
    QGuiApplication::clipboard()->setText(accented.repeated(2001));
    QTest::mouseClick(v.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(v.draft(), accented.repeated(2000));

    type("kept");
    // An empty clipboard leaves the draft alone and doesn't clear it.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(v.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(v.draft(), "kept");
}

TEST_F(AskViewTest, DraftSurvivesARestart)
{
    show();
    type("half a thought");
    // Writes the draft out before a second Defaults opens the same path, which otherwise might not
    // find it yet.
    defaults->flush();
    view.reset();
    store.reset();
    defaults = std::make_unique<platform::Defaults>(path);
    store = std::make_unique<AskStore>(*rates, model);
    EXPECT_EQ(show().field()->text(), "half a thought");
}

TEST_F(AskViewTest, TheNewestMessageStaysInView)
{
    AskView& v = show();
    for (int i = 0; i < 6; ++i) {
        v.field()->setText(QString("question %1").arg(i));
        // setText() doesn't count as an edit by the user, so the draft that send() works from is
        // stored by hand.
        defaults->setString("ask_draft", v.field()->text());
        v.send();
        model.session()->stream(QString("A long answer that wraps over a few lines, number %1.").arg(i).repeated(3));
        // Each answer has to finish, or the next question would be refused as busy and the chat
        // would stay short.
        model.session()->finish();
    }
    QScrollBar* bar = v.messageArea()->verticalScrollBar();
    // The first condition matters: before the layout has run, 0 == 0 would pass as being at the
    // bottom.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

// "New chat" floats over the top-right corner of the messages: the newest user bubble of a short
// chat (trailing, at the top) shows its whole text beside it, not under it.
TEST_F(AskViewTest, NewChatLeavesTheTopBubbleUncovered)
{
    AskView& v = show();
    v.field()->setText("a question long enough to reach the corner");
    defaults->setString("ask_draft", v.field()->text());
    v.send();
    model.session()->stream("Short.");
    model.session()->finish();
    QLabel* question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* l : v.messageArea()->widget()->findChildren<QLabel*>())
            if (l->text().startsWith("a question") && l->isVisible())
                question = l;
        return question != nullptr;
    }));
    // Scrolls to the very top, where the question sits closest to the button in the corner.
    v.messageArea()->verticalScrollBar()->setValue(0);
    QAbstractButton* newChat = v.newChatButton();
    ASSERT_TRUE(newChat->isVisible());
    QWidget* common = newChat->parentWidget();
    // geometry() is relative to the button's parent, so the label is mapped into that same widget
    // before the two are compared.
    const QRect text(question->mapTo(common, QPoint(0, 0)), question->size());
    EXPECT_FALSE(text.intersects(newChat->geometry())) << "text " << text.y() << " button bottom " << newChat->geometry().bottom();
}

// However long the answer, the question above it is never under "New chat": the chat scrolls
// to its newest line, which may leave the question at the top edge, where the button is.
TEST_F(AskViewTest, NewChatCoversNoQuestionWhenTheAnswerFillsTheChat)
{
    AskView& v = show();
    QAbstractButton* newChat = v.newChatButton();
    // Each extra line moves the question a little further up, so the lengths together take it past
    // the top edge in small steps.
    for (int lines = 1; lines <= 12; ++lines) {
        SCOPED_TRACE(lines);
        store->newChat();
        const QString asked = QString("question %1, long enough to reach the corner").arg(lines);
        v.field()->setText(asked);
        defaults->setString("ask_draft", asked);
        v.send();
        QStringList answer;
        for (int i = 0; i < lines; ++i)
            answer << QString("Line %1 of the answer.").arg(i + 1);
        model.session()->stream(answer.join('\n'));
        model.session()->finish();
        QScrollBar* bar = v.messageArea()->verticalScrollBar();
        QLabel* question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Cleared on every try so that a label found earlier, and perhaps deleted since, is
            // never used after the wait.
            question = nullptr;
            for (QLabel* l : v.messageArea()->widget()->findChildren<QLabel*>())
                if (l->text() == asked && l->isVisible())
                    question = l;
            return question && bar->value() == bar->maximum();
        }));
        QWidget* common = newChat->parentWidget();
        const QWidget* port = v.messageArea()->viewport();
        // Only the part inside the viewport counts. A question scrolled out completely leaves an
        // empty rectangle, which intersects nothing.
        const QRect seen = QRect(question->mapTo(common, QPoint(0, 0)), question->size())
                               .intersected(QRect(port->mapTo(common, QPoint(0, 0)), port->size()));
        EXPECT_FALSE(seen.intersects(newChat->geometry()))
            << "question " << seen.top() << "-" << seen.bottom() << ", button to " << newChat->geometry().bottom();
    }
}

// The welcome line says where questions go: "on-device" only for a server on this computer, and
// a warning where they travel over plain http to another one.
TEST_F(AskViewTest, WelcomeSaysWhereQuestionsGo)
{
    // The warning needs both plain http and another computer: the first case lacks the second
    // condition and the last case lacks the first.
    const struct {
        const char* url;
        const char* title;
        const char* note;
        const char* warning;
    } cases[] = {
        { "http://127.0.0.1:11434", "Private, on-device chat", "Nothing you type leaves this computer.", "" },
        { "http://192.0.2.2:11434", "Chat with your model server", "Questions go to 192.0.2.2.",
            "Sent over plain http: others on the network can read the chat." },
        { "https://gpu-box.lan", "Chat with your model server", "Questions go to gpu-box.lan.", "" },
    };
    model.availability = { Kind::available, "tiny" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Set before the view is made, because showing it runs the check that leads to the welcome
        // text.
        model.url = QUrl(c.url);
        view.reset();
        AskView& v = show();
        ASSERT_EQ(v.body(), "ready");
        EXPECT_EQ(v.welcomeTitle(), c.title);
        EXPECT_EQ(v.welcomeNote(), c.note);
        EXPECT_EQ(v.welcomeWarning(), c.warning);
    }
}

TEST(AskToolTest, Entry)
{
    const AnyTool tool = AskTool::make();
    EXPECT_EQ(tool.id, "ask_tool");
    EXPECT_EQ(tool.name, "Ask Tova");
}

// A model server that answers fast and never stops, in lines of 60 KB: the chat takes what it
// can show, says the answer was cut off, and the main thread keeps turning all along.
TEST_F(AskViewTest, AnAnswerThatNeverEndsIsCutOffWhileTheViewKeepsGoing)
{
    using testing::orvinta::LoopbackHttpServer;
    const QByteArray line = QJsonDocument(QJsonObject { { "message",
                                              QJsonObject { { "role", "assistant" }, { "content", QString(60 * 1000, 'w') } } },
                                              { "done", false } })
                                .toJson(QJsonDocument::Compact)
        + "\n";
    // The server has its own thread so that producing the endless stream doesn't take time from
    // the main thread, whose pauses are measured below.
    testing::orvinta::LoopbackHttpServerThread server([&](LoopbackHttpServer& s) {
        s.route("/api/tags", LoopbackHttpServer::Reply { 200, R"({"models":[{"name":"tiny"}]})", "application/json", 0, {} });
        s.route("/api/chat", LoopbackHttpServer::Stream { 200, {}, false, false, line });
    });
    defaults->setString("ask_model_url", server.url("").toString());
    platform::OllamaLanguageModel ollama(*defaults);
    // Replaces the fixture's store before any view exists, so nothing still refers to the old one.
    store = std::make_unique<AskStore>(*rates, ollama);
    AskView& v = show();
    ASSERT_TRUE(waitUntil([&] { return store->status().kind == AskStore::Status::Kind::ready; }));

    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    // restart() returns the time since the previous tick, so longestGap ends up as the longest
    // time the event loop was held up.
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(10);
    store->send("Tell me everything");
    ASSERT_TRUE(store->busy());
    // The server never marks the answer as done, so only the client's own limit on its length can
    // end the wait before the minute is over.
    ASSERT_TRUE(waitUntil([&] { return !store->busy(); }, 60000));
    EXPECT_TRUE(v.bubbleTexts().last().endsWith("(The answer was too long and was cut off.)"));
    EXPECT_TRUE(v.bubbleTexts().last().startsWith(QString(1000, 'w')));
    // Ticks are due every 10 ms. A single pause of 1500 ms or more while the text grows fails the
    // test, even if the answer ends correctly.
    EXPECT_LT(longestGap, 1500);
}
