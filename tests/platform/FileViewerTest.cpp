// Previewing and revealing files through the desktop's services, here fakes on a private bus.
#include "platform/FileViewer.h"
#include "support/DBusSession.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <gmock/gmock.h>

using testing::orvinta::DBusSession;
using testing::orvinta::waitUntil;

namespace {

// Stands in for the previewer on the bus. Callers address the interface named in the class info,
// and the slot's parameters give the D-Bus signature, a string, an int and a bool, so a change to
// either makes calls miss it.
class FakePreviewer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.NautilusPreviewer")
public:
    QStringList shown;
public slots:
    void ShowFile(const QString& uri, int, bool) { shown << uri; }
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

class FileViewerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    // Exports the object before claiming the name, so a caller that sees the name on the bus can
    // already reach the object. A failed ASSERT in here leaves only this helper, and the test body
    // goes on.
    template <class T>
    void serve(const QString& service, const QString& path, T& object)
    {
        QDBusConnection c = bus.connection(service);
        ASSERT_TRUE(c.registerObject(path, &object, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(c.registerService(service));
    }

    // Members are built in this order: the bus is up before the viewer is created, and the list
    // exists before the callback that appends to it.
    DBusSession bus;
    QList<QUrl> opened;
    std::shared_ptr<platform::FileViewer> viewer = platform::FileViewer::create([this](const QUrl& u) { opened << u; });
};

TEST_F(FileViewerTest, UsesThePreviewerAndTheFileManagerWhenTheyAreThere)
{
    FakePreviewer previewer;
    FakeFileManager manager;
    serve("org.gnome.NautilusPreviewer", "/org/gnome/NautilusPreviewer", previewer);
    serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", manager);

    viewer->preview("/tmp/shelf/a b.png");
    viewer->reveal("/tmp/shelf/a b.png");
    ASSERT_TRUE(waitUntil([&] { return !previewer.shown.isEmpty() && !manager.shown.isEmpty(); }));
    // The space in the name arrives as %20, and each service gets exactly one call.
    EXPECT_EQ(previewer.shown, QStringList { "file:///tmp/shelf/a%20b.png" });
    EXPECT_EQ(manager.shown, QList<QStringList> { { "file:///tmp/shelf/a%20b.png" } });
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileViewerTest, WithoutThemOpensTheFileAndTheFolder)
{
    viewer->preview("/tmp/shelf/a.png");
    viewer->reveal("/tmp/shelf/a.png");
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    // preview hands over the file itself and reveal the folder that holds it, compared in call
    // order.
    EXPECT_EQ(opened, (QList<QUrl> { QUrl::fromLocalFile("/tmp/shelf/a.png"), QUrl::fromLocalFile("/tmp/shelf") }));
}

} // namespace

#include "FileViewerTest.moc"
