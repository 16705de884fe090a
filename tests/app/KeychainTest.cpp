/*
 * Drives a Keychain over a fake secret store and checks both the answers and how often the store
 * was asked. By default the fake answers within the call; with deferred set, requests queue until
 * answerNext or answerAll releases them, so a test can look at the state in between. The store's
 * status decides the outcome: Ok, Failed and Unavailable lead to different memory states, and the
 * tests change it between calls. The counters finds and stores show whether an answer came from
 * memory or from the store.
 */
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

// What set reported, when it has.
std::optional<Keychain::SetResult> set(Keychain& keychain, const QString& value, const QString& key)
{
    // The callback writes into this local, so the helper needs a store that answers before set
    // returns. Tests with a deferred store call keychain.set themselves and keep the result in
    // their own scope.
    std::optional<Keychain::SetResult> result;
    keychain.set(value, key, nullptr, [&result](Keychain::SetResult heard) { result = heard; });
    return result;
}

class KeychainTest : public ::testing::Test {
protected:
    // This member hides the free function of the same name inside the fixture, hence the :: in the
    // call below and in tests that bring their own Keychain.
    std::optional<Keychain::SetResult> set(const QString& value, const QString& key)
    {
        return ::set(keychain, value, key);
    }

    // Declared before keychain, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the store outlives its user.
    FakeSecretStore store;
    Keychain keychain { store };
};

} // namespace

TEST_F(KeychainTest, MissIsRememberedAfterOneQuery)
{
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    // One query for two reads: the first "not found" is kept as knowledge, and the second read is
    // answered from it.
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, StoredItemIsReadOnceThenFromMemory)
{
    store.items.insert({ kService, "openrouter_ai" }, "sk-or-123");
    // The same key name under a foreign service. Reading datafast as absent below shows that the
    // service is part of the lookup.
    store.items.insert({ "another.service", "datafast" }, "not ours");
    EXPECT_EQ(keychain.get("openrouter_ai"), QString("sk-or-123"));
    EXPECT_EQ(keychain.get("openrouter_ai"), QString("sk-or-123"));
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    // One query for openrouter_ai, whose second read came from memory, and one for datafast.
    EXPECT_EQ(store.finds, 2);
}

TEST_F(KeychainTest, SetIsReadBackWithoutAQueryAndLeavesOneItem)
{
    EXPECT_EQ(set("first", "ga_service_account"), Keychain::SetResult::Saved);
    // The check mark is outside ASCII, so the byte comparison below would catch a value stored in
    // anything but UTF-8.
    EXPECT_EQ(set("second ✓", "ga_service_account"), Keychain::SetResult::Saved);
    EXPECT_EQ(keychain.get("ga_service_account"), QString("second ✓"));
    // Writing alone makes the key known. Nothing was read before, so a single find would mean that
    // get had gone back to the store.
    EXPECT_EQ(store.finds, 0);
    EXPECT_EQ(store.items.size(), 1);
    EXPECT_EQ(store.items.value({ kService, "ga_service_account" }), QString("second ✓").toUtf8());
    EXPECT_TRUE(keychain.persistent());
}

TEST_F(KeychainTest, EmptyValueDeletesTheItem)
{
    store.items.insert({ kService, "datafast" }, "df-key");
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_EQ(set("", "datafast"), Keychain::SetResult::Saved);
    EXPECT_TRUE(store.items.isEmpty());
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    // The one find is the read before the removal. Afterwards the key is known to be absent, so
    // get has no need to ask.
    EXPECT_EQ(store.finds, 1);
    // Removal takes another route than storing: an empty value must not end up as an empty item.
    EXPECT_EQ(store.stores, 0);
}

