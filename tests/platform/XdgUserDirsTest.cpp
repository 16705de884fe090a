#include "platform/XdgUserDirs.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct Case {
    const char* what;
    QByteArray text;
    std::optional<QString> desktop;
};

} // namespace

TEST(XdgUserDirsTest, ReadsTheFolderAsTheDesktopsToolsWriteIt)
{
    const QString home = "/home/u";
    const Case cases[] = {
        { "in the home", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/u/Schreibtisch" },
        { "elsewhere", "XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk" },
        { "unquoted, with a slash at its end", "XDG_DESKTOP_DIR=$HOME/Desk/\n", "/home/u/Desk" },
        { "the home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/u" },
        { "the last line counts", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/home/u/B" },
        { "among others, with comments and CRLF", "# written by xdg-user-dirs-update\r\nXDG_PICTURES_DIR=\"$HOME/Pics\"\r\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Desk\"\r\n",
            "/home/u/Desk" },
        { "only other folders", "XDG_PICTURES_DIR=\"$HOME/Pics\"\n", std::nullopt },
        { "a name that only begins the same", "XDG_DESKTOPS_DIR=\"$HOME/Other\"\n", std::nullopt },
        { "nothing", "XDG_DESKTOP_DIR=\"\"\n", std::nullopt },
        { "relative to nothing", "XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt },
        { "no line at all", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::XdgUserDirs::folder(c.text, "DESKTOP", home), c.desktop);
    }
}
