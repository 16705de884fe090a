#pragma once

#include <string>

// One run of a shortcut by the orvinta-shortcuts helper (plain C++, no Qt). The script runs as a
// child in a process group the helper leads, its output dropped and its error output passed
// through. Asked to stop (SIGTERM, SIGINT or SIGHUP: the program ending, however it ends, or its
// time limit), the helper ends the whole group, the script and whatever it started: SIGTERM, then
// SIGKILL to what is left after graceMs.
namespace ShortcutRun {

inline constexpr int kGraceMs = 2000;

// The script's exit status, 128 plus the signal that ended it, or 126 when it could not start
// (said on standard error, with name).
int run(const std::string& file, const std::string& name, int graceMs = kGraceMs);

} // namespace ShortcutRun
