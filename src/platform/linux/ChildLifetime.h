#pragma once

#include <memory>

class QProcess;

namespace platform {

// How long a child asked to end (SIGTERM to its process group) has before what is left of the
// group is killed (SIGKILL).
inline constexpr int kChildGraceMs = 2000;

// Makes a process about to be started end with this one: it runs in a process group of its own,
// so that it and whatever it starts can be ended together, and it gets SIGTERM when this process
// ends, however it ends, so no helper runs on unseen after a crash.
void endWithThisProcess(QProcess& process);

// Ends a started child's process group: SIGTERM to all of it, then SIGKILL to what is left once
// the grace has passed, the child itself or anything it started. Blocks meanwhile: not on the
// main thread.
void endProcessGroup(QProcess& process, int graceMs = kChildGraceMs);

// The same for a child of the main thread, without waiting there: returns at once, and the
// process goes once the grace has passed and it has ended.
void endProcessGroupLater(std::unique_ptr<QProcess> process, int graceMs = kChildGraceMs);

} // namespace platform
