#pragma once

class QProcess;

namespace platform {

// Makes a process about to be started end with this one: it gets SIGTERM when this process ends,
// however it ends, so no helper runs on unseen after a crash.
void endWithThisProcess(QProcess& process);

} // namespace platform
