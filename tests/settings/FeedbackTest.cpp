#include "app/SegmentedControl.h"
#include "platform/Defaults.h"
#include "settings/FeedbackSender.h"
#include "settings/FeedbackView.h"
#include "settings/MailFallbackNote.h"
#include "settings/WhiteCapsuleButton.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeDesktopOpener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testing::orvinta::FakeDesktopOpener;
using testing::orvinta::waitUntil;

namespace {

QString bodyOf(const QUrl& url)
{
    return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

bool shows(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

const QString kConfirmation = QStringLiteral("Opened a draft in your mail app. Press Send there.");

} // namespace

TEST(FeedbackSender, BodyLines)
{
    struct Case {
        const char* name;
        FeedbackKind kind;
        QString message;
        QString reply;
        QString body;
    };
    const QString sig = QStringLiteral("Orvinta 1.0 (1) \u00B7 Debian 12");
    const QList<Case> cases {
        { "message and reply", FeedbackKind::Feature, "Hello", "a", "Hello\n\n---\nReply to: a\n" + sig },
        { "empty message, no reply", FeedbackKind::Bug, "", "", "What happened, and what did you expect?\n\n\n\n---\n" + sig },
        { "only blanks is empty", FeedbackKind::General, " \n\t\n", "", "What's on your mind?\n\n\n\n---\n" + sig },
        { "trimmed, inner breaks kept", FeedbackKind::Feature, "\n\n  one\n\ntwo  \n\n", "", "one\n\ntwo\n\n---\n" + sig },
        { "reply of blanks adds nothing", FeedbackKind::Feature, "x", "   \t", "x\n\n---\n" + sig },
        { "reply trimmed of blanks", FeedbackKind::Feature, "x", "  me@example.org\t", "x\n\n---\nReply to: me@example.org\n" + sig },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedbackSender::body(c.kind, c.message, c.reply, "1.0 (1)", "Debian 12"), c.body) << c.name;
}

TEST(FeedbackSender, MailtoEncodesEveryValueWhole)
{
    const QString text = FeedbackSender::mailto(FeedbackKind::Bug, "a & b = c+d\n100%", "", "2.3 (41)", "Linux", " help@orvinta.app\t");
    EXPECT_TRUE(text.startsWith("mailto:help@orvinta.app?subject=Orvinta%20bug%20report&body=a%20%26%20b%20%3D%20c%2Bd%0A100%25"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("Orvinta%202.3%20%2841%29%20%C2%B7%20Linux")) << text.toStdString();
    // What a mail program reads back is what was typed.
    const QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(bodyOf(url), "a & b = c+d\n100%\n\n---\nOrvinta 2.3 (41) \u00B7 Linux");
    EXPECT_EQ(url.path(), "help@orvinta.app");

    EXPECT_TRUE(FeedbackSender::mailto(FeedbackKind::Bug, "x", "", "1", "os", " \t").isEmpty());
    EXPECT_EQ(FeedbackSender::encodeQueryValue("AZaz09-._~ /?#"), "AZaz09-._~%20%2F%3F%23");
}

TEST(FeedbackSender, OpenHandsTheDraftToTheMailProgramAndTellsWhetherItTookIt)
{
    // 0: the mail program took the draft; 3: xdg-open found none.
    for (const int status : { 0, 3 }) {
        SCOPED_TRACE(status);
        FakeDesktopOpener mail(status);
        QObject context;
        std::optional<bool> result;
        FeedbackSender::open(FeedbackKind::General, "Hi", "", &context, [&](bool opened) { result = opened; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        EXPECT_EQ(*result, status == 0);
        ASSERT_EQ(mail.opened().size(), 1);
        const QUrl url = mail.opened()[0];
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), FeedbackSender::supportAddress());
        EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded), "Orvinta feedback");
        EXPECT_TRUE(bodyOf(url).startsWith("Hi\n\n---\nOrvinta "));
    }
}

class FeedbackViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::Defaults defaults { dir.path() + "/settings.json" };
    FakeDesktopOpener mail;

