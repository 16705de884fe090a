

















        << text.toStdString();
        ASSERT_EQ(mail.opened.size(), 1);
        EXPECT_EQ(FeedbackSender::body(c.kind, c.message, c.reply, "1.0 (1)", "Debian 12"), c.body) << c.name;
        EXPECT_EQ(QUrlQuery(mail.opened[0]).queryItemValue("subject", QUrl::FullyDecoded), c.subject);
        EXPECT_EQ(view->findChild<QPlainTextEdit*>("feedbackMessage")->placeholderText(), c.placeholder);
        EXPECT_EQ(view->findChild<SegmentedControl*>()->currentIndex(), c.segment) << c.stored.toStdString();
        FeedbackKind kind;
        QString body;
        QString message;
        QString placeholder;
        QString reply;
        QString stored;
        QString subject;
        auto view = open();
        auto view = std::make_unique<FeedbackView>(defaults);
        confirmed |= label->isVisible() && label->text() == "Opened a draft in your mail app. Press Send there.";
        const char* name;
        defaults.setString("feedback_draft", "x");
        defaults.setString("feedback_kind", c.stored);
        int segment;
        mail.opened.clear();
        return view;
        view->resize(500, 240);
        view->send();
        view->show();
        { "Bug", -1, "What would you like Orvinta to do?", "Orvinta feature request" },
        { "bug", 0, "What happened, and what did you expect?", "Orvinta bug report" },
        { "empty message, no reply", FeedbackKind::Bug, "", "", "What happened, and what did you expect?\n\n\n\n---\n" + sig },
        { "general", -1, "What's on your mind?", "Orvinta feedback" },
        { "message and reply", FeedbackKind::Feature, "Hello", "a", "Hello\n\n---\nReply to: a\n" + sig },
        { "only blanks is empty", FeedbackKind::General, " \n\t\n", "", "What's on your mind?\n\n\n\n---\n" + sig },
        { "reply of blanks adds nothing", FeedbackKind::Feature, "x", "   \t", "x\n\n---\n" + sig },
        { "reply trimmed of blanks", FeedbackKind::Feature, "x", "  me@example.org\t", "x\n\n---\nReply to: me@example.org\n" + sig },
        { "trimmed, inner breaks kept", FeedbackKind::Feature, "\n\n  one\n\ntwo  \n\n", "", "one\n\ntwo\n\n---\n" + sig },
    // Nothing is cleared, and the confirmation shows.
    // What a mail program reads back is what was typed.
    ASSERT_EQ(mail.opened.size(), 1);
    ASSERT_EQ(mail.opened.size(), 2);
    ASSERT_TRUE(message && send);
    ASSERT_TRUE(send->isEnabled());
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(FeedbackSender::encodeQueryValue("AZaz09-._~ /?#"), "AZaz09-._~%20%2F%3F%23");
    EXPECT_EQ(QUrlQuery(mail.opened[0]).queryItemValue("subject", QUrl::FullyDecoded), "Orvinta feedback");
    EXPECT_EQ(bodyOf(mail.opened[0]).section('\n', 0, 3), "Dark mode please\n\n---\nReply to: me@example.org");
    EXPECT_EQ(bodyOf(url), "a & b = c+d\n100%\n\n---\nOrvinta 2.3 (41) \u00B7 Linux");
    EXPECT_EQ(defaults.stringValue("feedback_draft", QString()), "  Dark mode please \n");
    EXPECT_EQ(defaults.stringValue("feedback_email", QString()), "me@example.org");
    EXPECT_EQ(defaults.stringValue("feedback_kind", QString()), "bug");
    EXPECT_EQ(mail.opened[0].path(), FeedbackSender::supportAddress());
    EXPECT_EQ(mail.opened[0].scheme(), "mailto");
    EXPECT_EQ(message->placeholderText(), "What would you like Orvinta to do?");
    EXPECT_EQ(message->toPlainText(), "  Dark mode please \n");
    EXPECT_EQ(url.path(), "help@orvinta.app");
    EXPECT_EQ(view->findChild<SegmentedControl*>()->currentIndex(), 1);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(FeedbackSender::mailto(FeedbackKind::Bug, "x", "", "1", "os", " \t").isEmpty());
    EXPECT_TRUE(bodyOf(mail.opened[0]).startsWith("Hi\n\n---\nOrvinta "));
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(text.endsWith("Orvinta%202.3%20%2841%29%20%C2%B7%20Linux")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("mailto:help@orvinta.app?subject=Orvinta%20bug%20report&body=a%20%26%20b%20%3D%20c%2Bd%0A100%25"))
    FeedbackSender::open(FeedbackKind::General, "Hi", "");
    MailOpener mail;
    MailOpener mail;
    MailOpener() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    QList<QUrl> opened;
    QTemporaryDir dir;
    QTest::keyClicks(email, "me@example.org");
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::mouseClick(send, Qt::LeftButton);
    Q_OBJECT
    auto view = open();
    auto view = open();
    auto* email = view->findChild<QLineEdit*>("feedbackEmail");
    auto* message = view->findChild<QPlainTextEdit*>("feedbackMessage");
    auto* send = view->findChild<WhiteCapsuleButton*>("feedbackSend");
    bool confirmed = false;
    const QList<Case> cases {
    const QList<Case> cases {
    const QString sig = QStringLiteral("Orvinta 1.0 (1) \u00B7 Debian 12");
    const QString text = FeedbackSender::mailto(FeedbackKind::Bug, "a & b = c+d\n100%", "", "2.3 (41)", "Linux", " help@orvinta.app\t");
    const QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    for (QLabel* label : view->findChildren<QLabel*>())
    for (const Case& c : cases)
    for (const Case& c : cases) {
    message->setPlainText("  Dark mode please \n");
    message->setPlainText(" \n ");
    platform::Defaults defaults { dir.path() + "/settings.json" };
    return QUrlQuery(url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    std::unique_ptr<FeedbackView> open()
    struct Case {
    struct Case {
    view->findChild<SegmentedControl*>()->activate(0);
    void open(const QUrl& url) { opened << url; }
    {
    }
    }
    };
    };
    };
    };
    ~MailOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
#include "FeedbackTest.moc"
#include "app/SegmentedControl.h"
#include "platform/Defaults.h"
#include "settings/FeedbackSender.h"
#include "settings/FeedbackView.h"
#include "settings/WhiteCapsuleButton.h"
#include "support/TestEnvironment.h"
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
// Stands in for the desktop's mail program: every mailto address handed over is kept.
QString bodyOf(const QUrl& url)
TEST(FeedbackSender, BodyLines)
TEST(FeedbackSender, MailtoEncodesEveryValueWhole)
TEST(FeedbackSender, OpenHandsTheDraftToTheMailProgram)
TEST_F(FeedbackViewTest, SendFollowsTheTrimmedDraftAndKeepsEverything)
TEST_F(FeedbackViewTest, StoredKindPicksSegmentPlaceholderAndSubject)
class FeedbackViewTest : public ::testing::Test {
class MailOpener : public QObject {
namespace {
protected:
public slots:
public:
{
{
{
{
{
{
}
}
}
}
}
}
} // namespace
};
};
