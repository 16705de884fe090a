#include "ai_usage/LogTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <vector>

namespace LogTree {

void walk(const std::string& dir, std::string_view extension, const Visit& visit)
{
    DIR* handle = opendir(dir.c_str());
    if (!handle)
        return;
    const int fd = dirfd(handle);
    const size_t slash = dir.find_last_of('/');
    const std::string folder = slash == std::string::npos ? dir : dir.substr(slash + 1);
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        struct stat st {};
        bool haveStat = false;
        if (type == DT_UNKNOWN) {
            if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            haveStat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_DIR) {
            subfolders.push_back(dir + "/" + std::string(name));
            continue;
        }
        if (type != DT_REG || name.size() <= extension.size() || !name.ends_with(extension))
            continue;
        if (!haveStat && fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode))
            continue;
        visit(dir + "/" + std::string(name), folder, st);
    }
    closedir(handle);
    for (const std::string& sub : subfolders)
        walk(sub, extension, visit);
}

} // namespace LogTree