    std::unique_ptr<FeedbackView> open()
    {
        auto view = std::make_unique<FeedbackView>(defaults);
        view->resize(500, 240);
        view->show();
        return view;
    }
};

TEST_F(FeedbackViewTest, SendFollowsTheTrimmedDraftAndKeepsEverything)
{
    auto view = open();
    auto* message = view->findChild<QPlainTextEdit*>("feedbackMessage");
    auto* send = view->findChild<WhiteCapsuleButton*>("feedbackSend");
    ASSERT_TRUE(message && send);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(message->placeholderText(), "What would you like Orvinta to do?");
    EXPECT_EQ(view->findChild<SegmentedControl*>()->currentIndex(), 1);

    message->setPlainText(" \n ");
    EXPECT_FALSE(send->isEnabled());
    message->setPlainText("  Dark mode please \n");
    EXPECT_EQ(defaults.stringValue("feedback_draft", QString()), "  Dark mode please \n");
    ASSERT_TRUE(send->isEnabled());
    auto* email = view->findChild<QLineEdit*>("feedbackEmail");
    QTest::keyClicks(email, "me@example.org");
    EXPECT_EQ(defaults.stringValue("feedback_email", QString()), "me@example.org");

    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return mail.opened().size() == 2; }, 30000));
    EXPECT_EQ(bodyOf(mail.opened()[0]).section('\n', 0, 3), "Dark mode please\n\n---\nReply to: me@example.org");
    // Nothing is cleared, and the confirmation shows once the mail program took the draft.
    EXPECT_EQ(message->toPlainText(), "  Dark mode please \n");
    EXPECT_TRUE(waitUntil([&] { return shows(view.get(), kConfirmation); }, 30000));
    EXPECT_FALSE(view->findChild<MailFallbackNote*>()->isVisible());
}

TEST(FeedbackViewFailure, WithoutAMailProgramItSaysWhereToWriteAndCopiesTheAddress)
{
    FakeDesktopOpener noMailProgram(3);
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    defaults.setString("feedback_draft", "It crashed");
    FeedbackView view(defaults);
    view.resize(500, 240);
    view.show();
    view.send();
    auto* note = view.findChild<MailFallbackNote*>();
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 30000));
    EXPECT_EQ(noMailProgram.opened().size(), 1);
    EXPECT_FALSE(shows(&view, kConfirmation));
    EXPECT_TRUE(note->label()->text().contains(FeedbackSender::supportAddress()));
    QGuiApplication::clipboard()->clear();
    note->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), FeedbackSender::supportAddress());
    // The draft stays for the user to paste into any mail.
    EXPECT_EQ(defaults.stringValue("feedback_draft", QString()), "It crashed");
}

TEST_F(FeedbackViewTest, StoredKindPicksSegmentPlaceholderAndSubject)
{
    struct Case {
        QString stored;
        int segment;
        QString placeholder;
        QString subject;
    };
    const QList<Case> cases {
        { "bug", 0, "What happened, and what did you expect?", "Orvinta bug report" },
        { "general", -1, "What's on your mind?", "Orvinta feedback" },
        { "Bug", -1, "What would you like Orvinta to do?", "Orvinta feature request" },
    };
    for (const Case& c : cases) {
        defaults.setString("feedback_kind", c.stored);
        defaults.setString("feedback_draft", "x");
        auto view = open();
        EXPECT_EQ(view->findChild<SegmentedControl*>()->currentIndex(), c.segment) << c.stored.toStdString();
        EXPECT_EQ(view->findChild<QPlainTextEdit*>("feedbackMessage")->placeholderText(), c.placeholder);
        mail.clear();
        view->send();
        ASSERT_TRUE(waitUntil([&] { return mail.opened().size() == 1; }, 30000));
        EXPECT_EQ(QUrlQuery(mail.opened()[0]).queryItemValue("subject", QUrl::FullyDecoded), c.subject);
    }
    auto view = open();
    view->findChild<SegmentedControl*>()->activate(0);
    EXPECT_EQ(defaults.stringValue("feedback_kind", QString()), "bug");
}

