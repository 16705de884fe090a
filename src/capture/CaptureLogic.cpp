/*
 * Builds argument lists and file names and formats the clock from the inputs alone; whether a name
 * is taken is asked through a callback.
 */
#include "capture/CaptureLogic.h"

#include "platform/DateFormat.h"

namespace CaptureLogic {

QStringList arguments(CaptureMode mode, const std::optional<QString>& savingTo)
{
    QStringList args = CaptureModes::toolArguments(mode);
    if (savingTo)
        args << *savingTo;
    else
        args.prepend(QStringLiteral("-c"));
    return args;
}

QStringList recordingArguments(const QString& path)
{
    return { QStringLiteral("-v"), QStringLiteral("-x"), path };
}

QString fileName(const QString& prefix, const QString& ext, const QDateTime& date, const QTimeZone& zone)
{
    return prefix + ' '
        + platform::DateFormat::format(date, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"), QStringLiteral("en_US_POSIX"), zone)
        + '.' + ext;
}

QString freeName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    if (!taken(name))
        return name;
    // The last dot counts, as the time in a capture's name has dots too: "a 10.20.30.png" becomes
    // "a 10.20.30 (2).png". A name whose only dot comes first has no extension.
    const qsizetype dot = name.lastIndexOf('.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + ext;
        if (!taken(candidate))
            return candidate;
    }
}

QString clockText(int seconds)
{
    // Negative input shows as 0:00; 3700 seconds give 61:40.
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isMovie(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".mov"));
}

} // namespace CaptureLogic
