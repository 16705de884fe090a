// orvinta-shortcuts: the user's shortcuts are the executable files in
// $XDG_DATA_HOME/Orvinta/shortcuts (default ~/.local/share/Orvinta/shortcuts).
//   orvinta-shortcuts list           their names, sorted, one per line
//   orvinta-shortcuts run -- NAME    runs one with no arguments and no shell; its output is
//                                    dropped, its error output and exit status pass through;
//                                    stopped (SIGTERM), it ends the script and all it started
#include "launchers/helper/ShortcutRun.h"
#include "launchers/helper/ShortcutsFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: orvinta-shortcuts list\n       orvinta-shortcuts run -- NAME\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = ShortcutsFolder::path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) {
        std::fputs("orvinta-shortcuts: no home folder\n", stderr);
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        if (!ShortcutsFolder::ensure(folder)) {
            std::fprintf(stderr, "Can't make %s: %s\n", folder.c_str(), std::strerror(errno));
            return 1;
        }
        for (const std::string& name : ShortcutsFolder::list(folder))
            std::printf("%s\n", name.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "run") == 0 && std::strcmp(argv[2], "--") == 0) {
        const std::string name = argv[3];
        if (!ShortcutsFolder::isPlainName(name) || !ShortcutsFolder::isShortcut(folder, name)) {
            std::fprintf(stderr, "No shortcut named \u201C%s\u201D in %s\n", name.c_str(), folder.c_str());
            return 1;
        }
        return ShortcutRun::run(folder + "/" + name, name);
    }
    return usage();
}
