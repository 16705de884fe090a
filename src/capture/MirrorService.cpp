#include "capture/MirrorService.h"

#include "platform/Camera.h"
#include "platform/MainQueue.h"

MirrorService::MirrorService(platform::Camera& camera, QObject* parent)
    : QObject(parent)
    , m_camera(camera)
    , m_session(camera.makeSession())
{
    m_session->onFrame = [this](const QImage& image) {
        m_frame = image;
        emit frameChanged();
    };
    refreshAccess();
}

MirrorService::~MirrorService()
{
    m_session->onFrame = nullptr;
    // Nothing queued runs any more; the camera goes off with the service.
    if (m_session->isRunning())
        m_session->stopRunning();
}

void MirrorService::refreshAccess()
{
    // Outside sandboxes a desktop program may open any camera its user can.
    const Access access = Access::authorized;
    if (access != m_access) {
        m_access = access;
        emit changed();
    }
}

void MirrorService::requestAccess()
{
    later([this] {
        refreshAccess();
        start();
    });
}

void MirrorService::openPrivacySettings() { }

void MirrorService::start()
{
    refreshAccess();
    if (m_access != Access::authorized)
        return;
    enqueue([this] {
        if (!m_configured) {
            std::optional<QString> device = m_camera.defaultDevice();
            if (!device) {
                const QStringList all = m_camera.devices();
                if (!all.isEmpty())
                    device = all.first();
            }
            if (!device || !m_session->addInput(*device)) {
                // Set up again from the start next time.
                publish([this] { m_failed = true; });
                return;
            }
            m_configured = true;
        }
        if (!m_session->isRunning())
            m_session->startRunning();
        publish([this] {
            m_running = true;
            m_failed = false;
        });
    });
}

void MirrorService::stop()
{
    enqueue([this] {
        if (m_session->isRunning())
            m_session->stopRunning();
        publish([this] { m_running = false; });
    });
}

void MirrorService::enqueue(std::function<void()> step)
{
    m_steps.push_back(std::move(step));
    if (!m_stepScheduled) {
        m_stepScheduled = true;
        later([this] { runNext(); });
    }
}

void MirrorService::runNext()
{
    m_stepScheduled = false;
    if (m_steps.empty())
        return;
    std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
    // The next step goes after whatever this one published.
    if (!m_steps.empty()) {
        m_stepScheduled = true;
        later([this] { runNext(); });
    }
}

void MirrorService::publish(std::function<void()> change)
{
    later([this, change = std::move(change)] {
        change();
        emit changed();
    });
}

void MirrorService::later(std::function<void()> task)
{
    platform::MainQueue::after(0, this, std::move(task));
}
