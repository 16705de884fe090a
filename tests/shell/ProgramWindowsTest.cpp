// Every window the program opens beside the panel is shown through OverlayWindows: a dialog of
// the panel with presentDialog (above the panel, which stays open under it), a window of the
// program with presentWindow (the panel gives way). A window shown any other way can come up
// under the open panel and take the keyboard there, where nobody sees it. This reads the sources
// so that the next window cannot be written the other way.
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Places that open windows of their own another way, and why they may.
const QStringList kAllowed {
    // The layer that shows them.
    "src/platform/OverlayWindows.cpp",
    "src/platform/linux/OverlayWindowsLinux.cpp",
    // The capture helper, a program of its own that draws the selection over the whole screen
    // while the panel is closed.
    "src/capture/helper/",
};

struct Source {
    QString path;
    QString text;
};

QList<Source> programSources()
{
    const QString root = testing::orvinta::sourceDir();
    QList<Source> sources;
    QDirIterator it(root + "/src", { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = file.fileName().mid(root.size() + 1);
        if (std::none_of(kAllowed.begin(), kAllowed.end(), [&](const QString& allowed) { return relative.startsWith(allowed); }))
            sources << Source { relative, QString::fromUtf8(file.readAll()) };
    }
    return sources;
}

TEST(ProgramWindowsTest, EveryWindowOfTheProgramIsShownThroughTheOverlay)
{
    const QList<Source> sources = programSources();
    ASSERT_GT(sources.size(), 100) << "the sources were not found under " << testing::orvinta::sourceDir().toStdString();

    // Ways of making a window of its own.
    const QRegularExpression makesWindow(
        R"(new\s+Q(Dialog|MessageBox|ColorDialog|FileDialog|InputDialog|FontDialog|ProgressDialog|Wizard)\b|Qt::(Window|Dialog|Tool)\b)");
    // Ways of showing one that pass the overlay by: a loop of its own, or the ready-made dialogs.
    const QRegularExpression bypasses(
        R"(\b(exec|open)\(\)|Q(MessageBox|ColorDialog|FileDialog|InputDialog|FontDialog)::(information|warning|critical|question|about|get\w+)\()");
    const QRegularExpression presents(R"(\bpresent(Dialog|Window)\()");
    for (const Source& source : sources) {
        SCOPED_TRACE(source.path.toStdString());
        if (source.text.contains(makesWindow)) {
            EXPECT_TRUE(source.text.contains(presents)) << "makes a window and never shows it through OverlayWindows";
        }
        for (auto matches = bypasses.globalMatch(source.text); matches.hasNext();) {
            const QRegularExpressionMatch bypass = matches.next();
            // QEventLoop::exec() waits on the bus or the network with a deadline and shows nothing;
            // the application's runs the program.
            const qsizetype line = source.text.lastIndexOf('\n', bypass.capturedStart()) + 1;
            const QString statement = source.text.mid(line, bypass.capturedEnd() - line);
            if (statement.contains(QRegularExpression(R"(\b(loop|app)\.exec\(\))")))
                continue;
            ADD_FAILURE() << "shows a window another way: " << statement.trimmed().toStdString();
        }
    }
}

} // namespace
