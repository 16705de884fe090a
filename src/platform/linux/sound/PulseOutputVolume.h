#pragma once

#include "platform/OutputVolume.h"

#include <QByteArray>
#include <functional>

struct pa_mainloop;
struct pa_context;
struct pa_operation;

namespace platform {

// The default sink of the PulseAudio (or PipeWire) sound server. Calls are synchronous, each
// bounded by a short deadline; the connection is kept and made again when it drops.
class PulseOutputVolume : public OutputVolume {
public:
    // `server` as libpulse takes it ("unix:/path"); empty for the user's usual server.
    explicit PulseOutputVolume(QByteArray server = {});
    ~PulseOutputVolume() override;
    PulseOutputVolume(const PulseOutputVolume&) = delete;
    PulseOutputVolume& operator=(const PulseOutputVolume&) = delete;

    std::optional<double> get() override;
    bool set(double volume) override;

private:
    bool connect();
    void disconnect();
    // Runs the loop until done() holds or the deadline passes.
    bool iterateUntil(const std::function<bool()>& done);
    // Waits for an operation issued on the context; false when it could not be issued or did not finish.
    bool run(pa_operation* op, const std::function<bool()>& done);

    QByteArray m_server;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

} // namespace platform
