#pragma once

#include <QImage>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace platform {
class Camera;
class CameraSession;
}

// The camera behind the mirror tab. Setting the camera up, starting and stopping it run one at a
// time in the order asked for, each as a task of its own on the main thread; every outcome is
// published by a further task, so a stop asked for during a start takes effect after it.
class MirrorService : public QObject {
    Q_OBJECT
public:
    enum class Access { notDetermined, denied, authorized };

    explicit MirrorService(platform::Camera& camera, QObject* parent = nullptr);
    ~MirrorService() override;

    Access access() const { return m_access; }
    bool running() const { return m_running; }
    bool failed() const { return m_failed; }
    // The newest picture, as the camera sees it (not mirrored).
    QImage frame() const { return m_frame; }
    platform::CameraSession& session() { return *m_session; }

    void refreshAccess();
    void requestAccess();
    void start();
    void stop();
    // Desktop Linux has no camera privacy page to open.
    void openPrivacySettings();

signals:
    void changed();
    void frameChanged();

private:
    void enqueue(std::function<void()> step);
    void runNext();
    void publish(std::function<void()> change);
    // Runs task as a task of its own at a later turn of the main loop, unless the service is gone.
    void later(std::function<void()> task);

    platform::Camera& m_camera;
    std::unique_ptr<platform::CameraSession> m_session;
    Access m_access = Access::notDetermined;
    bool m_running = false;
    bool m_failed = false;
    // Touched only by queued steps.
    bool m_configured = false;
    QImage m_frame;
    std::deque<std::function<void()>> m_steps;
    bool m_stepScheduled = false;
};
