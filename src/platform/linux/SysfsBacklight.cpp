/*
 * Maps a brightness from 0 to 1 onto the raw steps of one backlight folder. Reading and setting
 * both choose the device afresh through builtinDevice(), so no choice is kept between calls. A new
 * level is sent over the system bus, and written to the file directly when the bus is not
 * connected or the call ends in an error.
 */
#include "platform/linux/SysfsBacklight.h"

#include "platform/Bus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace platform {
namespace {

// The lowest rank wins in builtinDevice(). An unreadable type ranks last but does not rule the
// device out.
int typeRank(const QByteArray& type)
{
    if (type == "firmware")
        return 0;
    if (type == "platform")
        return 1;
    return 2;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops the newline that ends a sysfs value, which readNumber() would refuse as
    // trailing text.
    return file.read(64).trimmed();
}

void writeDirectly(const QString& path, qint64 value)
{
    if (!QFileInfo(path).isWritable())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(value));
}

} // namespace

SysfsBacklight::SysfsBacklight(QString classDir, QDBusConnection systemBus)
    : m_classDir(std::move(classDir))
    , m_bus(std::move(systemBus))
{
}

std::optional<double> SysfsBacklight::get()
{
    const auto device = builtinDevice();
    if (!device)
        return std::nullopt;
    const auto level = readNumber(device->name, "brightness");
    if (!level)
        return std::nullopt;
    // A level of 300 with a maximum of 1200 gives 0.25; builtinDevice() lets no maximum of zero
    // through to this division.
    return std::clamp(double(*level) / double(device->max), 0.0, 1.0);
}

void SysfsBacklight::set(double brightness)
{
    const auto device = builtinDevice();
    if (!device || !std::isfinite(brightness))
        return;
    // Rounds to the nearest step: 0.5 of 255 is 127.5, which becomes 128.
    const qint64 level = std::llround(std::clamp(brightness, 0.0, 1.0) * double(device->max));
    const QString file = m_classDir + "/" + device->name + "/brightness";
    if (!m_bus.isConnected()) {
        writeDirectly(file, level);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1",
        "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session", "SetBrightness");
    // The argument is 32 bits wide, so a larger level is capped instead of wrapping round to a
    // small one.
    call << QString("backlight") << device->name << quint32(std::min<qint64>(level, UINT32_MAX));
    // Asynchronous, so a slow system bus never stalls a drag; logind answers in order.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000));
    // The file and level are captured by value because the answer arrives after set() has
    // returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [file, level](QDBusPendingCallWatcher* w) {
        if (w->isError())
            writeDirectly(file, level);
        w->deleteLater();
    });
}

std::optional<SysfsBacklight::Device> SysfsBacklight::builtinDevice() const
{
    std::optional<Device> best;
    int bestRank = 0;
    const QStringList names = QDir(m_classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const auto max = readNumber(name, "max_brightness");
        if (!max || *max <= 0)
            continue;
        const int rank = typeRank(readSmallFile(m_classDir + "/" + name + "/type"));
        // Names come sorted and only a strictly better rank replaces the choice, so equal devices
        // resolve to the first by name.
        if (!best || rank < bestRank) {
            best = Device { name, *max };
            bestRank = rank;
        }
    }
    return best;
}

std::optional<qint64> SysfsBacklight::readNumber(const QString& device, const QString& file) const
{
    const QByteArray text = readSmallFile(m_classDir + "/" + device + "/" + file);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    // The number must fill the whole text: "12x" is refused, as is "-1".
    if (text.isEmpty() || error != std::errc() || end != text.constData() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::shared_ptr<Backlight> Backlight::createDefault()
{
    return std::make_shared<SysfsBacklight>("/sys/class/backlight", platform::Bus::system());
}

} // namespace platform
