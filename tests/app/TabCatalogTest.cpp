#include "app/AskSupport.h"
#include "app/TabCatalog.h"
#include "app/TabOrderLogic.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeLanguageModel.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

using Availability = platform::LanguageModel::Availability;
using testing::orvinta::FakeLanguageModel;

namespace {

QStringList ids(const QList<NotchTab>& tabs)
{
    QStringList out;
    for (const NotchTab& t : tabs)
        out << t.id;
    return out;
}

// No model server: the tab lists below never hold "ask".
std::shared_ptr<FakeLanguageModel> withoutModelServer()
{
    auto model = std::make_shared<FakeLanguageModel>();
    model->availability = { Availability::Kind::noServer, {} };
    platform::Platform::install<platform::LanguageModel>(model);
    return model;
}

QStringList tabsFor(const std::optional<QString>& saved)
{
    platform::Defaults d(testing::orvinta::homeDir() + "/tabs.json");
    if (saved)
        d.setString("tab_order", *saved);
    return ids(TabCatalog::tabs(d));
}

} // namespace

TEST(TabOrderLogicTest, ParseAndOrderTable)
{
    const QStringList defaults { "home", "revenue", "stocks", "notes" };
    struct Row {
        QString saved;
        QStringList parsed;
        QStringList ordered;
    };
    const Row rows[] = {
        { "", {}, defaults },
        { "stocks, home,stocks,,nosuch", { "stocks", "home", "nosuch" }, { "stocks", "home", "revenue", "notes" } },
        { " \t notes \u00a0", { "notes" }, { "notes", "home", "revenue", "stocks" } },
        { "home\n,notes", { "home\n", "notes" }, { "notes", "home", "revenue", "stocks" } },
        { "notes,stocks,revenue,home", { "notes", "stocks", "revenue", "home" }, { "notes", "stocks", "revenue", "home" } },
        { ", ,  ,", {}, defaults },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.saved.toStdString());
        EXPECT_EQ(TabOrderLogic::parse(r.saved), r.parsed);
        EXPECT_EQ(TabOrderLogic::ordered(defaults, r.saved), r.ordered);
    }
}

TEST(TabCatalogTest, CatalogueAndDefaults)
{
    const auto model = withoutModelServer();
    ASSERT_EQ(TabCatalog::all().size(), 29);
    EXPECT_EQ(TabCatalog::defaultDisabledRaw(), "capture,claude,files,links,message,scratchpad,screentime,sounds");
    const auto message = std::find_if(TabCatalog::all().begin(), TabCatalog::all().end(),
        [](const NotchTab& t) { return t.id == "message"; });
    EXPECT_EQ(message->toolIDs, QStringList({ "message_tool", "notification_tool" }));
    // No model server: "ask" is gone even when the saved order names it.
    EXPECT_FALSE(ids(TabCatalog::defaultTabs()).contains("ask"));
    EXPECT_EQ(TabCatalog::defaultTabs().size(), 28);
    EXPECT_FALSE(tabsFor(QString("ask,home")).contains("ask"));
}

TEST(TabCatalogTest, UserOrder)
{
    const auto model = withoutModelServer();
    const QStringList defaults = ids(TabCatalog::defaultTabs());
    EXPECT_EQ(tabsFor(std::nullopt), defaults);
    EXPECT_EQ(tabsFor(QString()), defaults);

    const QStringList mixed = tabsFor(QString("stocks, home,stocks,,nosuch"));
    QStringList expected { "stocks", "home" };
    for (const QString& id : defaults)
        if (!expected.contains(id))
            expected << id;
    EXPECT_EQ(mixed, expected);

    QStringList reversed = defaults;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(tabsFor(reversed.join(',')), reversed);
}

TEST(TabCatalogTest, AskTabAppearsOnceAModelServerAnswered)
{
    const auto model = withoutModelServer();
    model->deferChecks = true;
    QSignalSpy changed(&AskSupport::shared(), &AskSupport::supportedChanged);
    // Building the list asks in the background and answers with what it knew: nothing yet.
    EXPECT_FALSE(ids(TabCatalog::defaultTabs()).contains("ask"));
    EXPECT_EQ(model->checks, 1);
    // Only one check at a time.
    TabCatalog::defaultTabs();
    EXPECT_EQ(model->checks, 1);
    model->answerChecks();
    EXPECT_EQ(changed.count(), 0);

    // A server without a model is no better.
    model->availability = { Availability::Kind::noModel, {} };
    TabCatalog::defaultTabs();
    model->answerChecks();
    EXPECT_FALSE(ids(TabCatalog::defaultTabs()).contains("ask"));

    model->availability = { Availability::Kind::available, "tiny" };
    model->answerChecks();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    EXPECT_EQ(TabCatalog::defaultTabs().size(), 29);
    EXPECT_TRUE(tabsFor(QString()).contains("ask"));
}

// The user on the assistant's tab keeps it when no model server answers: the tab says so itself.
TEST(TabCatalogTest, TheAskTabStaysWhileItIsSelected)
{
    const auto model = withoutModelServer();
    platform::Defaults d(testing::orvinta::freshPath("tabs"));
    for (const auto& [selected, listed] : { std::pair { "ask", true }, std::pair { "home", false } }) {
        SCOPED_TRACE(selected);
        d.setString("selected_tab", selected);
        EXPECT_EQ(ids(TabCatalog::tabs(d)).contains("ask"), listed);
        EXPECT_FALSE(AskSupport::shared().supported());
    }
}
