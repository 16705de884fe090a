#include "ai_usage/AIProviderDisplay.h"
#include "ai_usage/AIUsageService.h"
#include "ai_usage/AIUsageView.h"
#include "ai_usage/ClaudeCard.h"
#include "ai_usage/ClaudeUsageService.h"
#include "ai_usage/LimitBar.h"
#include "ai_usage/OpenRouterUsageService.h"
#include "ai_usage/PriceFeed.h"
#include "ai_usage/UsageRows.h"
#include "ai_usage/UsageTrendView.h"
#include "app/ClipboardSecrets.h"
#include "app/Keychain.h"
#include "app/OutdatedMark.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeClock.h"
#include "support/fakes/FakeSecretStore.h"

#include <QAction>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
const QColor kRed = QColor::fromRgbF(0.93f, 0.27f, 0.27f);

LoopbackHttpServer::Reply reply(int status, const QByteArray& body)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.body = body;
    return r;
}

// A turn of the model "gpt-5" and its usage event with the given rate limits.
QByteArray codexEvent(const QString& rateLimits)
{
    return QByteArray(R"({"timestamp":"2026-03-14T10:59:00Z","type":"turn_context","payload":{"cwd":"/home/u","model":"gpt-5"}})")
        + "\n"
        + QStringLiteral(R"({"timestamp":"2026-03-14T11:00:00Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"total_tokens":240000},"last_token_usage":{"input_tokens":200000,"cached_input_tokens":0,"output_tokens":40000,"total_tokens":240000}},"rate_limits":%1}})")
              .arg(rateLimits)
              .toUtf8()
        + "\n";
}

class AIUsageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        platform::Platform::install<platform::Clock>(clock);
        defaults = std::make_unique<platform::Defaults>(testing::orvinta::freshPath("ai-usage-view"));
        defaults->setString("openrouter_base_url", server.url("/").toString());
        server.route("/prices.json",
            reply(200, R"({"gpt-5":{"input_cost_per_token":1.25e-6,"output_cost_per_token":1e-5,"cache_read_input_token_cost":1.25e-7}})"));
    }
    void TearDown() override
    {
        view.reset();
        openRouter.reset();
        codex.reset();
        prices.reset();
        claude.reset();
        platform::Platform::install<platform::Clock>(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // The tab over services of its own; Claude starts from stats as if a scan had cached them.
    AIUsageView& make(const std::optional<ClaudeStats>& cached = std::nullopt)
    {
        if (cached)
            defaults->setData("claude_stats_cache", QJsonDocument(cached->toJson()).toJson(QJsonDocument::Compact));
        claude = std::make_unique<ClaudeUsageService>(*defaults, home.path());
        prices = std::make_unique<PriceFeed>(home.path() + "/model_prices.json", server.url("/prices.json"));
        codex = std::make_unique<AIUsageService>(home.path(), *prices);
        openRouter = std::make_unique<OpenRouterUsageService>(keychain, *defaults);
        view = std::make_unique<AIUsageView>(AIUsageServices { *codex, *claude, *openRouter }, *defaults,
            [this](const QUrl& url) { opened << url; });
        view->resize(600, 200);
        return *view;
    }

    QAction* menuAction(const QString& text)
    {
        view->rebuildMenu();
        for (QAction* a : view->cardMenu()->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    if (sub->text() == text)
                        return sub;
        }
        return nullptr;
    }

    bool shown(AIProvider p) const { return view->card(p)->isVisibleTo(view.get()); }

    template <typename T> T* in(AIProvider p, const char* name) const
    {
        return view->card(p)->findChild<T*>(QString::fromLatin1(name));
    }

    std::shared_ptr<testing::orvinta::FakeClock> clock = std::make_shared<testing::orvinta::FakeClock>(kNow);
    std::unique_ptr<platform::Defaults> defaults;
    QTemporaryDir home { testing::orvinta::homeDir() + "/ai-usage-view-XXXXXX" };
    LoopbackHttpServer server;
    testing::orvinta::FakeSecretStore secrets;
    Keychain keychain { secrets };
    std::unique_ptr<ClaudeUsageService> claude;
    std::unique_ptr<PriceFeed> prices;
    std::unique_ptr<AIUsageService> codex;
    std::unique_ptr<OpenRouterUsageService> openRouter;
    std::unique_ptr<AIUsageView> view;
    QList<QUrl> opened;
};

TEST_F(AIUsageViewTest, CardMenuStoresTheHiddenCardsSorted)
{
    // An empty piece and a word that names nothing change nothing.
    defaults->setString("aiusage_hidden", "codex,,grok,bard");
    make();
    EXPECT_TRUE(shown(AIProvider::claude));
    EXPECT_FALSE(shown(AIProvider::codex));
    EXPECT_FALSE(shown(AIProvider::grok));
    EXPECT_TRUE(shown(AIProvider::cursor));
    EXPECT_FALSE(menuAction("Codex")->isChecked());
    EXPECT_TRUE(menuAction("Claude")->isChecked());

    menuAction("Claude")->trigger();
    EXPECT_EQ(defaults->stringValue("aiusage_hidden", ""), "bard,claude,codex,grok");
    EXPECT_FALSE(shown(AIProvider::claude));
    menuAction("Grok")->trigger();
    EXPECT_EQ(defaults->stringValue("aiusage_hidden", ""), "bard,claude,codex");
    EXPECT_TRUE(shown(AIProvider::grok));

    // A change made elsewhere shows at once.
    defaults->setString("aiusage_hidden", "");
    EXPECT_TRUE(shown(AIProvider::codex));

    menuAction("Codex")->trigger();
    menuAction("Claude")->trigger();
    EXPECT_EQ(defaults->stringValue("aiusage_hidden", ""), "claude,codex");
}

TEST_F(AIUsageViewTest, EveryCardHiddenLeavesTheHeaderAndANote)
{
    make();
    auto* note = view->findChild<QLabel*>("allHidden");
    EXPECT_FALSE(note->isVisibleTo(view.get()));
    for (AIProvider p : AIProviders::allCases())
        menuAction(AIProviderDisplay::title(p))->trigger();
    EXPECT_EQ(defaults->stringValue("aiusage_hidden", ""), "antigravity,claude,codex,copilot,cursor,grok,openrouter");
    EXPECT_TRUE(note->isVisibleTo(view.get()));
    EXPECT_EQ(note->text(), "Every card is hidden. Turn one back on with the sliders button.");
    EXPECT_FALSE(view->findChild<QScrollArea*>("cardStrip")->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QWidget*>("chooseCards")->isVisibleTo(view.get()));
    menuAction("Cursor")->trigger();
    EXPECT_FALSE(note->isVisibleTo(view.get()));
}

TEST_F(AIUsageViewTest, ClaudePlanPickerShowsTheChip)
{
    make();
    auto* card = view->card(AIProvider::claude);
    EXPECT_EQ(card->plan(), "");
    menuAction("Max 5x")->trigger();
    EXPECT_EQ(defaults->stringValue("claude_plan", "?"), "Max 5x");
    EXPECT_EQ(card->plan(), "Max 5x");
    EXPECT_TRUE(menuAction("Max 5x")->isChecked());
    menuAction("Not shown")->trigger();
    EXPECT_EQ(defaults->stringValue("claude_plan", "?"), "");
    EXPECT_EQ(card->plan(), "");
}

ClaudeStats claudeStats()
{
    ClaudeStats s;
    s.tokensToday = 4000;
    s.costToday = 9999.994;
    s.cost30 = 10000;
    // Session: one hour into five, $9 of a $10 reference.
    s.session = ClaudeWindowEstimate { kNow.addSecs(-3600), kNow.addSecs(14400), 9, 10 };
    s.weekly = ClaudeWindowEstimate { kNow.addDays(-1), kNow.addDays(6), 13, 10 };
    QList<qint64> all(35, 0);
    all[33] = 2000;
    all[34] = 15400;
    all[0] = 99; // older than 30 days: not in the month's sum
    s.dayAllTokens = all;
    QList<double> cost(35, 0);
    cost[33] = 1.25;
    s.dayCost = cost;
    return s;
}

TEST_F(AIUsageViewTest, ClaudeCardShowsTheEstimates)
{
    make(claudeStats());
    EXPECT_EQ(view->findChild<QLabel*>("costToday")->text(), "$9999.99");
    EXPECT_EQ(view->findChild<QLabel*>("cost30")->text(), "$10000");

    auto* card = view->card(AIProvider::claude);
    EXPECT_EQ(card->statusText(), "Estimated");
    EXPECT_TRUE(card->findChild<QPushButton*>("resetMatch")->isHidden());

    auto* session = in<LimitBar>(AIProvider::claude, "claudeSession");
    EXPECT_EQ(session->title(), "Session");
    EXPECT_EQ(session->percentText(), "90% used");
    EXPECT_EQ(session->footLeft(), "Resets in 4h 0m");
    EXPECT_EQ(session->footRight(), "Limit in 6m"); // $1 left at $9 an hour
    EXPECT_EQ(session->track()->fillColor(), kRed);
    auto* weekly = in<LimitBar>(AIProvider::claude, "claudeWeekly");
    EXPECT_EQ(weekly->percentText(), "130% used");
    EXPECT_DOUBLE_EQ(weekly->track()->fillRect().width(), weekly->track()->width());
    EXPECT_EQ(weekly->track()->fillColor(), kRed);
    ASSERT_TRUE(weekly->track()->paceRect());
    EXPECT_NEAR(weekly->track()->paceRect()->center().x(), weekly->track()->width() / 7.0, 0.01);

    auto* trend = card->findChild<UsageTrendView*>();
    EXPECT_EQ(trend->values().size(), 30);
    EXPECT_EQ(trend->caption(), "14 Mar · 15.4k tokens");
    trend->setHovered(28);
    EXPECT_EQ(trend->caption(), "13 Mar · 2.0k tokens");

    // The day rows sit behind "3 more".
    auto* more = card->findChild<MoreButton*>("claudeMore");
    EXPECT_EQ(more->text(), "3 more");
    auto* form = card->findChild<QWidget*>("matchUsage");
    EXPECT_FALSE(form->isVisibleTo(card));
    more->click();
    EXPECT_EQ(more->text(), "Show less");
    EXPECT_TRUE(form->isVisibleTo(card));
    QStringList days;
    for (DayRow* row : card->findChildren<DayRow*>())
        days << row->title() + ": " + row->figures();
    EXPECT_EQ(days, (QStringList { "Today: $9999.99 · 15.4k tokens ≈", "Yesterday: $1.25 · 2.0k tokens ≈",
                        "Last 30 Days: $10000 · 17.4k tokens ≈" }));
}

TEST_F(AIUsageViewTest, ClaudeCardWithoutAllTokensChartsTheTokens)
{
    ClaudeStats s;
    s.tokensToday = 700;
    QList<qint64> tokens(35, 0);
    tokens[34] = 700;
    s.dayTokens = tokens;
    make(s);
    auto* card = view->card(AIProvider::claude);
    EXPECT_EQ(card->findChild<UsageTrendView*>()->caption(), "14 Mar · 700 tokens");
    QStringList days;
    for (DayRow* row : card->findChildren<DayRow*>())
        days << row->figures();
    EXPECT_EQ(days, (QStringList { "$0.00 · 700 tokens ≈", "$0.00 · 0 tokens ≈", "$0.00 · 0 tokens ≈" }));
    // No windows running.
    EXPECT_EQ(in<LimitBar>(AIProvider::claude, "claudeSession")->footLeft(), "Not started");
    EXPECT_EQ(in<LimitBar>(AIProvider::claude, "claudeSession")->percentText(), "0% used");
}

TEST_F(AIUsageViewTest, ClaudeCardSaysWhatItIsWaitingFor)
{
    make();
    auto* card = view->card(AIProvider::claude);
    auto visibleTexts = [card] {
        QStringList out;
        for (QLabel* l : card->findChildren<QLabel*>())
            if (l->isVisibleTo(card) && l->wordWrap())
                out << l->text();
        return out;
    };
    EXPECT_EQ(visibleTexts(), QStringList { "Reading logs…" });
    claude->refresh();
    ASSERT_TRUE(waitUntil([&] { return !claude->loading(); }));
    EXPECT_EQ(visibleTexts(), QStringList { "No Claude Code logs found." });
}

TEST_F(AIUsageViewTest, SaveMatchStoresTheCalibration)
{
    make(claudeStats());
    auto* card = static_cast<ClaudeCard*>(view->card(AIProvider::claude));
    auto* sessionPct = card->findChild<QLineEdit*>("sessionPct");
    auto* resetAt = card->findChild<QDateTimeEdit*>("weekReset");
    EXPECT_EQ(resetAt->dateTime().toUTC(), kNow.addSecs(172800));

    // "45 %" is not a number: the session reference stays, yet the anchor is stored.
    sessionPct->setText("45 %");
    card->findChild<QPushButton*>("saveMatch")->click();
    EXPECT_FALSE(defaults->contains("claude_session_ref"));
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_week_anchor", 0), double(kNow.addSecs(172800).toSecsSinceEpoch()));
    EXPECT_TRUE(card->calibrated());
    EXPECT_FALSE(card->findChild<QPushButton*>("resetMatch")->isHidden());
    EXPECT_EQ(sessionPct->text(), "");
    // Save asks for a scan; its header says "Outdated" until the scan ends, then nothing.
    EXPECT_EQ(card->statusText(), "Outdated");
    ASSERT_TRUE(waitUntil([&] { return !claude->loading(); }));
    EXPECT_EQ(card->statusText(), "");

    // Rebuild over the same cached figures: $9 in the session at 45 % makes $20 the whole.
    view.reset();
    defaults->remove("claude_week_anchor");
    make(claudeStats());
    card = static_cast<ClaudeCard*>(view->card(AIProvider::claude));
    card->findChild<QLineEdit*>("sessionPct")->setText("45%");
    card->findChild<QLineEdit*>("weekPct")->setText("60");
    card->saveMatch();
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_session_ref", 0), 20.0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_week_pct_pending", 0), 60.0);
    EXPECT_FALSE(defaults->contains("claude_week_ref"));
    ASSERT_TRUE(waitUntil([&] { return !claude->loading(); }));

    // Reset forgets the references and the anchor, not a pending weekly percentage.
    defaults->setDouble("claude_week_pct_pending", 60);
    card->findChild<QPushButton*>("resetMatch")->click();
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_session_ref", -1), 0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_week_ref", -1), 0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_week_anchor", -1), 0);
    EXPECT_DOUBLE_EQ(defaults->doubleValue("claude_week_pct_pending", 0), 60);
    EXPECT_FALSE(card->calibrated());
    EXPECT_TRUE(card->findChild<QPushButton*>("resetMatch")->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !claude->loading(); }));
    EXPECT_EQ(card->statusText(), "Estimated");
}

