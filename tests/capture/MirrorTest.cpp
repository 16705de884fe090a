// The camera mirror over a scripted camera, and once over the real camera module on a machine
// without cameras.
#include "capture/MirrorPreview.h"
#include "capture/MirrorService.h"
#include "capture/MirrorView.h"
#include "platform/Camera.h"
#include "platform/linux/ModuleEntry.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <gmock/gmock.h>

using testing::orvinta::waitUntil;

namespace {

// A camera whose devices and failures the test chooses; every session call lands in log.
class FakeCamera : public platform::Camera {
public:
    std::optional<QString> defaultId;
    QStringList ids;
    bool inputFails = false;
    QStringList log;
    platform::CameraSession* last = nullptr;

    std::optional<QString> defaultDevice() override { return defaultId; }
    QStringList devices() override { return ids; }
    std::unique_ptr<platform::CameraSession> makeSession() override
    {
        auto s = std::make_unique<Session>(*this);
        last = s.get();
        return s;
    }

private:
    class Session : public platform::CameraSession {
    public:
        explicit Session(FakeCamera& camera)
            : m_camera(camera)
        {
        }
        bool addInput(const QString& id) override
        {
            m_camera.log << "add " + id;
            if (m_camera.inputFails || m_inputs > 0)
                return false;
            ++m_inputs;
            return true;
        }
        int inputCount() const override { return m_inputs; }
        bool isRunning() const override { return m_running; }
        void startRunning() override
        {
            m_camera.log << "start";
            m_running = true;
        }
        void stopRunning() override
        {
            m_camera.log << "stop";
            m_running = false;
        }

    private:
        FakeCamera& m_camera;
        int m_inputs = 0;
        bool m_running = false;
    };
};

// Runs the service's queued steps and what they publish.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

TEST(MirrorService, NoCameraFailsAndTheNextStartTriesAgain)
{
    FakeCamera camera;
    MirrorService service(camera);
    EXPECT_EQ(service.access(), MirrorService::Access::authorized);
    service.start();
    settle();
    EXPECT_TRUE(service.failed());
    EXPECT_FALSE(service.running());
    EXPECT_TRUE(camera.log.isEmpty());

    camera.ids = { "/dev/video2", "/dev/video4" };
    service.start();
    settle();
    EXPECT_FALSE(service.failed());
    EXPECT_TRUE(service.running());
    EXPECT_EQ(camera.log, (QStringList { "add /dev/video2", "start" })) << "the first device when there is no default";
}

TEST(MirrorService, AnInputThatFailsIsTriedAgainWholeNextTime)
{
    FakeCamera camera;
    camera.ids = { "a", "b" };
    camera.defaultId = "b";
    camera.inputFails = true;
    MirrorService service(camera);
    service.start();
    settle();
    EXPECT_TRUE(service.failed());
    camera.inputFails = false;
    service.start();
    settle();
    EXPECT_TRUE(service.running());
    EXPECT_EQ(camera.log, (QStringList { "add b", "add b", "start" })) << "the default device first";
}

TEST(MirrorService, StartStopStartRunInOrderWithOneInput)
{
    FakeCamera camera;
    camera.ids = { "cam" };
    MirrorService service(camera);
    QList<bool> published;
    QObject::connect(&service, &MirrorService::changed, [&] { published << service.running(); });
    service.start();
    service.stop();
    service.start();
    EXPECT_TRUE(camera.log.isEmpty()) << "nothing runs before the queue does";
    settle();
    EXPECT_EQ(camera.log, (QStringList { "add cam", "start", "stop", "start" }));
    EXPECT_EQ(published, (QList<bool> { true, false, true }));
    EXPECT_TRUE(service.running());
    EXPECT_EQ(service.session().inputCount(), 1);

    service.stop();
    settle();
    EXPECT_FALSE(service.running());
    EXPECT_FALSE(service.session().isRunning());
}

TEST(MirrorView, CameraRunsOnlyWhileTheTabShows)
{
    FakeCamera camera;
    camera.ids = { "cam" };
    MirrorView view(camera);
    view.resize(400, 200);
    EXPECT_EQ(view.service(), nullptr) << "made when first shown";
    view.show();
    ASSERT_NE(view.service(), nullptr);
    EXPECT_TRUE(view.preview()->isVisible());
    EXPECT_TRUE(view.preview()->spinning()) << "waiting for the camera";
    settle();
    EXPECT_TRUE(view.service()->running());
    EXPECT_FALSE(view.preview()->spinning());
    view.hide();
    settle();
    EXPECT_FALSE(view.service()->running());
    EXPECT_FALSE(camera.last->isRunning());
    view.show();
    settle();
    EXPECT_TRUE(view.service()->running());
    EXPECT_EQ(camera.log, (QStringList { "add cam", "start", "stop", "start" }));
}

TEST(MirrorView, NoCameraShowsTheMessageAndNoSpinner)
{
    FakeCamera camera;
    MirrorView view(camera);
    view.resize(400, 200);
    view.show();
    settle();
    EXPECT_EQ(view.preview()->message(), "No camera found.");
    EXPECT_FALSE(view.preview()->spinning());
}

TEST(MirrorView, PictureIsMirrored)
{
    FakeCamera camera;
    camera.ids = { "cam" };
    MirrorView view(camera);
    view.resize(400, 200);
    view.show();
    settle();
    // The camera sees red on its left and blue on its right.
    QImage frame(320, 120, QImage::Format_RGB32);
    frame.fill(Qt::red);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = frame.width() / 2; x < frame.width(); ++x)
            frame.setPixelColor(x, y, Qt::blue);
    camera.last->onFrame(frame);
    const QImage shown = view.preview()->grab().toImage();
    const int y = shown.height() / 2;
    EXPECT_EQ(shown.pixelColor(shown.width() / 4, y), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(shown.width() * 3 / 4, y), QColor(Qt::red));
}

TEST(MirrorView, RealCameraModuleWithoutACamera)
{
    const QString module = QStringLiteral("orvinta-camera.so");
    const QString before = platform::loadModuleFrom(module, testing::orvinta::binaryDir() + "/src/shell/" + module);
    std::shared_ptr<platform::Camera> camera = platform::Camera::createDefault();
    platform::loadModuleFrom(module, before);
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    ASSERT_TRUE(maps.readAll().contains("libQt6Multimedia")) << "the module itself, not the stand-in for no module";
    if (!camera->devices().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    MirrorView view(*camera);
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.preview()->message() == "No camera found."; }));
    EXPECT_FALSE(view.preview()->spinning());
}

} // namespace
