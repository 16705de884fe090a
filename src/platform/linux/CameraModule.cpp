#include "platform/Camera.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace platform {

namespace {

// Stands in when the module cannot be loaded: a machine without cameras.
class NoCamera : public Camera {
public:
    std::optional<QString> defaultDevice() override { return std::nullopt; }
    QStringList devices() override { return {}; }
    std::unique_ptr<CameraSession> makeSession() override { return std::make_unique<NoSession>(); }

private:
    class NoSession : public CameraSession {
    public:
        bool addInput(const QString&) override { return false; }
        int inputCount() const override { return 0; }
        bool isRunning() const override { return false; }
        void startRunning() override { }
        void stopRunning() override { }
    };
};

} // namespace

std::shared_ptr<Camera> Camera::createDefault()
{
    QStringList candidates;
    if (const QString chosen = qEnvironmentVariable("ORVINTA_CAMERA_MODULE"); !chosen.isEmpty())
        candidates << chosen;
    candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/orvinta-camera.so");
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the camera's objects come from its code.
        QLibrary library(path);
        if (auto create = reinterpret_cast<OrvintaCameraFactory>(library.resolve("orvinta_camera_create")))
            return std::shared_ptr<Camera>(create());
    }
    return std::make_shared<NoCamera>();
}

} // namespace platform
