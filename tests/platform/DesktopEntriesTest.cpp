#include "platform/linux/DesktopEntries.h"

#include <gmock/gmock.h>

using platform::DesktopEntries;
using platform::DesktopEntry;

namespace {

DesktopEntry entry(const QString& id, const QByteArray& text)
{
    const auto e = DesktopEntry::parse("[Desktop Entry]\nType=Application\n" + text, id, "en_GB");
    EXPECT_TRUE(e) << id.toStdString();
    return e.value_or(DesktopEntry {});
}

TEST(DesktopEntries, ResolvesWindowsToEntries)
{
    const DesktopEntries entries({ entry("org.example.Editor", "Name=Editor\nExec=ed-bin\n"),
        entry("kde-konsole", "Name=Konsole\nExec=konsole\n"),
        entry("browser", "Name=Browser\nExec=\"/opt/b/browser-bin\" %u\nStartupWMClass=Navigator\n") });
    EXPECT_EQ(entries.byId("browser")->name, "Browser");
    EXPECT_FALSE(entries.byId("Browser"));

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
