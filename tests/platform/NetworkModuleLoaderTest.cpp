// Web requests load their module at the first; without it every request fails as a request does,
// and the program carries on.
#include "platform/Http.h"
#include "platform/linux/ModuleEntry.h"
#include "support/MessageCatcher.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using platform::Http;
using platform::HttpResponse;
using testing::orvinta::waitUntil;

// The module is looked up once a run, at the first request: each test here is its own process.
TEST(NetworkModuleLoaderTest, WithoutTheModuleRequestsFailLaterOnTheMainThreadAndTheReasonIsToldOnce)
{
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath("orvinta-network.so");
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    // The file exists but holds plain text, so it is found and then fails to load as a library.
    // The value returned is passed back in the last line, so the loader does not keep a path into
    // the temporary folder.
    const QString saved = platform::loadModuleFrom(QStringLiteral("orvinta-network.so"), notALibrary);
    // In place before the first request, because that is when the module is looked up and the
    // reason told.
    testing::orvinta::MessageCatcher messages;
    const auto http = Http::createDefault();
    platform::HttpRequest request;
    request.url = QUrl("http://127.0.0.1:9/");

    std::optional<HttpResponse> answer;
    QObject context;
    http->send(request, &context, [&](const HttpResponse& r) { answer = r; });
    EXPECT_FALSE(answer.has_value()) << "answered inside send";
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok());
    // Status 0 means that no HTTP answer was received; the reason is in the error text.
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->error, "The network module could not be loaded.");

    std::optional<HttpResponse> fromThread;
    bool onMain = false;
    std::thread sender([&] {
        http->send(request, &context, [&](const HttpResponse& r) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            fromThread = r;
        });
    });
    // The sending thread ends without an event loop of its own, so the answer can only arrive
    // while the main thread waits below.
    sender.join();
    ASSERT_TRUE(waitUntil([&] { return fromThread.has_value(); }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(fromThread->ok());

    bool calledAfterContextWent = false;
    {
        QObject gone;
        // The context is destroyed at the end of this block, before events are run again.
        http->send(request, &gone, [&](const HttpResponse&) { calledAfterContextWent = true; });
    }
    EXPECT_EQ(Http::fetchBlocking(request.url, 1000, 1024), std::nullopt);
    // The condition is never true, so this runs events for 100 ms, time for a callback that should
    // have been dropped to show up.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(calledAfterContextWent);

    const QStringList told = messages.containing("no network requests");
    // Three sends and one blocking fetch have failed by now, yet the message appears once.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(notALibrary)) << told.first().toStdString();
    platform::loadModuleFrom(QStringLiteral("orvinta-network.so"), saved);
}

} // namespace
