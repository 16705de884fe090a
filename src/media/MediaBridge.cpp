/*
 * Runs the helper program once per request and turns its text output into a now-playing record or
 * a cover image. Every request goes through run(), which gives the whole output or nothing. info()
 * then maps key=value pairs onto the record, while artwork() takes a file path from the output and
 * loads that file itself; the playback commands drop the outcome. The helper path override is the
 * only state kept between calls, and a mutex guards it.
 */
#include "media/MediaBridge.h"

#include "app/DecimalText.h"
#include "platform/ChildProcess.h"
#include "platform/ImageFile.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>
#include <mutex>

namespace MediaBridge {

namespace {

// The helper waits at most about 6 s for a silent player and a little longer for a download.
constexpr int kRunTimeoutMs = 12000;
constexpr qint64 kArtworkCap = 16 * 1024 * 1024;

// Held only while the path is copied or assigned, not while the helper runs, so a long request
// does not block setHelperPath().
std::mutex g_pathMutex;
QString g_pathOverride;

// Non-empty lines split at their first "="; lines without one are skipped, later keys win.
QMap<QString, QString> fields(const QString& output)
{
    QMap<QString, QString> result;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // "title=A=B" keeps "A=B" as its value, and "album=" stores an empty value rather than
        // being skipped.
        result.insert(line.left(eq), line.mid(eq + 1));
    }
    return result;
}

} // namespace

QString helperPath()
{
    {
        std::lock_guard lock(g_pathMutex);
        if (!g_pathOverride.isEmpty())
            return g_pathOverride;
    }
    return QCoreApplication::applicationDirPath() + "/orvinta-mediabridge";
}

void setHelperPath(const QString& path)
{
    std::lock_guard lock(g_pathMutex);
    g_pathOverride = path;
}

std::optional<QString> run(const QString& command, const QMap<QString, QString>& env)
{
    platform::ChildProcess::Request request;
    request.program = helperPath();
    request.arguments = { command };
    request.environment = env;
    request.timeoutMs = kRunTimeoutMs;
    const std::optional<QByteArray> bytes = platform::Platform::get<platform::ChildProcess>().run(request);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end of the output an error, instead of
    // being held back for input that will not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

NowPlayingInfo info()
{
    NowPlayingInfo info;
    const std::optional<QString> output = run("ov_info");
    if (!output)
        return info;
    // Set for any decoded output, even an empty one; keys the helper left out keep the record's
    // defaults.
    info.available = true;
    const QMap<QString, QString> values = fields(*output);
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& key = it.key();
        const QString& value = it.value();
        if (key == "title")
            info.title = value;
        else if (key == "artist")
            info.artist = value;
        else if (key == "album")
            info.album = value;
        else if (key == "bundle")
            info.bundle = value;
        else if (key == "duration")
            info.duration = DecimalText::readOrZero(value);
        else if (key == "elapsed")
            info.elapsed = DecimalText::readOrZero(value);
        else if (key == "rate")
            info.rate = DecimalText::readOrZero(value);
        else if (key == "playing")
            info.playing = value == "1";
        else if (key == "silent")
            info.silentPlayers = value.split(u' ', Qt::SkipEmptyParts);
        else if (key == "timestamp") {
            // Seconds since the epoch, with fractions kept to the millisecond: 1700000000.25
            // becomes 1700000000250. Zero and negative values end as distantPast(), and the upper
            // bound also keeps the product far inside qint64.
            const double seconds = DecimalText::readOrZero(value);
            // Beyond the year 9999 is no real moment either.
            info.stamp = seconds > 0 && seconds < 253402300800.0
                ? QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc())
                : platform::distantPast();
        }
    }
    return info;
}

QImage artwork()
{
    const std::optional<QString> output = run("ov_art");
    if (!output)
        return {};
    QString path;
    bool found = false;
    // Here the first "art=" line wins, whereas fields() lets the last one win.
    for (const QString& line : output->split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("art=")) {
            path = line.mid(4);
            found = true;
            break;
        }
    }
    if (!found || path.isEmpty())
        return {};
    // A file that could not be read gives the same null image as a track without a cover.
    const auto file = platform::RegularFile::readBounded(path, kArtworkCap);
    return file.isRead() ? platform::ImageFile::decode(file.bytes) : QImage();
}

void toggle()
{
    run("ov_toggle");
}

void next()
{
    run("ov_next");
}

void previous()
{
    run("ov_prev");
}

void seek(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return;
    // The target travels in the environment, in the shortest form that reads back as the same
    // double and with a "." in every locale: 62.5 is sent as "62.5".
    run("ov_seek", { { "OV_SEEK", QString::number(seconds, 'g', QLocale::FloatingPointShortest) } });
}

} // namespace MediaBridge
