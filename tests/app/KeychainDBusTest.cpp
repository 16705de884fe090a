#include "app/Keychain.h"
#include "platform/SecretStore.h"
#include "support/DBusSession.h"
#include "support/GnomeKeyring.h"
#include "support/SilentDBusService.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using testing::orvinta::DBusSession;
using testing::orvinta::waitUntil;

namespace {

// Ticks on the main thread for as long as the test runs: it only keeps counting while nothing
// holds the main thread.
struct MainThreadTicker {
    MainThreadTicker()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(10);
    }
    QTimer timer;
    int ticks = 0;
};

// A keyring on a private bus that takes every call and never answers.
struct SilentKeyring {
    bool ready() const { return bus.isRunning() && silent.isRegistered(); }

    DBusSession bus;
    testing::orvinta::SilentDBusService silent { bus.connection("silent-secrets"), "org.freedesktop.secrets" };
    std::shared_ptr<platform::SecretStore> store = platform::SecretStore::createDefault();
    Keychain keychain { *store };
    MainThreadTicker ticker;
    QObject context;
};

// A real keyring (gnome-keyring) on a private bus.
struct RealKeyring {
    bool ready() const { return bus.isRunning() && keyring.isRunning(); }

    DBusSession bus;
    testing::orvinta::GnomeKeyring keyring { bus };
    std::shared_ptr<platform::SecretStore> store = platform::SecretStore::createDefault();
};

} // namespace

TEST(KeychainDBusTest, KeyringThatNeverAnswersLeavesTheMainThreadFreeAndEndsInNoValue)
{
    SilentKeyring silent;
    ASSERT_TRUE(silent.ready());
    Keychain& keychain = silent.keychain;
    const MainThreadTicker& ticker = silent.ticker;
    QObject& context = silent.context;
    std::optional<std::optional<QString>> answer;
    int ticksBeforeAnswer = 0;

    keychain.fetch("datafast", &context, [&](const std::optional<QString>& value) {
        answer = value;
        ticksBeforeAnswer = ticker.ticks;
    });
    // Control is back before the keyring said anything, and the key reads as absent meanwhile.
    EXPECT_FALSE(answer);
    EXPECT_EQ(keychain.get("datafast"), std::nullopt);

    // The call times out and the caller hears "no value"; the main thread ran all the while.
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 120000));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_GT(silent.silent.calls(), 0);
    EXPECT_GT(ticksBeforeAnswer, 0);
}

TEST(KeychainDBusTest, RealKeyringsAnswerArrivesOnTheMainThread)
{
    RealKeyring real;
    ASSERT_TRUE(real.ready());
    const auto& store = real.store;
    ASSERT_EQ(store->store("com.orvinta.keys", "datafast", "df-key"), platform::SecretStore::Status::Ok);
    Keychain keychain(*store);
    QSignalSpy changed(&keychain, &Keychain::keyChanged);
    QObject context;
    std::optional<std::optional<QString>> answer;
    bool onMainThread = false;

    keychain.fetch("datafast", &context, [&](const std::optional<QString>& value) {
        answer = value;
        onMainThread = QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 60000));
    EXPECT_EQ(*answer, QString("df-key"));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
}

TEST(KeychainDBusTest, WritesToAKeyringThatNeverAnswersLeaveTheMainThreadFreeAndEndInFailure)
{
    SilentKeyring silent;
    ASSERT_TRUE(silent.ready());
    Keychain& keychain = silent.keychain;
    const MainThreadTicker& ticker = silent.ticker;
    QObject& context = silent.context;
    QSignalSpy changed(&keychain, &Keychain::keyChanged);
    std::optional<Keychain::SetResult> saved;
    std::optional<Keychain::SetResult> removed;
    int ticksBeforeSaved = 0;

    keychain.set("df-key", "datafast", &context, [&](Keychain::SetResult result) {
        saved = result;
        ticksBeforeSaved = ticker.ticks;
    });
    keychain.set("", "stripe", &context, [&](Keychain::SetResult result) { removed = result; });
    // Control is back before the keyring said anything; the key reads as written meanwhile.
    EXPECT_FALSE(saved);
    EXPECT_FALSE(removed);
    EXPECT_EQ(keychain.get("datafast"), QString("df-key"));
    EXPECT_TRUE(keychain.persistent());

    // Both calls time out and their callers hear it; the main thread ran all the while.
    ASSERT_TRUE(waitUntil([&] { return saved && removed; }, 120000));
    EXPECT_EQ(*saved, Keychain::SetResult::Failed);
    EXPECT_EQ(*removed, Keychain::SetResult::Failed);
    EXPECT_GT(ticksBeforeSaved, 0);
    EXPECT_GT(silent.silent.calls(), 0);
    // The write that failed is undone.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(keychain.persistent());
}

TEST(KeychainDBusTest, RealKeyringReadsBackWhatWasWrittenEvenWhenAskedAtOnce)
{
    RealKeyring real;
    ASSERT_TRUE(real.ready());
    const auto& store = real.store;
    ASSERT_EQ(store->store("com.orvinta.keys", "datafast", "old"), platform::SecretStore::Status::Ok);
    Keychain writer(*store);
    QObject context;

    // Another reader asks the keyring right after the write was asked for, and hears the new key.
    Keychain reader(*store);
    std::optional<Keychain::SetResult> saved;
    std::optional<std::optional<QString>> read;
    writer.set("df-new", "datafast", &context, [&](Keychain::SetResult result) { saved = result; });
    reader.fetch("datafast", &context, [&](const std::optional<QString>& value) { read = value; });
    ASSERT_TRUE(waitUntil([&] { return saved && read; }, 60000));
    EXPECT_EQ(*saved, Keychain::SetResult::Saved);
    EXPECT_EQ(*read, QString("df-new"));
    EXPECT_EQ(store->find("com.orvinta.keys", "datafast").data, "df-new");

    // So does a removal.
    Keychain later(*store);
    std::optional<Keychain::SetResult> removed;
    read.reset();
    writer.set("", "datafast", &context, [&](Keychain::SetResult result) { removed = result; });
    later.fetch("datafast", &context, [&](const std::optional<QString>& value) { read = value; });
    ASSERT_TRUE(waitUntil([&] { return removed && read; }, 60000));
    EXPECT_EQ(*removed, Keychain::SetResult::Saved);
    EXPECT_EQ(*read, std::nullopt);
    EXPECT_EQ(store->find("com.orvinta.keys", "datafast").status, platform::SecretStore::Status::NotFound);
}
