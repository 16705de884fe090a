#include "platform/DesktopEntries.h"
#include "platform/linux/DesktopFile.h"
#include "platform/linux/WorkspaceLinux.h"
#include "support/Deadline.h"
#include "support/MessageCatcher.h"
#include "support/PixelBomb.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>

using platform::DesktopFile;
using platform::Workspace;
using platform::WorkspaceLinux;
using testing::orvinta::waitUntil;

TEST(DesktopFileTest, ExecIsUnquotedAndFieldCodesDropped)
{
    struct Case {
        QString exec;
        std::optional<QStringList> args;
    } cases[] = {
        { "prog %U", QStringList { "prog" } },
        { "\"/opt/My App/bin/app\" --file=%f x", QStringList { "/opt/My App/bin/app", "--file=", "x" } },
        { R"(app "a \"b\" \$c \\ d \`e\`")", QStringList { "app", R"(a "b" $c \ d `e`)" } },
        { "app 100%% %i %c %k", QStringList { "app", "100%" } },
        { "app  \"\"  last", QStringList { "app", "", "last" } },
        { "app \"unterminated", std::nullopt },
        { "", std::nullopt },
        { "%F", std::nullopt },
    };
    for (const auto& k : cases)
        EXPECT_EQ(DesktopFile::commandLine(k.exec), k.args) << k.exec.toStdString();
}

TEST(DesktopFileTest, ReadsTheEntryGroupWithLocalizedNamesAndEscapes)
{
    const QByteArray text = "# comment\n[Desktop Action new]\nName=Not this\n"
                            "[Desktop Entry]\nType=Application\nName=Web\nName[de]=Netz\nName[de_CH]=Netz CH\n"
                            "Exec=web\\s--x %u\nIcon=web\nCategories=Network;WebBrowser;\nMimeType=x-scheme-handler/https;\n"
                            "NoDisplay=true\nStartupWMClass=Web\n";
    const auto de = DesktopFile::parse(text, "web.desktop", "de_DE.UTF-8");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->name, "Netz");
    EXPECT_EQ(DesktopFile::parse(text, "web.desktop", "de_CH.UTF-8@euro")->name, "Netz CH");
    EXPECT_EQ(DesktopFile::parse(text, "web.desktop", "fr_FR")->name, "Web");
    EXPECT_EQ(de->exec, "web --x %u");
    EXPECT_EQ(de->categories, QStringList({ "Network", "WebBrowser" }));
    EXPECT_EQ(de->mimeTypes, QStringList({ "x-scheme-handler/https" }));
    EXPECT_TRUE(de->noDisplay);
    EXPECT_EQ(de->startupWMClass, "Web");
    EXPECT_FALSE(DesktopFile::parse("[Desktop Entry]\nType=Link\nURL=x\n", "l.desktop", ""));
    EXPECT_FALSE(DesktopFile::parse("[Desktop Entry]\nType=Application\nName=X\nTryExec=/nonexistent/x\n", "x.desktop", "")->installed());
    EXPECT_FALSE(DesktopFile::parse("[Desktop Entry]\nType=Application\nName=X\nHidden=true\n", "x.desktop", "")->installed());
    EXPECT_TRUE(DesktopFile::parse("[Desktop Entry]\nType=Application\nName=X\nTryExec=sh\n", "x.desktop", "")->installed());
}

namespace {

// XDG folders of a made-up desktop, with applications whose Exec runs a recorder script.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "LANG" })
            saved.append({ name, qgetenv(name) });
        qputenv("XDG_DATA_HOME", dir.filePath("home-data").toUtf8());
        qputenv("XDG_DATA_DIRS", (dir.filePath("system-data") + ":" + dir.filePath("other-data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("home-config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir.filePath("system-config").toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
        qputenv("LANG", "C");

        recorder = dir.filePath("recorder.sh");
        write(recorder, "#!/bin/sh\nout=\"$1\"\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        app("system-data", "webby.desktop", "Webby", "web", "MimeType=x-scheme-handler/https;\n");
        // The user's own copy of an entry wins over the system's.
        app("home-data", "webby.desktop", "Webby", "web-user", "MimeType=x-scheme-handler/https;\n");
        app("system-data", "otherweb.desktop", "Other", "other", "MimeType=x-scheme-handler/https;\n");
        app("system-data", "files.desktop", "Files", "files", "MimeType=inode/directory;\n");
        app("other-data", "files2.desktop", "Files 2", "files2", "MimeType=inode/directory;\n");
        app("system-data", "aterm.desktop", "A Term", "aterm", "Categories=System;TerminalEmulator;\nHidden=true\n");
        app("system-data", "term.desktop", "Term", "term", "Categories=System;TerminalEmulator;\n");
        app("system-data", "gone.desktop", "Gone", "gone", "MimeType=text/plain;\nTryExec=/nonexistent/gone\n");
        app("system-data", "kde/editor.desktop", "Editor", "editor", "MimeType=text/plain;\n");
        app("system-data", "systemsettings.desktop", "System Settings", "settings", "NoDisplay=true\n");

        write(dir.filePath("home-config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/https=missing.desktop;webby.desktop;\ntext/plain=gone.desktop;kde-editor.desktop\n"
            "inode/directory=files.desktop\n");
        // The desktop's own list comes first.
        write(dir.filePath("home-config/test-mimeapps.list"), "[Default Applications]\ninode/directory=files2.desktop\n");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    void app(const QString& data, const QString& file, const QString& name, const QString& tag, const QByteArray& extra)
    {
        const QString out = dir.filePath("launched-" + tag);
        write(dir.filePath(data + "/applications/" + file),
            "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=\"" + recorder.toUtf8() + "\" " + out.toUtf8()
                + " \"with space\" %U\n" + extra);
    }

    QStringList launchedWith(const QString& tag)
    {
        QFile f(dir.filePath("launched-" + tag));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString recorder;
    QList<QPair<const char*, QByteArray>> saved;
};

} // namespace

TEST_F(WorkspaceTest, RolesFollowTheDefaultsAndTheInstalledEntries)
{
    WorkspaceLinux workspace;
    EXPECT_EQ(workspace.application(Workspace::Role::webBrowser), QString("webby.desktop"));
    EXPECT_EQ(workspace.application(Workspace::Role::fileManager), QString("files2.desktop"));
    EXPECT_EQ(workspace.application(Workspace::Role::textEditor), QString("kde-editor.desktop"));
    EXPECT_EQ(workspace.application(Workspace::Role::terminal), QString("term.desktop"));
    EXPECT_EQ(workspace.application(Workspace::Role::systemSettings), QString("systemsettings.desktop"));
    // Without a default list, an installed entry that names the type serves; a hidden or
    // missing one never does.
    QFile::remove(dir.filePath("home-config/mimeapps.list"));
    QFile::remove(dir.filePath("home-config/test-mimeapps.list"));
    EXPECT_EQ(workspace.defaultFor("text/plain"), QString("kde-editor.desktop"));
    EXPECT_EQ(workspace.defaultFor("inode/directory"), QString("files.desktop"));
    EXPECT_FALSE(workspace.defaultFor("application/x-nothing"));
}

// An entry that never ends (a link to a pipe no one writes to, as one to a device would be) or is
// far larger than any entry is skipped, by the launchers' reader and by the one that names
// windows' applications alike; the rest are read as ever. A reader that waited on the pipe would
// never end, so the reads run under a deadline of their own.
TEST_F(WorkspaceTest, EntriesThatAreNoRegularFileOrTooLargeAreSkipped)
{
    const QString folder = dir.filePath("home-data/applications");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("pipe"), folder + "/endless.desktop"));
    const QByteArray padding = "# " + QByteArray(platform::DesktopFile::maxBytes, 'x') + "\n";
    write(folder + "/huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\nExec=huge\n" + padding);
    write(folder + "/small.desktop", "[Desktop Entry]\nType=Application\nName=Small\nExec=small\n");

    const auto launchers = testing::orvinta::endsWithin(20000, [] {
        QStringList ids;
        for (const DesktopFile& e : WorkspaceLinux().entries())
            ids << e.id;
        return ids;
    });
    ASSERT_TRUE(launchers) << "the launchers' reader waits on the pipe";
    EXPECT_THAT(*launchers, testing::Contains("small.desktop"));
    EXPECT_THAT(*launchers, testing::Contains("webby.desktop"));
    EXPECT_THAT(*launchers, testing::Not(testing::Contains("huge.desktop")));
    EXPECT_THAT(*launchers, testing::Not(testing::Contains("endless.desktop")));

    const auto windows = testing::orvinta::endsWithin(20000, [folder] {
        const platform::DesktopEntries entries({ folder });
        return QList<bool> { bool(entries.byId("small")), bool(entries.byId("huge")), bool(entries.byId("endless")) };
    });
    ASSERT_TRUE(windows) << "the windows' reader waits on the pipe";
    EXPECT_EQ(*windows, (QList<bool> { true, false, false }));
}

TEST_F(WorkspaceTest, LaunchRunsTheEntrysCommandWithoutAShell)
{
    WorkspaceLinux workspace;
    ASSERT_TRUE(workspace.launch("webby.desktop"));
    ASSERT_TRUE(waitUntil([&] { return !launchedWith("web-user").isEmpty(); }));
    EXPECT_EQ(launchedWith("web-user"), QStringList({ "with space" }));
    EXPECT_TRUE(launchedWith("web").isEmpty());
    EXPECT_FALSE(workspace.launch("missing.desktop"));
    EXPECT_FALSE(workspace.launch("aterm.desktop"));
}

TEST_F(WorkspaceTest, ATerminalProgramRunsInTheTerminal)
{
    app("system-data", "vim.desktop", "Vim", "vim", "MimeType=text/plain;\nTerminal=true\n");
    const QStringList program { "with space", "-e", recorder, dir.filePath("launched-vim"), "with space" };
    {
        WorkspaceLinux workspace;
        ASSERT_TRUE(workspace.launch("vim.desktop"));
        ASSERT_TRUE(waitUntil([&] { return !launchedWith("term").isEmpty(); }));
        EXPECT_EQ(launchedWith("term"), program) << "the terminal's own command, then -e and the program";
    }

    // A terminal that names its own option for the command gets that option.
    QFile::remove(dir.filePath("launched-term"));
    app("system-data", "term.desktop", "Term", "term", "Categories=System;TerminalEmulator;\nX-TerminalArgExec=--\n");
    {
        WorkspaceLinux workspace;
        ASSERT_TRUE(workspace.launch("vim.desktop"));
        ASSERT_TRUE(waitUntil([&] { return !launchedWith("term").isEmpty(); }));
        QStringList dashes = program;
        dashes[1] = "--";
        EXPECT_EQ(launchedWith("term"), dashes);
    }

    // Without a terminal the program cannot start, and says so.
    QFile::remove(dir.filePath("system-data/applications/term.desktop"));
    WorkspaceLinux workspace;
    EXPECT_FALSE(workspace.launch("vim.desktop"));
}

namespace {

QImage square(const QColor& color)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// An application's icon is read off the main thread, through the door, and kept: the answer comes
// after the call (the desktop entries themselves are read first, off the main thread too), a named
// icon is found in the theme's folders, and one that is a pipe, a link to an endless device, a
// pixel bomb or a drawing nested past what the renderer's recursion survives, in place of the
// file an entry or a theme names, is no icon, named once.
TEST_F(WorkspaceTest, ApplicationIconsAreReadOffTheMainThreadThroughTheDoor)
{
    const QString icons = dir.filePath("home-data/icons/hicolor");
    write(icons + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n\n"
                                  "[48x48/apps]\nSize=48\nType=Threshold\n\n[scalable/apps]\nSize=128\nType=Scalable\nMinSize=8\nMaxSize=512\n");
    QDir().mkpath(icons + "/48x48/apps");
    ASSERT_TRUE(square(Qt::red).save(icons + "/48x48/apps/themed.png"));
    ASSERT_TRUE(square(Qt::blue).save(dir.filePath("own.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(icons + "/48x48/apps/piped.png").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.png")));
    write(dir.filePath("bomb.png"), testing::orvinta::pixelBombPng(30000, 30000));
    write(dir.filePath("drawn.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                                     "<rect width='16' height='16' fill='#00ff00'/></svg>");
    // Qt's renderer frees a tree this deep by recursion, past what a pool thread's stack holds.
    write(dir.filePath("deep.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>" + QByteArray("<g>").repeated(200000)
            + "<rect width='16' height='16'/>" + QByteArray("</g>").repeated(200000) + "</svg>");
    const QList<QPair<QString, QString>> apps = {
        { "drawn", dir.filePath("drawn.svg") }, { "deep", dir.filePath("deep.svg") },
        { "themed", "themed" }, { "own", dir.filePath("own.png") }, { "piped", "piped" },
        { "pipe", dir.filePath("pipe.png") }, { "zero", dir.filePath("zero.png") }, { "bomb", dir.filePath("bomb.png") },
        { "unknown", "no-such-icon" },
    };
    for (const auto& [id, icon] : apps)
        write(dir.filePath("home-data/applications/" + id + ".desktop"),
            "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=x\nIcon=" + icon.toUtf8() + "\n");

    testing::orvinta::MessageCatcher messages;
    WorkspaceLinux workspace;
    QObject context;
    QHash<QString, QIcon> answers;
    for (const auto& [id, icon] : apps)
        workspace.applicationIcon(id, &context, [&answers, id = id](const QIcon& answer) { answers.insert(id, answer); });
    EXPECT_TRUE(answers.isEmpty()) << "answered before the entries were read";
    ASSERT_TRUE(waitUntil([&] { return answers.size() == apps.size(); }, 20000));

    const auto colour = [&](const QString& id) { return answers[id].pixmap(16, 16).toImage().pixelColor(8, 8); };
    EXPECT_EQ(colour("themed"), QColor(Qt::red));
    EXPECT_EQ(colour("own"), QColor(Qt::blue));
    EXPECT_EQ(colour("drawn"), QColor(Qt::green));
    for (const char* none : { "piped", "pipe", "zero", "bomb", "deep", "unknown" })
        EXPECT_TRUE(answers[none].isNull()) << none;
    EXPECT_EQ(messages.containing("pipe.png is not read: not a regular file").size(), 1);
    EXPECT_EQ(messages.containing("zero.png is not read: not a regular file").size(), 1);
    EXPECT_EQ(messages.containing("deep.svg is not read: nested too deep").size(), 1);

    // Kept: asked again, the answer comes at once.
    bool again = false;
    workspace.applicationIcon("themed", &context, [&](const QIcon& icon) { again = !icon.isNull(); });
    EXPECT_TRUE(again);
}

// A file's icon comes from its kind, told by its name and first bytes, off the main thread: a
// pipe or a link to one is named by its kind and never opened.
TEST_F(WorkspaceTest, FileIconsTellAPipeByItsKindWithoutOpeningIt)
{
    // The system's own folder too, for its database of file kinds.
    qputenv("XDG_DATA_DIRS", (dir.filePath("system-data") + ":/usr/share").toUtf8());
    const QString icons = dir.filePath("home-data/icons/hicolor");
    write(icons + "/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=48x48/mimetypes\n\n[48x48/mimetypes]\nSize=48\nType=Threshold\n");
    QDir().mkpath(icons + "/48x48/mimetypes");
    ASSERT_TRUE(square(Qt::green).save(icons + "/48x48/mimetypes/text-plain.png"));
    ASSERT_TRUE(square(Qt::yellow).save(icons + "/48x48/mimetypes/inode-fifo.png"));
    write(dir.filePath("notes.txt"), "plain words\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("song.mp3")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.filePath("song.mp3"), dir.filePath("linked.txt")));

    WorkspaceLinux workspace;
    QObject context;
    QHash<QString, QIcon> answers;
    for (const QString name : { "notes.txt", "song.mp3", "linked.txt" })
        workspace.fileIcon(dir.filePath(name), &context, [&answers, name](const QIcon& icon) { answers.insert(name, icon); });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }, 20000));
    const auto colour = [&](const QString& name) { return answers[name].pixmap(16, 16).toImage().pixelColor(8, 8); };
    EXPECT_EQ(colour("notes.txt"), QColor(Qt::green));
    EXPECT_EQ(colour("song.mp3"), QColor(Qt::yellow));
    EXPECT_EQ(colour("linked.txt"), QColor(Qt::yellow));
}