TEST_F(AIUsageViewTest, SessionPercentNeedsARunningWindowWithCost)
{
    ClaudeStats s = claudeStats();
    s.session->used = 0;
    make(s);
    auto* card = static_cast<ClaudeCard*>(view->card(AIProvider::claude));
    for (const char* typed : { "45", "0", "-5" }) {
        card->findChild<QLineEdit*>("sessionPct")->setText(typed);
        card->saveMatch();
        EXPECT_FALSE(defaults->contains("claude_session_ref")) << typed;
        ASSERT_TRUE(waitUntil([&] { return !claude->loading(); }));
    }
}

void writeCodexLog(const QString& home, const QByteArray& text)
{
    const QString dir = home + "/.codex/sessions/2026/03/14";
    QDir().mkpath(dir);
    QFile f(dir + "/rollout.jsonl");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST_F(AIUsageViewTest, CodexCardReadsLogsThenShowsTheirWindows)
{
    make();
    auto* card = view->card(AIProvider::codex);
    auto note = [&] {
        for (QLabel* l : card->findChildren<QLabel*>())
            if (l->isVisibleTo(card) && l->wordWrap())
                return l->text();
        return QString();
    };
    // Until the first scan ends nothing is known about the logs.
    EXPECT_EQ(note(), "Reading logs…");
    codex->refresh();
    ASSERT_TRUE(waitUntil([&] { return !codex->loading(); }));
    EXPECT_EQ(note(), "No Codex logs found on this computer.");

    writeCodexLog(home.path(), codexEvent(R"({"plan_type":"pro"})"));
    codex->refresh();
    ASSERT_TRUE(waitUntil([&] { return !codex->loading(); }));
    EXPECT_EQ(note(), "Codex logs found, but no usage figures in them yet.");

    // A weekly primary window alone is titled "Weekly"; 112 % shows over a full red bar.
    writeCodexLog(home.path(),
        codexEvent(QStringLiteral(R"({"primary":{"used_percent":112,"window_minutes":10080,"resets_at":%1},"plan_type":"plus"})")
                       .arg(kNow.addDays(2).toSecsSinceEpoch())));
    codex->refresh();
    ASSERT_TRUE(waitUntil([&] { return !codex->loading(); }));
    EXPECT_EQ(note(), "");
    auto* primary = in<LimitBar>(AIProvider::codex, "codexPrimary");
    EXPECT_TRUE(primary->isVisibleTo(card));
    EXPECT_FALSE(in<LimitBar>(AIProvider::codex, "codexSecondary")->isVisibleTo(card));
    EXPECT_EQ(primary->title(), "Weekly");
    EXPECT_EQ(primary->percentText(), "112% used");
    EXPECT_EQ(primary->footLeft(), "Resets in 2d 0h");
    EXPECT_EQ(primary->track()->fillColor(), kRed);
    EXPECT_DOUBLE_EQ(primary->track()->fillRect().width(), primary->track()->width());
    EXPECT_EQ(card->plan(), "Plus");

    // The price list arrives after the first scan and prices the tokens on the next.
    ASSERT_TRUE(waitUntil([&] { return !codex->loading() && !codex->codexDayCost().isEmpty() && codex->codexDayCost().last() > 0; }));
    card->findChild<MoreButton*>("codexMore")->click();
    EXPECT_EQ(card->findChild<QLabel*>("codexCredits")->text(), "$0.00 · 0 credits");
    QStringList days;
    for (DayRow* row : card->findChildren<DayRow*>())
        days << row->title() + ": " + row->figures();
    EXPECT_EQ(days, (QStringList { "Today: $0.65 · 240.0k tokens ≈", "Yesterday: $0.00 · 0 tokens ≈",
                        "Last 30 Days: $0.65 · 240.0k tokens ≈" }));
    EXPECT_EQ(card->findChild<UsageTrendView*>()->caption(), "14 Mar · 240.0k tokens");
}

TEST_F(AIUsageViewTest, ConnectFormStoresTheKeyAndShowsTheSpending)
{
    QByteArray authorization;
    server.respond("/api/v1/key", [&](const LoopbackHttpServer::Request& r) {
        authorization = r.headers.value("authorization");
        return reply(200, R"({"data":{"usage":12.5,"limit":10,"usage_daily":1.5,"usage_weekly":4,"is_free_tier":true}})");
    });
    make();
    auto* card = view->card(AIProvider::openrouter);
    auto* field = card->findChild<QLineEdit*>("keyField");
    auto* connectButton = card->findChild<QPushButton*>("connectKey");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(connectButton->isEnabled());
    field->setText(" \t ");
    EXPECT_FALSE(connectButton->isEnabled()) << "a key of spaces";
    field->setText(" sk-or-v1-abc");
    ASSERT_TRUE(connectButton->isEnabled());
    EXPECT_EQ(menuAction("Disconnect OpenRouter"), nullptr);
    connectButton->click();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(card->findChild<QWidget*>("connectForm")->isVisibleTo(card));
    auto* message = card->findChild<QLabel*>("openRouterMessage");
    EXPECT_EQ(message->text(), "Loading…");
    ASSERT_TRUE(waitUntil([&] { return openRouter->info().has_value(); }));
    EXPECT_EQ(authorization, "Bearer sk-or-v1-abc");
    EXPECT_FALSE(message->isVisibleTo(card));
    EXPECT_EQ(card->plan(), "Free");

    // Spent beyond the limit: the label stops at 100 and the bar is full and red.
    auto* credits = in<LimitBar>(AIProvider::openrouter, "openRouterCredits");
    EXPECT_TRUE(credits->isVisibleTo(card));
    EXPECT_EQ(credits->percentText(), "100% used");
    EXPECT_EQ(credits->footLeft(), "$12.50 of $10.00");
    EXPECT_EQ(credits->track()->fillColor(), kRed);
    EXPECT_FALSE(in<ValueLine>(AIProvider::openrouter, "openRouterSpent")->isVisibleTo(card));
    auto* today = in<ValueLine>(AIProvider::openrouter, "openRouterToday");
    EXPECT_EQ(today->value(), "$1.50");
    // The reply gave no month's spending: it is not read as nothing spent.
    EXPECT_EQ(today->detail(), "This week $4.00 · month —");

    // Disconnect brings the form back.
    ASSERT_NE(menuAction("Disconnect OpenRouter"), nullptr);
    menuAction("Disconnect OpenRouter")->trigger();
    EXPECT_TRUE(card->findChild<QWidget*>("connectForm")->isVisibleTo(card));
    EXPECT_EQ(card->plan(), "");

    // A key pasted into the field is one the clipboard history must not keep.
    QSignalSpy taken(&ClipboardSecrets::shared(), &ClipboardSecrets::secretTaken);
    QGuiApplication::clipboard()->setText("sk-or-v1-pasted");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken.first().first().toString(), "sk-or-v1-pasted");
}

