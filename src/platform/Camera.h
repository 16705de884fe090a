#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// One camera picture pipeline: at most one input, no recording. Main thread.
class CameraSession {
public:
    virtual ~CameraSession() = default;
    // Opens a camera as the session's input, with a picture near 640 by 480; false when the
    // camera cannot be opened or the session has its input already.
    virtual bool addInput(const QString& deviceId) = 0;
    virtual int inputCount() const = 0;
    virtual bool isRunning() const = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;

    // Called with every picture while running.
    std::function<void(const QImage&)> onFrame;
};

// The machine's video inputs. The real one lives in a module of its own, loaded on first use,
// so the multimedia libraries stay out of the program until the camera is wanted.
class Camera {
public:
    virtual ~Camera() = default;
    virtual std::optional<QString> defaultDevice() = 0;
    virtual QStringList devices() = 0;
    virtual std::unique_ptr<CameraSession> makeSession() = 0;

    static std::shared_ptr<Camera> createDefault();
};

} // namespace platform

// What the camera module exports.
extern "C" {
using OrvintaCameraFactory = platform::Camera* (*)();
}
