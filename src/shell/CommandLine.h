#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of a launch. Qt's own options (-display, -platform, -style …) are
// let through for the application object to take.
namespace CommandLine {

enum class Action {
    // Start, or hand the flags to the copy already running.
    Run,
    // Print the help or the version and end.
    Help,
    Version,
    // An option the program does not know: say so and end with exit code 2.
    Error,
};

struct Request {
    Action action = Action::Run;
    // For Error: what was wrong, as one line.
    QString error;

    bool operator==(const Request&) const = default;
};

// The arguments after the program's name.
Request parse(const QStringList& arguments);

QString helpText();
// "Orvinta " and the version, as the about page writes it.
QString versionText();

inline constexpr int kUsageExitCode = 2;

} // namespace CommandLine
