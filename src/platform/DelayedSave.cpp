#include "platform/DelayedSave.h"

#include <utility>

namespace platform {

DelayedSave::DelayedSave(std::chrono::milliseconds delay, std::function<void()> save)
    : m_save(std::move(save))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_save(); });
}

void DelayedSave::changed()
{
    // Never restarted: a change that keeps coming must not keep the others from the disk.
    if (!m_timer.isActive())
        m_timer.start();
}

void DelayedSave::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_save();
}

void DelayedSave::cancel()
{
    m_timer.stop();
}

} // namespace platform