// Return in the key field does what "Connect" does; with no key it does nothing.
TEST_F(AIUsageViewTest, ReturnInTheKeyFieldConnects)
{
    QByteArray authorization;
    server.respond("/api/v1/key", [&](const LoopbackHttpServer::Request& r) {
        authorization = r.headers.value("authorization");
        return reply(200, R"({"data":{"usage":1,"limit":10}})");
    });
    make();
    auto* card = view->card(AIProvider::openrouter);
    auto* field = card->findChild<QLineEdit*>("keyField");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(card->findChild<QWidget*>("connectForm")->isVisibleTo(card));
    QTest::keyClicks(field, "sk-or-v1-abc");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(card->findChild<QWidget*>("connectForm")->isVisibleTo(card));
    ASSERT_TRUE(waitUntil([&] { return openRouter->info().has_value(); }));
    EXPECT_EQ(authorization, "Bearer sk-or-v1-abc");
}

TEST_F(AIUsageViewTest, OpenRouterCardWithoutLimitOrWithAnError)
{
    int status = 200;
    server.respond("/api/v1/key", [&](const LoopbackHttpServer::Request&) {
        return reply(status, R"({"data":{"usage":3,"limit":0}})");
    });
    make();
    auto* card = view->card(AIProvider::openrouter);
    openRouter->connect("sk-or-v1-abc");
    ASSERT_TRUE(waitUntil([&] { return openRouter->info().has_value(); }));
    auto* spent = in<ValueLine>(AIProvider::openrouter, "openRouterSpent");
    EXPECT_TRUE(spent->isVisibleTo(card));
    EXPECT_FALSE(in<LimitBar>(AIProvider::openrouter, "openRouterCredits")->isVisibleTo(card));
    EXPECT_EQ(spent->value(), "$3.00");
    EXPECT_EQ(spent->detail(), "No spending limit on this key");

    // A failed fetch over no figures shows the service's message.
    status = 401;
    openRouter->connect("sk-or-v1-other");
    ASSERT_TRUE(waitUntil([&] { return openRouter->error().has_value(); }));
    auto* message = card->findChild<QLabel*>("openRouterMessage");
    EXPECT_TRUE(message->isVisibleTo(card));
    EXPECT_EQ(message->text(), *openRouter->error());
}

