#include "platform/Icons.h"
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <gtest/gtest.h>

TEST(PathsTest, FoldersLiveUnderTheUsersXdgFolders)
{
    const QString home = testing::orvinta::homeDir();
    EXPECT_EQ(platform::Paths::dataDir(), home + "/.local/share/Orvinta");
    EXPECT_EQ(platform::Paths::configDir(), home + "/.config/Orvinta");
    EXPECT_TRUE(QFileInfo(platform::Paths::dataDir()).isDir());
    const QString runtime = platform::Paths::runtimeDir();
    EXPECT_EQ(runtime, home + "/runtime/orvinta");
    EXPECT_EQ(QFileInfo(runtime).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

// Notes, to-dos and settings are for the user's eyes only, whatever the umask; a folder an
// older version left open is closed.
TEST(PathsTest, DataAndConfigFoldersAreOpenToTheUserOnly)
{
    const QString home = testing::orvinta::homeDir();
    QDir().mkpath(home + "/.config/Orvinta");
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
    QFile::link(home + "/elsewhere", home + "/rt2/orvinta");
    const QString runtime = platform::Paths::runtimeDir();
    EXPECT_NE(runtime, home + "/rt2/orvinta");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/runtime"));
}

TEST(IconsTest, EverySymbolInTheTableHasAGlyph)
{
    const QStringList symbols = platform::Icons::symbols();
    ASSERT_GT(symbols.size(), 40);
    for (const QString& s : symbols) {
        const QImage glyph = platform::Icons::drawnSvg(platform::Icons::resourcePath(s), QSize(24, 24));
        ASSERT_EQ(glyph.size(), QSize(24, 24)) << s.toStdString();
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
            if (c.alpha() == 255)
                (c.red() == 255 && c.green() == 0 && c.blue() == 0 ? red : other)++;
        }
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
}
