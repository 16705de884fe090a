// The real web preview library under Xvfb: a loopback page shows in the panel's preview, and
// addresses that are not web addresses are refused, typed or followed from the page. As root
// with the engine's sandbox on, the preview says why it shows nothing and the program goes on.
#include "app/ThemeManager.h"
#include "launchers/LinksView.h"
#include "panel/LiveActivityCenter.h"
#include "launchers/MiniWebView.h"
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using testing::orvinta::LoopbackHttpServer;
using testing::orvinta::waitUntil;

namespace {

TEST(LinksPreviewX11Test, LoadsALoopbackPageAndRefusesFileAddresses)
{
    MiniWebView::libraryPath() = testing::orvinta::binaryDir() + "/src/shell/liborvinta_webpreview.so";
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply page;
    page.contentType = "text/html";
    // After loading, the page tries to leave for a local file and to open a window.
    page.body = "<html><body><h1>Hello</h1><script>"
                "setTimeout(function(){ window.open('/popup'); location.href='file:///etc/hostname'; }, 200);"
                "setTimeout(function(){ fetch('/still-here'); }, 1200);"
                "</script></body></html>";
    server.route("/page", page);
    server.route("/still-here", LoopbackHttpServer::Reply { 200, "ok", "text/plain", 0, {} });
    server.route("/popup", LoopbackHttpServer::Reply { 200, "popup", "text/html", 0, {} });

    platform::Defaults defaults(testing::orvinta::freshPath("links"));
    ThemeManager themes(defaults);
    LiveActivityCenter center;
    center.setPanelOpen(true);
    testing::orvinta::FakePasteboard pasteboard;
    QStringList opened;
    const QString address = server.url("/page").toString();
    defaults.setString("links_preview", address);
    LinksView view(defaults, pasteboard, themes, center,
        [&](const QUrl& url, QObject*, const std::function<void(bool)>&) { opened << url.toString(); },
        &MiniWebView::createLibraryPage);
    view.resize(420, 480);
    view.show();

    ASSERT_NE(view.webView(), nullptr);
    ASSERT_NE(view.webView()->page(), nullptr) << "the web preview library did not load";
    auto paths = [&] {
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromUtf8(r.path);
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return paths().contains("/still-here"); }, 60000)) << paths().join(' ').toStdString();
    EXPECT_EQ(view.webView()->currentAddress(), address);
    EXPECT_FALSE(paths().contains("/popup"));

    // The page sets no background: it shows on white, as in a browser, not on the dark panel.
    QWidget* shown = view.webView()->page();
    auto corner = [&] {
        const QImage shot = shown->grab().toImage();
        return shot.isNull() ? QColor() : QColor::fromRgba(shot.pixel(shot.width() - 4, shot.height() - 4));
    };
    EXPECT_TRUE(waitUntil([&] { return corner() == QColor(Qt::white); }, 10000)) << corner().name(QColor::HexArgb).toStdString();

    // A file address asked of the page directly is refused too.
    QMetaObject::invokeMethod(view.webView()->page(), "showAddress", Q_ARG(QString, QString("file:///etc/hostname")));
    QTest::qWait(500);
    EXPECT_EQ(view.webView()->currentAddress(), address);
    EXPECT_TRUE(opened.isEmpty());
}

// The engine would end this very process here: the test lives on only when it never starts.
TEST(LinksPreviewX11Test, AsRootWithTheSandboxOnThePreviewSaysSoAndTypedTextIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root meets the engine's refusal";
    const std::optional<QByteArray> sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        ? std::optional(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"))
        : std::nullopt;
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    MiniWebView::libraryPath() = testing::orvinta::binaryDir() + "/src/shell/liborvinta_webpreview.so";
    LoopbackHttpServer server;
    server.route("/page", LoopbackHttpServer::Reply { 200, "<html>hi</html>", "text/html", 0, {} });

    platform::Defaults& defaults = platform::Defaults::shared();
    ThemeManager themes(defaults);
    LiveActivityCenter center;
    center.setPanelOpen(true);
    testing::orvinta::FakePasteboard pasteboard;
    LinksView view(defaults, pasteboard, themes, center, [](const QUrl&, QObject*, const std::function<void(bool)>&) {},
        &MiniWebView::createLibraryPage);
    view.resize(420, 480);
    view.show();
    const QString address = server.url("/page").toString();
    QTest::keyClicks(view.field(), address);
    view.go();

    ASSERT_NE(view.webView(), nullptr);
    EXPECT_EQ(view.webView()->page(), nullptr);
    auto* why = view.webView()->findChild<QLabel*>("previewMissing");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->text(), "Page previews are off when Orvinta runs as root.");
    // What was typed was written out before the engine was to start, not after the usual delay.
    QFile file(defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("links_query").toString(), address);
    EXPECT_TRUE(server.requests().isEmpty());
    if (sandboxOff)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", *sandboxOff);
}

} // namespace
