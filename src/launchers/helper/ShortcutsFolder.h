#pragma once

#include <string>
#include <vector>

// The folder of the user's shortcut scripts, for the orvinta-shortcuts helper (plain C++, no Qt,
// so the helper starts fast).
namespace ShortcutsFolder {

// $XDG_DATA_HOME/Orvinta/shortcuts, or ~/.local/share/… when it is unset or not absolute; empty
// without a home.
std::string path(const char* xdgDataHome, const char* home);
// Makes the folder (and missing parents) private to the user; true when it is there.
bool ensure(const std::string& folder);
// A name that stays inside the folder: not empty, no "/", not "." or "..".
bool isPlainName(const std::string& name);
// Valid UTF-8 without a line break, not hidden: a name "list" can print on one line.
bool isListable(const std::string& name);
// A regular file (a link to one counts) that the user may run.
bool isShortcut(const std::string& folder, const std::string& name);
// The listable shortcuts directly in the folder, sorted by their bytes.
std::vector<std::string> list(const std::string& folder);

} // namespace ShortcutsFolder
