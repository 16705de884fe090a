#include "app/Keychain.h"
#include "support/fakes/FakeSecretStore.h"

#include <gtest/gtest.h>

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
