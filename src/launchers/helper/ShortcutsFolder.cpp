/*
 * Finds the folder of shortcut scripts, makes it when needed and decides which of its entries
 * count as shortcuts. The name checks look only at the text and the file check asks the file
 * system; list needs both to pass. isShortcut joins folder and name as they are, so a name from
 * outside has to go through isPlainName first.
 */
#include "launchers/helper/ShortcutsFolder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ShortcutsFolder {

namespace {

// The lead byte tells how many bytes follow and each of those adds six bits: E2 82 AC starts at 2,
// becomes 130, then 8364, which is U+20AC.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence must still lie inside the string, or the loop below would
        // read past its end.
        if (i + size_t(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        static const char32_t least[] = { 0, 0x80, 0x800, 0x10000 };
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused.
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += size_t(extra) + 1;
    }
    return true;
}

} // namespace

std::string path(const char* xdgDataHome, const char* home)
{
    std::string base;
    if (xdgDataHome && xdgDataHome[0] == '/')
        base = xdgDataHome;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return {};
    return base + "/Orvinta/shortcuts";
}

bool ensure(const std::string& folder)
{
    // Makes the parents from the top down: "/a/b" gives "/a", then "/a/b". The search starts at 1
    // to skip the root's slash.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    // mkdir reports EEXIST for a plain file too, so only this check proves that a folder is there.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPlainName(const std::string& name)
{
    // A zero byte would end the name early in c_str(), and the file reached would not be the one
    // checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool isListable(const std::string& name)
{
    // isPlainName comes first: it rules out the empty name before name[0] is read.
    return isPlainName(name) && name[0] != '.' && name.find('\n') == std::string::npos
        && name.find('\r') == std::string::npos && validUtf8(name);
}

bool isShortcut(const std::string& folder, const std::string& name)
{
    const std::string file = folder + "/" + name;
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

std::vector<std::string> list(const std::string& folder)
{
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    // A folder that can't be opened gives the same empty list as one without shortcuts.
    if (!dir)
        return out;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (isListable(name) && isShortcut(folder, name))
            out.push_back(name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace ShortcutsFolder
