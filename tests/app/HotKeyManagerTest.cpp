#include "app/HotKeyManager.h"
#include "platform/Defaults.h"
#include "platform/NotificationHub.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeGlobalHotKey.h"

#include <QJsonValue>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using testing::orvinta::FakeGlobalHotKey;

class HotKeyManagerTest : public ::testing::Test {
protected:
    HotKeyManagerTest()
        : defaults(testing::orvinta::homeDir() + "/hotkey-settings.json")
        , manager(defaults, hotKey)
    {
        platform::NotificationHub::shared().observe(HotKeyManager::changed, &context, [this] { ++changedPosts; });
    }

    void store(const QString& key, const QJsonValue& v)
    {
        if (v.isBool())
            defaults.setBool(key, v.toBool());
        else if (v.isString())
            defaults.setString(key, v.toString());
        else if (v.isDouble() && v.toDouble() == static_cast<double>(v.toInteger()))
            defaults.setInt(key, v.toInteger());
        else if (v.isDouble())
            defaults.setDouble(key, v.toDouble());
        else if (v.isArray())
            defaults.setList(key, v.toArray());
    }

    platform::Defaults defaults;
    FakeGlobalHotKey hotKey;
    HotKeyManager manager;
    QObject context;
    int changedPosts = 0;
};

TEST_F(HotKeyManagerTest, ReadsStoredShortcutOrTheWholeDefault)
{
    const Shortcut stored { 38, 0x300, QString::fromUtf8("Shift+Super+A") };
    const Shortcut def = Shortcut::defaultShortcut();
    const QJsonValue none;
    const struct {
        const char* name;
        QJsonValue enabled, code, mods, label;
        std::optional<Shortcut> expected;
    } cases[] = {
        { "nothing stored", none, none, none, none, def },
        { "all stored", none, 38, 0x300, stored.label, stored },
        { "enabled true", true, 38, 0x300, stored.label, stored },
        { "turned off", false, 38, 0x300, stored.label, std::nullopt },
        { "turned off, nothing else", false, none, none, none, std::nullopt },
        { "enabled as text goes on", "false", 38, 0x300, stored.label, stored },
        { "enabled as number goes on", 0, 38, 0x300, stored.label, stored },
        { "label missing", none, 38, 0x300, none, def },
        { "code missing", none, none, 0x300, stored.label, def },
        { "mods missing", none, 38, none, stored.label, def },
        { "code as text", none, "38", 0x300, stored.label, def },
        { "mods as Bool", none, 38, true, stored.label, def },
        { "label as number", none, 38, 0x300, 7, def },
        { "code fractional", none, 38.5, 0x300, stored.label, def },
        { "code negative", none, -1, 0x300, stored.label, def },
        { "mods beyond 32 bits", none, 38, 4294967296.0, stored.label, def },
        { "largest 32-bit mask", none, 38, 4294967295.0, stored.label,
            Shortcut { 38, 4294967295u, stored.label } },
    };
    for (const auto& c : cases) {
        for (const char* key : { "hotkey_enabled", "hotkey_code", "hotkey_mods", "hotkey_label" })
            defaults.remove(key);
        if (!c.enabled.isUndefined() && !c.enabled.isNull())
            store("hotkey_enabled", c.enabled);
        if (!c.code.isNull())
            store("hotkey_code", c.code);
        if (!c.mods.isNull())
            store("hotkey_mods", c.mods);
        if (!c.label.isNull())
            store("hotkey_label", c.label);
        EXPECT_EQ(manager.shortcut(), c.expected) << c.name;
    }
}

// A label an earlier version stored in symbols reads in the desktop's wording; what is stored
// stays as it was, and the key itself keeps working.
TEST_F(HotKeyManagerTest, ALabelStoredInSymbolsReadsInWords)
{
    defaults.setBool("hotkey_enabled", true);
    defaults.setInt("hotkey_code", 45);
    defaults.setInt("hotkey_mods", 0x1200);
    defaults.setString("hotkey_label", QString::fromUtf8("⌃⇧K"));
    EXPECT_EQ(manager.shortcut(), (Shortcut { 45, 0x1200, QStringLiteral("Ctrl+Shift+K") }));
    EXPECT_EQ(defaults.stringValue("hotkey_label"), QString::fromUtf8("⌃⇧K"));
    manager.registerHotKey();
    ASSERT_EQ(hotKey.active.size(), 1);
    EXPECT_EQ(hotKey.active.first(), std::make_pair(45u, 0x1200u));
}

