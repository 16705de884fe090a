/*
 * Checks reading and writing the backlight against a made-up sysfs tree under the test's home
 * directory. The tests write device directories below classDir, point a platform::SysfsBacklight
 * at it and compare the fraction it reads, the calls a fake logind records or the brightness file
 * left on disk. Tests that need a bus start a DBusSession, while QDBusConnection("none") names a
 * connection that was never opened and so stands for having no bus.
 */
#include "media/SystemBrightness.h"

#include "platform/Platform.h"
#include "platform/linux/SysfsBacklight.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakeLogind.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::FakeLogind;

namespace {

struct Device {
    QString name;
    QByteArray type;
    QByteArray max;
    QByteArray brightness;
};

class SystemBrightnessTest : public ::testing::Test {
protected:
    QString classDir = testing::orvinta::homeDir() + "/sys/class/backlight";

    // Values are plain bytes, not numbers, so that a case can hold text like "4x2". Each gets a
    // trailing newline, as sysfs attributes have.
    void add(const Device& d)
    {
        const QString dir = classDir + "/" + d.name;
        QDir().mkpath(dir);
        write(dir + "/type", d.type + "\n");
        write(dir + "/max_brightness", d.max + "\n");
        write(dir + "/brightness", d.brightness + "\n");
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Trimmed so that it compares with the bare number whether or not the writer added a newline.
    // A missing file gives an empty array, which matches none of the expected levels.
    QByteArray level(const QString& name) const
    {
        QFile f(classDir + "/" + name + "/brightness");
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
};

TEST_F(SystemBrightnessTest, ReadsTheBuiltInBacklightPreferringFirmwareThenPlatform)
{
    struct Case {
        const char* what;
        std::vector<Device> devices;
        std::optional<double> read;
    };
    // Expected values are brightness / max_brightness of the device that should win: 3 / 15 = 0.2
    // and 2 / 8 = 0.25, where the raw devices beside them would give 0.4 and 1.0. The winner sorts
    // first by name in one case and last in the other, so name order alone cannot pass both.
    const Case cases[] = {
        { "no backlight", {}, std::nullopt },
        { "a raw one alone", { { "intel_backlight", "raw", "1000", "400" } }, 0.4 },
        { "firmware over raw", { { "intel_backlight", "raw", "1000", "400" }, { "acpi_video0", "firmware", "15", "3" } }, 0.2 },
        { "platform over raw", { { "amdgpu_bl0", "raw", "255", "255" }, { "thinkpad_screen", "platform", "8", "2" } }, 0.25 },
        { "a zero maximum is no backlight", { { "broken", "raw", "0", "0" } }, std::nullopt },
        { "a garbled level", { { "odd", "raw", "100", "4x2" } }, std::nullopt },
        { "a level past the maximum reads as full", { { "hot", "raw", "100", "140" } }, 1.0 },
    };
    for (const Case& c : cases) {
        // Devices of the case before must go first, or an earlier firmware device would win over a
        // later raw one.
        QDir(classDir).removeRecursively();
        for (const Device& d : c.devices)
            add(d);
        platform::SysfsBacklight backlight(classDir, QDBusConnection("none"));
        const auto read = backlight.get();
        // Stops here when only one side has a value, so that *c.read below is read only when it
        // exists.
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.what;
        if (read) {
            EXPECT_NEAR(*read, *c.read, 1e-9) << c.what;
        }
    }
}

TEST_F(SystemBrightnessTest, WritesGoThroughLogindForTheChosenDevice)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    add({ "intel_backlight", "raw", "1000", "400" });
    // The firmware device is the one chosen, and its maximum of 20 sets the scale of the writes.
    add({ "acpi_video0", "firmware", "20", "10" });
    FakeLogind logind(classDir);
    ASSERT_TRUE(logind.registerOn(bus.connection("logind")));
    platform::Platform::install<platform::Backlight>(
        std::make_shared<platform::SysfsBacklight>(classDir, bus.connection("client")));

    // 0.25 * 20 gives 5. The next two are out of range and are held to 1 and 0, which give 20 and
    // 0.
    SystemBrightness::set(0.25);
    SystemBrightness::set(1.5);
    SystemBrightness::set(-1);
    // The calls cross the bus, so all three must have arrived before the list and its order are
    // compared.
    ASSERT_TRUE(testing::orvinta::waitUntil([&] { return logind.calls.size() == 3; }));
    EXPECT_EQ(logind.calls,
        std::vector<FakeLogind::Call>({ { "backlight", "acpi_video0", 5 }, { "backlight", "acpi_video0", 20 },
            { "backlight", "acpi_video0", 0 } }));
    EXPECT_EQ(level("intel_backlight"), "400");
    // The device started at 10 of 20, so 0.0 shows that the last write reached its brightness
    // file.
    EXPECT_EQ(SystemBrightness::get(), 0.0);
}

TEST_F(SystemBrightnessTest, WithoutLogindAWritableBacklightIsWrittenDirectly)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    add({ "intel_backlight", "raw", "1000", "400" });
    // The bus runs but no logind is registered on it, so the level has to reach the file by the
    // direct way: 0.61 * 1000 = 610. That may happen after set returns, hence the wait.
    platform::SysfsBacklight backlight(classDir, bus.connection("client"));
    backlight.set(0.61);
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return level("intel_backlight") == "610"; }));

    platform::SysfsBacklight offline(classDir, QDBusConnection("none"));
    // Without a connection there is no answer to wait for: the file already holds 0.05 * 1000 = 50
    // when set returns.
    offline.set(0.05);
    EXPECT_EQ(level("intel_backlight"), "50");
}

TEST_F(SystemBrightnessTest, WithoutABacklightNothingIsWritten)
{
    testing::orvinta::DBusSession bus;
    ASSERT_TRUE(bus.isRunning());
    // Logind is there and listening, so an empty call list comes from the missing device and not
    // from a missing service.
    FakeLogind logind(classDir);
    ASSERT_TRUE(logind.registerOn(bus.connection("logind")));
    platform::SysfsBacklight backlight(classDir, bus.connection("client"));
    backlight.set(0.5);
    // Give a stray call time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(logind.calls.empty());
    EXPECT_EQ(backlight.get(), std::nullopt);
}

} // namespace
