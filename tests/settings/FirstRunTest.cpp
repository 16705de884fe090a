#include "app/Haptics.h"
#include "clipboard/ClipboardStore.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/NotificationHub.h"
#include "platform/Platform.h"
#include "settings/AboutSettings.h"
#include "settings/AppUpdater.h"
#include "settings/FeatureMarquee.h"
#include "settings/FeedbackSender.h"
#include "settings/MailFallbackNote.h"
#include "settings/OnboardingView.h"
#include "settings/WelcomeView.h"
#include "settings/WelcomeWindowController.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeDesktopOpener.h"
#include "support/fakes/FakeLanguageModel.h"
#include "support/fakes/RecordingHapticSink.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using testing::orvinta::FakeDesktopOpener;
using testing::orvinta::waitUntil;

TEST(FeatureMarquee, OffsetFollowsTheClockAtFourteenPointsASecond)
{
    const double cycle = 16 * 32;
    const QDateTime origin = platform::referenceDate();
    struct Case {
        double seconds;
        double offset;
    };
    // At a multiple of the cycle's duration the first row is at the top; 32/14 s later the list
    // has moved up by one row.
    for (const Case& c : { Case { 0, 0 }, Case { cycle / 14 * 1000, 0 }, Case { cycle / 14 * 1000 + 32.0 / 14, 32 },
             Case { 1, 14 }, Case { -1, cycle - 14 } }) {
        const QDateTime at = origin.addMSecs(qint64(std::llround(c.seconds * 1000)));
        EXPECT_NEAR(FeatureMarquee::offset(at, 32, 16), c.offset, 0.01) << c.seconds;
    }
    EXPECT_EQ(FeatureMarquee::offset(origin, 32, 0), 0);
}

TEST(Onboarding, GetStartedFinishesOnceInOrder)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    LiveActivityCenter center;
    center.setPinned(true);
    auto haptics = std::make_shared<testing::orvinta::RecordingHapticSink>();
    platform::Platform::install<platform::HapticSink>(haptics);
    bool doneWhenUnpinned = false;
    QObject::connect(&center, &LiveActivityCenter::pinnedChanged, &center,
        [&] { doneWhenUnpinned = defaults.boolValue("onboarding_done", false) && haptics->taps.empty(); });

    OnboardingView view(defaults, center);
    view.resize(600, 232);
    view.show();
    EXPECT_EQ(OnboardingView::features().size(), 16);
    auto* marquee = view.findChild<FeatureMarquee*>();
    ASSERT_TRUE(marquee);
    EXPECT_TRUE(marquee->ticking());
    auto* start = view.findChild<QAbstractButton*>("onboardingFinish");
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(defaults.boolValue("onboarding_done", false));
    EXPECT_FALSE(center.pinned());
    EXPECT_TRUE(doneWhenUnpinned);
    // The button's own tap comes within the haptics' 0.08 s limit: only one is felt.
    EXPECT_EQ(haptics->taps.size(), 1u);
    view.hide();
    EXPECT_FALSE(marquee->ticking());
    EXPECT_FALSE(OnboardingView::appIcon().isNull());
}

TEST(AboutSettings, VersionButtonsAndActions)
{
    EXPECT_EQ(AboutSettings::versionText("2.3", "41"), "Version 2.3 (41)");
    EXPECT_EQ(AboutSettings::versionText("", ""), "Version 1.0 (1)");

    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    defaults.setString("feedback_draft", "my saved draft");
    LiveActivityCenter center;
    AppUpdater updater({ QUrl("https://updates.example.org/appcast.xml"), "-----BEGIN PUBLIC KEY-----\nx\n-----END PUBLIC KEY-----\n", 1 },
        defaults, center);
    QStringList revealed;
    int cleared = 0;
    int quits = 0;
    AboutSettings page(updater, { [&](const QString& path) { revealed << path; }, [&] { ++cleared; }, [&] { ++quits; } });
    page.resize(480, 900);
    page.show();

    auto* check = page.findChild<QPushButton*>("aboutCheckNow");
    auto* automatic = page.findChild<QCheckBox*>("aboutAutomaticChecks");
    ASSERT_TRUE(check && automatic);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    automatic->click();
    EXPECT_FALSE(updater.automaticChecks());
    // A fresh page reads the switch back from the updater.
    AboutSettings again(updater, {});
    EXPECT_FALSE(again.findChild<QCheckBox*>("aboutAutomaticChecks")->isChecked());

    // The check is refused by the unreachable host, but while it runs the button waits.
    updater.checkForUpdates();
    EXPECT_FALSE(check->isEnabled());

    FakeDesktopOpener mail;
    page.findChild<QPushButton*>("aboutFeedback_feature")->click();
    ASSERT_TRUE(waitUntil([&] { return mail.opened().size() == 1; }, 30000));
    const QString body = QUrlQuery(mail.opened()[0]).queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith("What would you like Orvinta to do?\n")) << body.toStdString();
    EXPECT_FALSE(body.contains("my saved draft"));

    page.findChild<QPushButton*>("aboutShowData")->click();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(revealed[0].endsWith("/Orvinta"));
    page.findChild<QPushButton*>("aboutClearClipboard")->click();
    page.findChild<QPushButton*>("aboutQuit")->click();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(quits, 1);
}

