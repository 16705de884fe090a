#include "platform/Camera.h"
#include "platform/linux/ModuleEntry.h"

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
    const auto create = reinterpret_cast<OrvintaCameraFactory>(
        moduleEntry(QStringLiteral("orvinta-camera.so"), "orvinta_camera_create"));
    if (create)
        return std::shared_ptr<Camera>(create());
    return std::make_shared<NoCamera>();
}

} // namespace platform