TEST_F(KeychainTest, InvalidUtf8ReadsAsNoKey)
{
    // The byte 0xff never occurs in UTF-8. The length is 6: two bad bytes, a space and the three
    // letters.
    store.items.insert({ kService, "stripe" }, QByteArray("\xff\xfe key", 6));
    EXPECT_EQ(keychain.get("stripe"), std::nullopt);
    EXPECT_EQ(keychain.get("stripe"), std::nullopt);
    // Undecodable data is remembered as absence like a miss, unlike a store failure, which is
    // asked about again.
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, FailedStoreIsReportedAndChangesNothing)
{
    store.items.insert({ kService, "datafast" }, "old");
    EXPECT_EQ(keychain.get("datafast"), QString("old"));
    // Failing starts only after "old" has been read, so there is a known value that both failed
    // writes must leave in place.
    store.status = Status::Failed;
    EXPECT_EQ(set("new", "datafast"), Keychain::SetResult::Failed);
    EXPECT_EQ(set("", "datafast"), Keychain::SetResult::Failed);
    EXPECT_EQ(keychain.get("datafast"), QString("old"));
    // A key never read before does not look saved either.
    EXPECT_EQ(set("fresh", "revenuecat"), Keychain::SetResult::Failed);
    // With the store working again, get is free to ask it. The absent answer then shows that
    // "fresh" stayed neither in memory nor in the store.
    store.status = Status::Ok;
    EXPECT_EQ(keychain.get("revenuecat"), std::nullopt);
    EXPECT_EQ(store.items.value({ kService, "datafast" }), "old");
}

TEST_F(KeychainTest, KeyringErrorIsNotRememberedAsAbsent)
{
    store.items.insert({ kService, "datafast" }, "df-key");
    store.status = Status::Failed;
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    // A failure says nothing about whether a store exists, so keys still count as persistent; only
    // Unavailable changes that.
    EXPECT_TRUE(keychain.persistent());
    store.status = Status::Ok;
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    // Two finds, because the failed one left the key unknown. Remembering it as a miss would hide
    // a stored key.
    EXPECT_EQ(store.finds, 2);
}

TEST_F(KeychainTest, WithoutASecretStoreKeysLiveInMemoryOnly)
{
    store.status = Status::Unavailable;
    // This read is how the keychain learns that there is no store. From here on it works from
    // memory, and the later calls depend on that.
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    EXPECT_FALSE(keychain.persistent());
    EXPECT_EQ(set("df-key", "datafast"), Keychain::SetResult::MemoryOnly);
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_EQ(keychain.get("other"), std::nullopt);
    EXPECT_EQ(set("", "datafast"), Keychain::SetResult::MemoryOnly);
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
    // No key has been touched yet, so persistent has to find out by itself. The set after it then
    // skips the store, which leaves stores at 0.
    EXPECT_FALSE(memoryOnly.persistent());
    EXPECT_EQ(::set(memoryOnly, "k", "datafast"), Keychain::SetResult::MemoryOnly);
    EXPECT_EQ(missing.stores, 0);
    // The fixture's store is empty but present: a missing item is not a missing store.
    EXPECT_TRUE(keychain.persistent());
}

TEST_F(KeychainTest, SetDuringALookupWinsOverTheLookupsOlderAnswer)
{
    store.items.insert({ kService, "datafast" }, "old");
    // From here requests wait, so the lookup and the write below are both open at once, lookup
    // first.
    store.deferred = true;
    std::optional<QString> heard;
    keychain.fetch("datafast", nullptr, [&](const std::optional<QString>& value) { heard = value; });
    // The write is asked for while the lookup is on its way back with the old key.
    keychain.set("new", "datafast");
    store.answerAll();
    // The waiter hears the value written after it asked. Taking the late "old" would overwrite
    // newer knowledge.
    EXPECT_EQ(heard, QString("new"));
    EXPECT_EQ(keychain.get("datafast"), QString("new"));
    EXPECT_EQ(store.items.value({ kService, "datafast" }), "new");
    EXPECT_EQ(store.finds, 1);
}

