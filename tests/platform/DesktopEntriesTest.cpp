#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using platform::DesktopEntries;

namespace {

void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(DesktopEntries, ParsesNamesAndSkipsWhatIsNoApplication)
{
    const QByteArray text = "# comment\n[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
                            "Name[de_AT]=Dateien AT\nIcon=org.gnome.Nautilus\nExec=\"/usr/bin/nautilus\" --new-window %U\n"
                            "StartupWMClass=org.gnome.Nautilus\n[Desktop Action new]\nName=New Window\nExec=other\n";
    const auto entry = DesktopEntries::parse("org.gnome.Nautilus", text, "de_CH");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Dateien");
    EXPECT_EQ(entry->icon, "org.gnome.Nautilus");
    EXPECT_EQ(DesktopEntries::program(*entry), "nautilus");
    EXPECT_EQ(entry->startupWMClass, "org.gnome.Nautilus");
    EXPECT_EQ(DesktopEntries::parse("x", text, "de_AT")->name, "Dateien AT");
    EXPECT_EQ(DesktopEntries::parse("x", text, "en_GB")->name, "Files");

    EXPECT_FALSE(DesktopEntries::parse("x", "[Desktop Entry]\nType=Link\nName=Site\n", "en"));
    EXPECT_FALSE(DesktopEntries::parse("x", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", "en"));
    EXPECT_FALSE(DesktopEntries::parse("x", "[Desktop Entry]\nType=Application\n", "en"));
}

TEST(DesktopEntries, ResolvesWindowsToEntries)
{
    QTemporaryDir dir;
    const QString first = dir.path() + "/first";
    const QString second = dir.path() + "/second";
    write(first + "/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed-bin\n");
    write(first + "/kde/konsole.desktop", "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    write(first + "/browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Browser\nExec=/opt/b/browser-bin %u\nStartupWMClass=Navigator\n");
    // The same id further on is hidden by the first.
    write(second + "/browser.desktop", "[Desktop Entry]\nType=Application\nName=Other Browser\n");
    const DesktopEntries entries({ first, second });
    EXPECT_EQ(entries.all().size(), 3);
    EXPECT_EQ(entries.byId("browser")->name, "Browser");
    EXPECT_TRUE(entries.byId("kde-konsole"));

    struct Case {
        QString applicationId, instance, wmClass, program;
        std::optional<QString> expected;
    };
    for (const Case& c : std::vector<Case> {
             { "org.example.Editor", "", "", "", "org.example.Editor" },
             { "", "Navigator", "firefox", "", "browser" },
             { "", "editor", "Editor", "", "org.example.Editor" },
             { "", "kde-konsole", "", "", "kde-konsole" },
             { "", "x", "y", "browser-bin", "browser" },
             { "not.installed", "x", "y", "z", std::nullopt },
         }) {
        const auto found = entries.forWindow(c.applicationId, c.instance, c.wmClass, c.program);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected)
            << c.applicationId.toStdString() << "/" << c.wmClass.toStdString();
    }
}

} // namespace
