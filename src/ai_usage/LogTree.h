#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The folders of log files that coding assistants keep below the home folder.
namespace LogTree {

// What one read of a log asks for, and the longest line read: a longer one is passed over, so no
// log holds more than this in memory, however it is written.
constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kMaxLineBytes = 16 * 1024 * 1024;

// Called with a file's path, the name of the folder holding it and its attributes.
using Visit = std::function<void(const std::string& path, std::string_view folder, const struct stat& st)>;

// Visits every regular file below dir, at any depth, whose name is longer than extension and ends
// with it (case-sensitive). Hidden entries are included; symbolic links are never followed, so
// the walk cannot loop or leave the tree. A folder that cannot be listed is passed over.
void walk(const std::string& dir, std::string_view extension, const Visit& visit);

} // namespace LogTree
