/*
 * Checks the folders the program uses and the icons it draws against real files, links and named
 * pipes laid out below the test home. The path tests change what lies there, or the environment,
 * and then ask Paths again, so an answer has to follow the state at the time of the call. Where a
 * read could hang on a pipe, a PipeRescue is set up first and disarmed after, and its result tells
 * whether the read was held. The icon tests set Qt's process-wide search paths, or draw glyphs and
 * look at their pixels.
 */
#include "platform/Icons.h"
#include "platform/Paths.h"
#include "platform/linux/IconTheme.h"
#include "support/Deadline.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(PathsTest, FoldersLiveUnderTheUsersXdgFolders)
{
    const QString home = testing::orvinta::homeDir();
    EXPECT_EQ(platform::Paths::dataDir(), home + "/.local/share/Orvinta");
    EXPECT_EQ(platform::Paths::configDir(), home + "/.config/Orvinta");
    EXPECT_TRUE(QFileInfo(platform::Paths::dataDir()).isDir());
    const QString runtime = platform::Paths::runtimeDir();
    EXPECT_EQ(runtime, home + "/runtime/orvinta");
    // Mode 0700 leaves nothing under this mask, while 0755 would leave all three bits.
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

// Notes, to-dos and settings are for the user's eyes only, whatever the umask; a folder an
// older version left open is closed.
TEST(PathsTest, DataAndConfigFoldersAreOpenToTheUserOnly)
{
    const QString home = testing::orvinta::homeDir();
    QDir().mkpath(home + "/.config/Orvinta");
    // Set outright, since the mode mkpath gives depends on the umask. Starting from 0755 shows
    // that configDir() tightens a folder that already exists.
    QFile::setPermissions(home + "/.config/Orvinta", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& folder : { platform::Paths::dataDir(), platform::Paths::configDir() }) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(QFileInfo(folder).permissions() & others, 0) << folder.toStdString();
    }
}

TEST(PathsTest, RuntimeFolderRefusesALinkPlantedByOthers)
{
    const QString home = testing::orvinta::homeDir();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/rt2"));
    QDir().mkpath(home + "/rt2");
    QDir().mkpath(home + "/elsewhere");
    // The first argument is the target, so rt2/orvinta points to a real folder: a check that
    // follows links would find nothing odd about it.
    QFile::link(home + "/elsewhere", home + "/rt2/orvinta");
    const QString runtime = platform::Paths::runtimeDir();
    EXPECT_NE(runtime, home + "/rt2/orvinta");
    // The variable belongs to the whole process, so it is put back for tests that run after this
    // one.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/runtime"));
}

// The desktop and pictures folders come from user-dirs.dirs; one that is a pipe (or endless)
// is passed over at once for the usual folders, where Qt's own reader would wait on it for good.
TEST(PathsTest, UserFoldersComeFromUserDirsAndAPipeThereHoldsNothing)
{
    const QString home = testing::orvinta::homeDir();
    const QString dirs = home + "/.config/user-dirs.dirs";
    // A pipe left at this path would block the write-only open below until a reader came.
    QFile::remove(dirs);
    {
        // The inner block closes the file, which flushes the buffered text before Paths reads it.
        QFile f(dirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"/data/pics\"\n");
    }
    EXPECT_EQ(platform::Paths::desktopDir(), home + "/Schreibtisch");
    EXPECT_EQ(platform::Paths::picturesDir(), "/data/pics");

    // mkfifo fails on a path that exists, so the regular file has to go first.
    QFile::remove(dirs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dirs).constData(), 0600), 0);
    testing::orvinta::PipeRescue rescue(dirs, 10000);
    const QString desktop = platform::Paths::desktopDir();
    const QString pictures = platform::Paths::picturesDir();
    EXPECT_FALSE(rescue.disarm()) << "the pipe held the read";
    EXPECT_EQ(desktop, home + "/Desktop");
    EXPECT_EQ(pictures, home + "/Pictures");
    QFile::remove(dirs);
}

// Qt's own icon lookups (a dialog's buttons) read index files by path on the main thread: they
// are kept out of the home, where a pipe for the theme's index would hold them for good.
TEST(IconsTest, QtsOwnIconLookupsNeverReadTheUsersIconFolders)
{
    const QString home = testing::orvinta::homeDir();
    const QStringList indexes { home + "/.icons/hicolor/index.theme", home + "/.local/share/icons/hicolor/index.theme" };
    for (const QString& index : indexes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(index).path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
    }
    // What Qt takes from an X11 desktop: a theme, and the user's folders first.
    QIcon::setThemeName("hicolor");
    // The home comes first here so that the call below has something to take out.
    QIcon::setThemeSearchPaths({ home + "/.icons", home + "/.local/share/icons", "/usr/share/icons" });
    platform::IconTheme::keepQtOutOfTheHome();
    for (const QString& path : QIcon::themeSearchPaths() + QIcon::fallbackSearchPaths())
        EXPECT_FALSE(QDir::cleanPath(path).startsWith(home)) << qPrintable(path);

    testing::orvinta::PipeRescue first(indexes[0], 10000);
    testing::orvinta::PipeRescue second(indexes[1], 10000);
    // The picture is thrown away; asking for a pixmap makes Qt carry out the lookup.
    QIcon::fromTheme("document-open").pixmap(16);
    EXPECT_FALSE(first.disarm()) << "Qt's lookup waited on ~/.icons";
    EXPECT_FALSE(second.disarm()) << "Qt's lookup waited on the user's data folder";
}

TEST(IconsTest, EverySymbolInTheTableHasAGlyph)
{
    const QStringList symbols = platform::Icons::symbols();
    // An empty table would let the loop below pass without checking a single glyph.
    ASSERT_GT(symbols.size(), 40);
    for (const QString& s : symbols) {
        const QImage glyph = platform::Icons::drawnSvg(platform::Icons::resourcePath(s), QSize(24, 24));
        ASSERT_EQ(glyph.size(), QSize(24, 24)) << s.toStdString();
        // A fully transparent image would still have the right size, so one pixel with some alpha
        // is looked for.
        bool inked = false;
        for (int y = 0; y < glyph.height() && !inked; ++y)
            for (int x = 0; x < glyph.width() && !inked; ++x)
                inked = qAlpha(glyph.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << s.toStdString();
    }
    EXPECT_TRUE(platform::Icons::resourcePath("no.such.symbol").isEmpty());
    EXPECT_TRUE(platform::Icons::drawnSvg(":/icons/no.such.symbol.svg", QSize(24, 24)).isNull());
}

TEST(IconsTest, GlyphsAreTintedWithTheAskedColour)
{
    const QImage img = platform::Icons::pixmap("house.fill", 32, QColor(255, 0, 0)).toImage();
    int red = 0, other = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Half-covered edge pixels are skipped, as their colour can be rounded when alpha is
            // multiplied in and out.
            if (c.alpha() == 255)
                (c.red() == 255 && c.green() == 0 && c.blue() == 0 ? red : other)++;
        }
    // A blank image would also count no other colour, so enough solid red is required too.
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
}
