#include "app/Keychain.h"
#include "support/fakes/FakeSecretStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using Status = platform::SecretStore::Status;
using testing::orvinta::FakeSecretStore;

namespace {

const QString kService = "com.orvinta.keys";

class KeychainTest : public ::testing::Test {
protected:
    FakeSecretStore store;
    Keychain keychain { store };
};

} // namespace

TEST_F(KeychainTest, MissIsRememberedAfterOneQuery)
{
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, StoredItemIsReadOnceThenFromMemory)
{
    store.items.insert({ kService, "openrouter_ai" }, "sk-or-123");
    store.items.insert({ "another.service", "datafast" }, "not ours");
    EXPECT_EQ(keychain.get("openrouter_ai"), QString("sk-or-123"));
    EXPECT_EQ(keychain.get("openrouter_ai"), QString("sk-or-123"));
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_EQ(store.finds, 2);
}

TEST_F(KeychainTest, SetIsReadBackWithoutAQueryAndLeavesOneItem)
{
    EXPECT_EQ(keychain.set("first", "ga_service_account"), Keychain::SetResult::Saved);
    EXPECT_EQ(keychain.set("second ✓", "ga_service_account"), Keychain::SetResult::Saved);
    EXPECT_EQ(keychain.get("ga_service_account"), QString("second ✓"));
    EXPECT_EQ(store.finds, 0);
    EXPECT_EQ(store.items.size(), 1);
    EXPECT_EQ(store.items.value({ kService, "ga_service_account" }), QString("second ✓").toUtf8());
    EXPECT_TRUE(keychain.persistent());
}

TEST_F(KeychainTest, EmptyValueDeletesTheItem)
{
    store.items.insert({ kService, "datafast" }, "df-key");
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_EQ(keychain.set("", "datafast"), Keychain::SetResult::Saved);
    EXPECT_TRUE(store.items.isEmpty());
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_EQ(store.finds, 1);
    EXPECT_EQ(store.stores, 0);
}

TEST_F(KeychainTest, InvalidUtf8ReadsAsNoKey)
{
    store.items.insert({ kService, "stripe" }, QByteArray("\xff\xfe key", 6));
    EXPECT_EQ(keychain.get("stripe"), std::nullopt);
    EXPECT_EQ(keychain.get("stripe"), std::nullopt);
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, FailedStoreIsReportedAndChangesNothing)
{
    store.items.insert({ kService, "datafast" }, "old");
    EXPECT_EQ(keychain.get("datafast"), QString("old"));
    store.status = Status::Failed;
    EXPECT_EQ(keychain.set("new", "datafast"), Keychain::SetResult::Failed);
    EXPECT_EQ(keychain.set("", "datafast"), Keychain::SetResult::Failed);
    EXPECT_EQ(keychain.get("datafast"), QString("old"));
    // A key never read before does not look saved either.
    EXPECT_EQ(keychain.set("fresh", "revenuecat"), Keychain::SetResult::Failed);
    store.status = Status::Ok;
    EXPECT_EQ(keychain.get("revenuecat"), std::nullopt);
    EXPECT_EQ(store.items.value({ kService, "datafast" }), "old");
}

TEST_F(KeychainTest, KeyringErrorIsNotRememberedAsAbsent)
{
    store.items.insert({ kService, "datafast" }, "df-key");
    store.status = Status::Failed;
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_TRUE(keychain.persistent());
    store.status = Status::Ok;
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_EQ(store.finds, 2);
}

TEST_F(KeychainTest, WithoutASecretStoreKeysLiveInMemoryOnly)
{
    store.status = Status::Unavailable;
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_FALSE(keychain.persistent());
    EXPECT_EQ(keychain.set("df-key", "datafast"), Keychain::SetResult::MemoryOnly);
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_EQ(keychain.get("other"), std::nullopt);
    EXPECT_EQ(keychain.set("", "datafast"), Keychain::SetResult::MemoryOnly);
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    // Nothing is asked of the missing store again, and nothing reached it.
    EXPECT_EQ(store.finds, 1);
    EXPECT_EQ(store.stores, 0);
    EXPECT_TRUE(store.items.isEmpty());
}

TEST_F(KeychainTest, PersistentAsksTheStoreBeforeAnyKeyIsUsed)
{
    FakeSecretStore missing;
    missing.status = Status::Unavailable;
    Keychain memoryOnly(missing);
    EXPECT_FALSE(memoryOnly.persistent());
    EXPECT_EQ(memoryOnly.set("k", "datafast"), Keychain::SetResult::MemoryOnly);
    EXPECT_EQ(missing.stores, 0);
    EXPECT_TRUE(keychain.persistent());
}

TEST_F(KeychainTest, SetDuringALookupWinsOverTheLookupsOlderAnswer)
{
    store.items.insert({ kService, "datafast" }, "old");
    // Another thread stores a new key while this lookup is on its way back with the old one.
    store.duringFind = [this] { EXPECT_EQ(keychain.set("new", "datafast"), Keychain::SetResult::Saved); };
    keychain.get("datafast");
    EXPECT_EQ(keychain.get("datafast"), QString("new"));
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, ReadsReadAsAbsentUntilTheKeyringAnswersThenAllWaitersHearIt)
{
    store.items.insert({ kService, "datafast" }, "df-key");
    store.deferred = true;
    QSignalSpy changed(&keychain, &Keychain::keyChanged);
    std::vector<std::optional<QString>> heard;
    QObject context;
    keychain.fetch("datafast", &context, [&](const std::optional<QString>& value) { heard.push_back(value); });
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    keychain.fetch("datafast", nullptr, [&](const std::optional<QString>& value) { heard.push_back(value); });
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(store.waiting.size(), 1u);

    store.answerAll();
    EXPECT_EQ(heard, (std::vector<std::optional<QString>> { QString("df-key"), QString("df-key") }));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "datafast");
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    // Known now: answered at once, without asking again.
    keychain.fetch("datafast", &context, [&](const std::optional<QString>& value) { heard.push_back(value); });
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, AnswerSkipsAWaiterThatIsGoneAndAFailureIsAskedAgain)
{
    store.items.insert({ kService, "stripe" }, "sk");
    store.deferred = true;
    store.status = Status::Failed;
    auto gone = std::make_unique<QObject>();
    int goneHeard = 0;
    std::vector<std::optional<QString>> heard;
    keychain.fetch("stripe", gone.get(), [&](const std::optional<QString>&) { ++goneHeard; });
    keychain.fetch("stripe", nullptr, [&](const std::optional<QString>& value) { heard.push_back(value); });
    gone.reset();
    store.answerAll();
    EXPECT_EQ(goneHeard, 0);
    // A keyring that failed or gave up answers "no value", and is not taken at its word.
    EXPECT_EQ(heard, (std::vector<std::optional<QString>> { std::nullopt }));

    store.status = Status::Ok;
    keychain.fetch("stripe", nullptr, [&](const std::optional<QString>& value) { heard.push_back(value); });
    store.answerAll();
    EXPECT_EQ(heard.back(), QString("sk"));
    EXPECT_EQ(store.finds, 2);
}