// A keyring that takes its time: the write reads back at once, and when the keyring fails it the
// key reads as before again.
TEST_F(KeychainTest, WriteOnItsWayReadsAsWrittenAndIsUndoneWhenItFails)
{
    struct Case {
        const char* name;
        QString value;
        Status status;
        // What get returns once the store has answered; before that it returns the written value
        // in each case.
        std::optional<QString> after;
        Keychain::SetResult result;
    };
    // Failed and Unavailable part ways here: a failed write goes back to "old", while without a
    // keyring the new value stays, in memory only.
    const Case cases[] = {
        { "saved", "new", Status::Ok, QString("new"), Keychain::SetResult::Saved },
        { "removed", "", Status::Ok, std::nullopt, Keychain::SetResult::Saved },
        { "save failed", "new", Status::Failed, QString("old"), Keychain::SetResult::Failed },
        { "removal failed", "", Status::Failed, QString("old"), Keychain::SetResult::Failed },
        { "no keyring", "new", Status::Unavailable, QString("new"), Keychain::SetResult::MemoryOnly },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecretStore slow;
        slow.items.insert({ kService, "datafast" }, "old");
        Keychain chain(slow);
        // Read before deferring, so that "old" is in memory and an undone write has something to
        // return to.
        ASSERT_EQ(chain.get("datafast"), QString("old"));
        slow.deferred = true;
        QSignalSpy changed(&chain, &Keychain::keyChanged);

        std::optional<Keychain::SetResult> heard;
        chain.set(c.value, "datafast", nullptr, [&](Keychain::SetResult r) { heard = r; });
        EXPECT_EQ(heard, std::nullopt);
        EXPECT_EQ(chain.get("datafast"), c.value.isEmpty() ? std::nullopt : std::optional(c.value));
        // Set after the write was asked for: the fake takes its outcome from the status at the
        // time it answers.
        slow.status = c.status;
        slow.answerAll();
        EXPECT_EQ(heard, c.result);
        EXPECT_EQ(chain.get("datafast"), c.after);
        // Only an undone write is announced.
        EXPECT_EQ(changed.size(), c.status == Status::Failed ? 1 : 0);
        EXPECT_EQ(slow.finds, 1);
    }
}

TEST_F(KeychainTest, FailedWriteFallsBackToTheLastWriteThatWorked)
{
    store.deferred = true;
    std::vector<Keychain::SetResult> heard;
    keychain.set("first", "stripe", nullptr, [&](Keychain::SetResult r) { heard.push_back(r); });
    keychain.set("second", "stripe", nullptr, [&](Keychain::SetResult r) { heard.push_back(r); });
    EXPECT_EQ(keychain.get("stripe"), QString("second"));
    // Answers the first write with Ok; the second is still open and fails next. The value to fall
    // back to is therefore "first", the last one the store accepted.
    store.answerNext();
    store.status = Status::Failed;
    store.answerNext();
    EXPECT_EQ(heard, (std::vector { Keychain::SetResult::Saved, Keychain::SetResult::Failed }));
    EXPECT_EQ(keychain.get("stripe"), QString("first"));

    // A key never read before reads as unknown again, and is asked for anew.
    store.status = Status::Ok;
    keychain.set("fresh", "datafast");
    store.status = Status::Failed;
    store.answerAll();
    store.status = Status::Ok;
    store.items.insert({ kService, "datafast" }, "kept");
    // This get finds nothing known and sends a lookup. It returns at once with no value, and only
    // the answer released below brings "kept".
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);
    store.answerAll();
    EXPECT_EQ(keychain.get("datafast"), QString("kept"));
    EXPECT_EQ(store.finds, 1);
}

TEST_F(KeychainTest, PersistentAnswersAtOnceAndSettlesWhenTheStoreAnswers)
{
    FakeSecretStore missing;
    missing.status = Status::Unavailable;
    missing.deferred = true;
    Keychain chain(missing);
    QSignalSpy changed(&chain, &Keychain::persistenceChanged);
    EXPECT_TRUE(chain.persistent());
    EXPECT_TRUE(chain.persistent());
    // Two calls, one open request: the second joins the question already on its way. Until it is
    // answered, persistence is assumed.
    ASSERT_EQ(missing.waiting.size(), 1u);
    missing.answerAll();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(chain.persistent());
    EXPECT_TRUE(missing.waiting.empty());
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
    // Two fetches and a get share a single lookup for the key.
    EXPECT_EQ(store.waiting.size(), 1u);

    store.answerAll();
    // Two entries, not three: get leaves no callback behind, so only the fetches are told.
    EXPECT_EQ(heard, (std::vector<std::optional<QString>> { QString("df-key"), QString("df-key") }));
    // The signal goes out once for the key, however many callers waited, and carries the key's
    // name.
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
    // Destroying the context before the answer withdraws its callback. The second waiter has no
    // context, so it stays and is heard.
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