TEST(AboutSettings, FeedbackButtonsSayWhereToWriteWhenNoMailProgramTakesTheDraft)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    LiveActivityCenter center;
    AppUpdater updater({}, defaults, center);
    AboutSettings page(updater, {});
    page.resize(480, 900);
    page.show();
    auto* note = page.findChild<MailFallbackNote*>();
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    {
        FakeDesktopOpener noMailProgram(3);
        page.findChild<QPushButton*>("aboutFeedback_bug")->click();
        ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 30000));
        EXPECT_EQ(noMailProgram.opened().size(), 1);
        EXPECT_TRUE(note->label()->text().contains(FeedbackSender::supportAddress()));
    }
    FakeDesktopOpener mail;
    page.findChild<QPushButton*>("aboutFeedback_general")->click();
    ASSERT_TRUE(waitUntil([&] { return mail.opened().size() == 1; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !note->isVisible(); }, 30000));
}

TEST(AboutSettings, WithoutAnUpdateFeedTheSwitchIsOffAndSaysWhy)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    LiveActivityCenter center;
    struct Case {
        const char* name;
        AppUpdater::Config config;
        bool offered;
    };
    const Case cases[] = {
        { "no feed", {}, false },
        { "a feed", { QUrl("https://updates.example.org/appcast.xml"), "-----BEGIN PUBLIC KEY-----\nx\n-----END PUBLIC KEY-----\n", 1 },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppUpdater updater(c.config, defaults, center);
        AboutSettings page(updater, {});
        page.resize(480, 900);
        page.show();
        auto* automatic = page.findChild<QCheckBox*>("aboutAutomaticChecks");
        ASSERT_NE(automatic, nullptr);
        EXPECT_EQ(automatic->isEnabled(), c.offered);
        EXPECT_EQ(automatic->isChecked(), c.offered);
        QStringList texts;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        EXPECT_EQ(texts.contains("This build has no update feed: updates come with your package manager."), !c.offered);
        EXPECT_EQ(texts.join('\n').contains("update feed when it checks"), c.offered);
        // The services contacted without being connected are named.
        // Exchange rates are fetched for Revenue and Ask Tova too, with Units switched off.
        for (const char* service : { "ExchangeRate-API", "Frankfurter", "Units, Revenue and Ask Tova", "Stocks",
                 "Open-Meteo", "Nominatim", "LRCLIB", "model price list", "model server" })
            EXPECT_TRUE(texts.join('\n').contains(service)) << service;
    }
}

// The privacy note says where Ask Tova's questions go: this computer, or the machine the model
// server setting points at, and that plain http to it can be read on the way.
TEST(AboutSettings, PrivacyNoteSaysWhereAskTovasQuestionsGo)
{
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    LiveActivityCenter center;
    AppUpdater updater({}, defaults, center);
    struct Case {
        const char* server;
        bool here;
        QString says;
    };
    const Case cases[] = {
        { "http://127.0.0.1:11434", true, "asks a model server on this computer, if one runs" },
        { "http://localhost:8080", true, "asks a model server on this computer, if one runs" },
        { "https://models.example.org", false,
            "except what you ask Ask Tova, which goes to the model server at models.example.org. Keys" },
        { "http://192.168.1.20:11434", false,
            "goes to the model server at 192.168.1.20 over plain http, readable by others on the network." },
    };
    auto model = std::make_shared<testing::orvinta::FakeLanguageModel>();
    platform::Platform::install<platform::LanguageModel>(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        model->url = QUrl(c.server);
        AboutSettings page(updater, {});
        page.resize(480, 900);
        page.show();
        QStringList texts;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        const QString shown = texts.join('\n');
        EXPECT_EQ(shown.contains("Everything stays on this computer. "), c.here) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
        EXPECT_EQ(shown.contains(QUrl(c.server).host()), !c.here);
    }
    platform::Platform::install<platform::LanguageModel>(nullptr);
}

TEST(WelcomeWindow, OneWindowRecordsEveryClose)
{
    EXPECT_EQ(WelcomeView::shortcutTitle(std::nullopt), "Or press a shortcut of your choice (Settings)");
    EXPECT_EQ(WelcomeView::shortcutTitle(QString("Ctrl+Alt+N")), "Or press Ctrl+Alt+N");

    auto& defaults = platform::Defaults::shared();
    defaults.remove("welcome_shown");
    WelcomeWindowController::show();
    QWidget* window = WelcomeWindowController::window();
    ASSERT_TRUE(window);
    WelcomeWindowController::show();
    EXPECT_EQ(WelcomeWindowController::window(), window);
    EXPECT_EQ(window->size(), QSize(500, 560));
    EXPECT_TRUE(window->isVisible());

    // The title bar's close.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(defaults.boolValue("welcome_shown", false));

    defaults.remove("welcome_shown");
    WelcomeWindowController::show();
    EXPECT_EQ(WelcomeWindowController::window(), window);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(defaults.boolValue("welcome_shown", false));

    int openRequests = 0;
    QObject observer;
    platform::NotificationHub::shared().observe("OrvintaOpenPanel", &observer, [&] { ++openRequests; });
    WelcomeWindowController::show();
    window->findChild<QPushButton*>("welcomePanel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(openRequests, 1);
}

