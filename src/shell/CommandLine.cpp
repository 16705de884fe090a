#include "shell/CommandLine.h"

#include "settings/AppVersion.h"

#include <algorithm>
#include <array>

namespace CommandLine {

namespace {

// Ours; a launch may give both flags, in any order.
const std::array<QLatin1String, 2> kFlags = { QLatin1String("--settings"), QLatin1String("--welcome") };
// Qt's options that take the next argument as their value (or "=value").
const std::array<QLatin1String, 16> kQtValueOptions = { QLatin1String("platform"),
    QLatin1String("platformpluginpath"), QLatin1String("platformtheme"), QLatin1String("plugin"),
    QLatin1String("qwindowgeometry"), QLatin1String("geometry"), QLatin1String("qwindowicon"),
    QLatin1String("icon"), QLatin1String("qwindowtitle"), QLatin1String("title"),
    QLatin1String("session"), QLatin1String("display"), QLatin1String("name"),
    QLatin1String("visual"), QLatin1String("style"), QLatin1String("stylesheet") };
// Qt's options without a value.
const std::array<QLatin1String, 6> kQtFlags = { QLatin1String("reverse"), QLatin1String("widgetcount"),
    QLatin1String("nograb"), QLatin1String("dograb"), QLatin1String("sync"),
    QLatin1String("qmljsdebugger") };

template <size_t N> bool among(const std::array<QLatin1String, N>& names, QStringView name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

Request parse(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return { Action::Help, {} };
        if (argument == QLatin1String("--version"))
            return { Action::Version, {} };
        if (among(kFlags, argument))
            continue;
        if (!argument.startsWith(u'-') || argument.size() == 1)
            return { Action::Error, QStringLiteral("unexpected argument '%1'").arg(argument) };
        // Qt takes its options with one dash or two, and a value after "=" or as the next argument.
        QStringView name = QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) {
            if (among(kQtValueOptions, name.left(equals)) || among(kQtFlags, name.left(equals)))
                continue;
        } else if (among(kQtFlags, name)) {
            continue;
        } else if (among(kQtValueOptions, name)) {
            if (i + 1 == arguments.size())
                return { Action::Error, QStringLiteral("option '%1' needs a value").arg(argument) };
            ++i;
            continue;
        }
        return { Action::Error, QStringLiteral("unknown option '%1'").arg(argument) };
    }
    return {};
}

QString helpText()
{
    return QStringLiteral(
        "Usage: orvinta [options]\n"
        "\n"
        "A panel that opens from the top centre of the screen: hover there, or press the\n"
        "shortcut (Ctrl+Alt+Space unless changed in the settings).\n"
        "\n"
        "Options:\n"
        "  --settings   open the panel on its settings page\n"
        "  --welcome    show the welcome window\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the version and exit\n"
        "\n"
        "When Orvinta is already running, a new launch passes its options to it and ends;\n"
        "without options it opens the running copy's panel.\n");
}

QString versionText()
{
    return QStringLiteral("Orvinta ") + AppVersion::versionText(AppVersion::shortVersion(), AppVersion::buildNumber())
        + u'\n';
}

} // namespace CommandLine
