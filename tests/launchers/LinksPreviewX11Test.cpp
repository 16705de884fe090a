// The real web preview library under Xvfb: a loopback page shows in the panel's preview, and
// addresses that are not web addresses are refused, typed or followed from the page.
#include "app/ThemeManager.h"
#include "launchers/LinksView.h"
#include "panel/LiveActivityCenter.h"
#include "launchers/MiniWebView.h"
#include "platform/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/fakes/FakePasteboard.h"

#include <QTest>
#include <gtest/gtest.h>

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
    LinksView view(defaults, pasteboard, themes, center, [&](const QUrl& url) { opened << url.toString(); },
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

    // A file address asked of the page directly is refused too.
    QMetaObject::invokeMethod(view.webView()->page(), "showAddress", Q_ARG(QString, QString("file:///etc/hostname")));
    QTest::qWait(500);
    EXPECT_EQ(view.webView()->currentAddress(), address);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
