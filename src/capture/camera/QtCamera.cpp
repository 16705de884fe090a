// The camera module: video inputs and a capture session through Qt Multimedia.
#include "platform/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdlib>

namespace {

QCameraDevice deviceById(const QString& id)
{
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(d.id()) == id)
            return d;
    }
    return {};
}

// The format closest to 640 by 480, the usual medium picture.
QCameraFormat mediumFormat(const QCameraDevice& device)
{
    QCameraFormat best;
    qint64 bestDistance = -1;
    for (const QCameraFormat& f : device.videoFormats()) {
        const QSize s = f.resolution();
        const qint64 distance = std::abs(qint64(s.width()) * s.height() - 640 * 480);
        if (bestDistance < 0 || distance < bestDistance) {
            best = f;
            bestDistance = distance;
        }
    }
    return best;
}

class QtCameraSession : public platform::CameraSession {
public:
    QtCameraSession()
    {
        m_session.setVideoSink(&m_sink);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink, [this](const QVideoFrame& frame) {
            if (onFrame && frame.isValid())
                onFrame(frame.toImage());
        });
    }

    bool addInput(const QString& deviceId) override
    {
        if (m_camera)
            return false;
        const QCameraDevice device = deviceById(deviceId);
        if (device.isNull())
            return false;
        auto camera = std::make_unique<QCamera>(device);
        if (camera->error() != QCamera::NoError)
            return false;
        const QCameraFormat format = mediumFormat(device);
        if (!format.isNull())
            camera->setCameraFormat(format);
        m_session.setCamera(camera.get());
        m_camera = std::move(camera);
        return true;
    }
    int inputCount() const override { return m_camera ? 1 : 0; }
    bool isRunning() const override { return m_camera && m_camera->isActive(); }
    void startRunning() override
    {
        if (m_camera)
            m_camera->start();
    }
    void stopRunning() override
    {
        if (m_camera)
            m_camera->stop();
    }

private:
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
};

class QtCamera : public platform::Camera {
public:
    std::optional<QString> defaultDevice() override
    {
        const QCameraDevice d = QMediaDevices::defaultVideoInput();
        if (d.isNull())
            return std::nullopt;
        return QString::fromUtf8(d.id());
    }
    QStringList devices() override
    {
        QStringList out;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            out << QString::fromUtf8(d.id());
        return out;
    }
    std::unique_ptr<platform::CameraSession> makeSession() override { return std::make_unique<QtCameraSession>(); }
};

} // namespace

extern "C" Q_DECL_EXPORT platform::Camera* orvinta_camera_create()
{
    return new QtCamera;
}
