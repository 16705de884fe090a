/*
 * Fetches cover images from a local test server and from files, and checks that data comes back
 * only from permitted kinds of address, within a size cap and a time limit. A table pairs
 * addresses with caps and expected sizes; a separate timed call covers the server that answers too
 * late.
 */
#include "MediaTestSupport.h"
#include "media/ArtworkSource.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using media_test::offMain;
using testing::orvinta::homeDir;
using testing::orvinta::LoopbackHttpServer;

TEST(ArtworkSourceTest, LoadsOnlyWebAddressesAndLocalFilesWithinBounds)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply cover;
    // The size lies between the two caps used for this address: 4096 lets it through and 1000
    // refuses it.
    cover.body = QByteArray(2000, 'x');
    cover.contentType = "image/png";
    server.route("/cover", cover);
    LoopbackHttpServer::Reply stalled = cover;
    stalled.delayMs = 5000;
    server.route("/stalled", stalled);
    LoopbackHttpServer::Reply missing = cover;
    missing.status = 404;
    server.route("/missing", missing);
    // A cover that never ends, of no stated length.
    LoopbackHttpServer::Stream endless;
    // With no length stated, the cap can only be kept by counting bytes as they arrive.
    endless.endless = QByteArray(60 * 1024, 'z');
    endless.unframed = true;
    server.route("/endless", endless);

    const QString file = homeDir() + "/cover.bin";
    {
        // The inner block closes the file, so its 100 bytes are on disk before they are fetched.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'y'));
    }
    // What a player may name as its cover: read once, and only as a regular file.
    const QString pipe = homeDir() + "/cover.pipe";
    // Opening a pipe for reading normally blocks until something writes to it, and nothing does
    // here, so a plain open would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = homeDir() + "/cover.zero";
    // The device never reaches an end and reports no useful size, so a size check before reading
    // would not bound it.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));

    struct Case {
        const char* name;
        QString address;
        qint64 cap;
        int expectedSize; // -1: nothing
    };
    // A local file needs its file address; the same file as a plain path gives nothing.
    const Case cases[] = {
        { "web address", server.url("/cover").toString(), 4096, 2000 },
        { "too large", server.url("/cover").toString(), 1000, -1 },
        { "not found", server.url("/missing").toString(), 4096, -1 },
        { "never ending", server.url("/endless").toString(), 1024 * 1024, -1 },
        { "local file", QUrl::fromLocalFile(file).toString(), 4096, 100 },
        { "local file too large", QUrl::fromLocalFile(file).toString(), 50, -1 },
        { "folder", QUrl::fromLocalFile(homeDir()).toString(), 4096, -1 },
        { "pipe", QUrl::fromLocalFile(pipe).toString(), 4096, -1 },
        { "link to an endless device", QUrl::fromLocalFile(zero).toString(), 4096, -1 },
        { "other scheme", "ftp://127.0.0.1/cover", 4096, -1 },
        { "plain path", file, 4096, -1 },
        { "empty", "", 4096, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> data
            = offMain([&] { return ArtworkSource::fetch(c.address, 2000, c.cap); });
        EXPECT_EQ(data ? int(data->size()) : -1, c.expectedSize);
    }

    // The endless cover was dropped at its bound, not read to its end.
    EXPECT_TRUE(testing::orvinta::waitUntil([&] { return server.aborts() == 1; }, 10000));

    QElapsedTimer timer;
    timer.start();
    // The reply is held back for 5 seconds, so returning in under 3 shows that the 300 millisecond
    // limit ended the wait.
    EXPECT_FALSE(offMain([&] { return ArtworkSource::fetch(server.url("/stalled").toString(), 300); }));
    EXPECT_LT(timer.elapsed(), 3000) << "a stalled server is given up on";
}
