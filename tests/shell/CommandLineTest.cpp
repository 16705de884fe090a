#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using CommandLine::Action;

TEST(CommandLineTest, KnowsItsOwnOptionsAndLetsQtsThrough)
{
    const struct {
        QStringList args;
        Action action;
        QString error;
    } cases[] = {
        { {}, Action::Run, {} },
        { { "--settings" }, Action::Run, {} },
        { { "--welcome", "--settings" }, Action::Run, {} },
        { { "--help" }, Action::Help, {} },
        { { "-h" }, Action::Help, {} },
        { { "--settings", "--help" }, Action::Help, {} },
        { { "--version" }, Action::Version, {} },
        // Qt's own options, with one dash or two and a value after "=" or as the next argument.
        { { "-display", ":3", "--settings" }, Action::Run, {} },
        { { "--platform", "xcb" }, Action::Run, {} },
        { { "-style=fusion", "-reverse" }, Action::Run, {} },
        { { "-qmljsdebugger=port:1234" }, Action::Run, {} },
        // The value of a Qt option is not read as an option of ours.
        { { "-title", "--help" }, Action::Run, {} },
        // Help is asked for after the mistake: the mistake is reported.
        { { "--bogus", "--help" }, Action::Error, "unknown option '--bogus'" },
        { { "--Settings" }, Action::Error, "unknown option '--Settings'" },
        { { "--settings=1" }, Action::Error, "unknown option '--settings=1'" },
        { { "-settings" }, Action::Error, "unknown option '-settings'" },
        { { "--version=2" }, Action::Error, "unknown option '--version=2'" },
        { { "-" }, Action::Error, "unexpected argument '-'" },
        { { "notes.txt" }, Action::Error, "unexpected argument 'notes.txt'" },
        { { "-display" }, Action::Error, "option '-display' needs a value" },
    };
    for (const auto& c : cases) {
        const CommandLine::Request request = CommandLine::parse(c.args);
        EXPECT_EQ(request.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(request.error, c.error) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLineTest, HelpNamesEveryOption)
{
    const QString help = CommandLine::helpText();
    for (const char* option : { "--settings", "--welcome", "--help", "--version" })
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(CommandLine::versionText().startsWith("Orvinta "));
}

} // namespace