TEST_F(HotKeyManagerTest, SettingAShortcutStoresAllFourKeysRegistersAndPosts)
{
    const Shortcut s { 38, 0x1100, QString::fromUtf8("Ctrl+Super+A") };
    manager.setShortcut(s);
    EXPECT_EQ(defaults.boolValue("hotkey_enabled"), true);
    EXPECT_EQ(defaults.intValue("hotkey_code"), 38);
    EXPECT_EQ(defaults.intValue("hotkey_mods"), 0x1100);
    EXPECT_EQ(defaults.stringValue("hotkey_label"), s.label);
    ASSERT_EQ(hotKey.active.size(), 1);
    EXPECT_EQ(hotKey.active.first(), std::make_pair(38u, 0x1100u));
    EXPECT_EQ(changedPosts, 1);
}

TEST_F(HotKeyManagerTest, TurningOffKeepsTheLastShortcutStoredButInactive)
{
    manager.setShortcut(Shortcut { 38, 0x1100, "A" });
    manager.turnOff();
    EXPECT_EQ(manager.shortcut(), std::nullopt);
    EXPECT_TRUE(hotKey.active.isEmpty());
    EXPECT_EQ(defaults.intValue("hotkey_code"), 38);
    EXPECT_EQ(defaults.stringValue("hotkey_label"), "A");
    EXPECT_EQ(changedPosts, 2);

    // A new shortcut after "Off" turns it on again.
    manager.setShortcut(Shortcut { 52, 0x800, "Z" });
    EXPECT_EQ(defaults.boolValue("hotkey_enabled"), true);
    ASSERT_EQ(hotKey.active.size(), 1);
    EXPECT_EQ(hotKey.active.first(), std::make_pair(52u, 0x800u));
}

TEST_F(HotKeyManagerTest, RegisteringAgainDropsThePreviousKeyFirst)
{
    EXPECT_TRUE(manager.registerHotKey());
    EXPECT_TRUE(manager.registerHotKey());
    EXPECT_EQ(hotKey.attempts.size(), 2);
    EXPECT_EQ(hotKey.active.size(), 1);
    EXPECT_EQ(hotKey.active.first(), std::make_pair(65u, 0x1800u));
}

TEST_F(HotKeyManagerTest, ACombinationHeldElsewhereIsReportedNotShownAsActive)
{
    hotKey.taken = { { 65u, 0x1800u } };
    QSignalSpy failed(&manager, &HotKeyManager::registrationFailedChanged);
    EXPECT_FALSE(manager.registerHotKey());
    EXPECT_TRUE(manager.registrationFailed());
    EXPECT_TRUE(hotKey.active.isEmpty());
    // The label still stays what the user chose.
    EXPECT_EQ(manager.shortcut(), Shortcut::defaultShortcut());

    manager.setShortcut(Shortcut { 38, 0x1100, "A" });
    EXPECT_FALSE(manager.registrationFailed());
    EXPECT_EQ(failed.count(), 2);

    // Nothing to register is no failure.
    hotKey.taken.append({ 38u, 0x1100u });
    manager.turnOff();
    EXPECT_FALSE(manager.registrationFailed());
}

TEST_F(HotKeyManagerTest, APressIsAnnouncedOnALaterTurnOfTheMainLoop)
{
    int presses = 0;
    QObject::connect(&manager, &HotKeyManager::pressed, [&] { ++presses; });
    ASSERT_TRUE(manager.registerHotKey());
    manager.registerHotKey();
    hotKey.press();
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return presses == 1; }));
    QCoreApplication::processEvents();
    // Once per press however often the key is registered.
    EXPECT_EQ(presses, 1);
}

} // namespace