// Refresh over figures already shown: a refused key says so in their place; any other failure
// keeps them, marked outdated, with the failure on hover; the next good answer clears the mark.
TEST_F(AIUsageViewTest, OpenRouterFiguresAfterAFailedRefresh)
{
    LoopbackHttpServer::Reply answer = reply(200, R"({"data":{"usage":12.35,"limit":50}})");
    server.respond("/api/v1/key", [&](const LoopbackHttpServer::Request&) { return answer; });
    LoopbackHttpServer::Reply dropped;
    dropped.reset = true;
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool rejected;
    } cases[] = {
        { "refused", reply(401, "{}"), true },
        { "server error", reply(500, "<html>oops</html>"), false },
        { "garbled", reply(200, "<html>busy</html>"), false },
        { "connection dropped", dropped, false },
    };
    make();
    auto* card = view->card(AIProvider::openrouter);
    auto* credits = in<LimitBar>(AIProvider::openrouter, "openRouterCredits");
    auto* message = card->findChild<QLabel*>("openRouterMessage");
    openRouter->connect("sk-or-v1-abc");
    ASSERT_TRUE(waitUntil([&] { return openRouter->info().has_value() && !openRouter->loading(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(credits->footLeft(), "$12.35 of $50.00");
        answer = c.reply;
        openRouter->refresh();
        ASSERT_TRUE(waitUntil([&] { return !openRouter->loading(); }));
        ASSERT_TRUE(openRouter->error().has_value());
        if (c.rejected) {
            EXPECT_FALSE(credits->isVisibleTo(card));
            EXPECT_TRUE(message->isVisibleTo(card));
            EXPECT_EQ(message->text(), "OpenRouter didn't accept the key.");
            EXPECT_EQ(card->statusText(), "");
        } else {
            EXPECT_TRUE(credits->isVisibleTo(card));
            EXPECT_FALSE(message->isVisibleTo(card));
            EXPECT_EQ(card->statusText(), "Outdated");
            EXPECT_EQ(card->toolTip(), *openRouter->error() + " · Showing the last figures read");
            EXPECT_TRUE(OutdatedMark::isApplied(credits));
        }

        answer = reply(200, R"({"data":{"usage":12.35,"limit":50}})");
        openRouter->refresh();
        ASSERT_TRUE(waitUntil([&] { return !openRouter->loading(); }));
        EXPECT_TRUE(credits->isVisibleTo(card));
        EXPECT_FALSE(message->isVisibleTo(card));
        EXPECT_EQ(card->statusText(), "");
        EXPECT_EQ(card->toolTip(), "");
        EXPECT_FALSE(OutdatedMark::isApplied(credits));
    }
}

// A key the keyring does not take (its unlock prompt cancelled, say) leaves the form up with the
// reason under it.
TEST_F(AIUsageViewTest, OpenRouterKeyTheKeyringRefusesIsSaidUnderTheForm)
{
    make();
    auto* card = view->card(AIProvider::openrouter);
    secrets.deferred = true;
    card->findChild<QLineEdit*>("keyField")->setText("sk-or-v1-abc");
    card->findChild<QPushButton*>("connectKey")->click();
    secrets.status = platform::SecretStore::Status::Failed;
    secrets.answerAll();
    EXPECT_TRUE(card->findChild<QWidget*>("connectForm")->isVisibleTo(card));
    auto* message = card->findChild<QLabel*>("openRouterFormMessage");
    EXPECT_TRUE(message->isVisibleTo(card));
    EXPECT_EQ(message->text(), "Couldn't save the key to your keyring.");
}

TEST_F(AIUsageViewTest, LinkButtonsOpenTheirPages)
{
    make();
    QList<QUrl> expected;
    for (AIProvider p : { AIProvider::copilot, AIProvider::cursor, AIProvider::antigravity, AIProvider::grok }) {
        const QList<LinkButton*> links = view->card(p)->findChildren<LinkButton*>();
        ASSERT_EQ(links.size(), AIProviderDisplay::links(p).size());
        for (LinkButton* link : links) {
            link->click();
            expected << QUrl(link->address());
        }
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(opened[0], QUrl("https://github.com/settings/copilot"));
    auto* copilot = view->card(AIProvider::copilot);
    QStringList texts;
    for (QLabel* l : copilot->findChildren<QLabel*>())
        if (l->wordWrap())
            texts << l->text();
    EXPECT_EQ(texts, QStringList { "Copilot keeps usage in your Copilot account." });
}

TEST_F(AIUsageViewTest, ServicesRefreshOnlyWhileShown)
{
    defaults->setData("claude_stats_cache", QJsonDocument(ClaudeStats().toJson()).toJson(QJsonDocument::Compact));
    make();
    EXPECT_FALSE(claude->loading());
    EXPECT_FALSE(codex->loading());
    EXPECT_FALSE(view->refreshing());
    view->show();
    EXPECT_TRUE(claude->loading());
    EXPECT_TRUE(codex->loading());
    EXPECT_TRUE(view->refreshing());
    ASSERT_TRUE(waitUntil([&] { return !claude->loading() && !codex->loading(); }));
    view->hide();
    EXPECT_FALSE(view->refreshing());

    // The header's button refreshes too.
    view->findChild<QAbstractButton*>("refresh")->click();
    EXPECT_TRUE(claude->loading());
    EXPECT_TRUE(codex->loading());
    ASSERT_TRUE(waitUntil([&] { return !claude->loading() && !codex->loading(); }));
}

} // namespace
