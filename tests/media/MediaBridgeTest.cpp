/*
 * Checks how MediaBridge runs its helper and reads the answer, using throwaway shell scripts in
 * place of the real program. useHelper() writes a script and points the bridge at it; the test
 * then calls MediaBridge and compares the parsed result or what the script logged. The request
 * name reaches a script as $1 and a seek target as the environment variable OV_SEEK. The scripts
 * need nothing from this thread, so calls are made directly on it.
 */
#include "media/MediaBridge.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using testing::orvinta::homeDir;

namespace {

// A stand-in helper: a shell script whose body decides what it prints for each request.
class MediaBridgeTest : public ::testing::Test {
protected:
    void TearDown() override { MediaBridge::setHelperPath({}); }

    // Each call writes a new file, helper-1.sh, helper-2.sh and so on within a test. The file is
    // closed before it is used, which flushes the script and matters because Linux refuses to
    // execute a file still open for writing. A failed assertion leaves only this function, not the
    // calling test.
    void useHelper(const QByteArray& body)
    {
        const QString path = homeDir() + QString("/helper-%1.sh").arg(++m_count);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MediaBridge::setHelperPath(path);
    }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    int m_count = 0;
};

} // namespace

TEST_F(MediaBridgeTest, InfoLinesAreReadAsTheProtocolSays)
{
    struct Case {
        const char* name;
        // The doubled backslash in the literals leaves a backslash and an n for the shell's printf
        // to turn into a line break. The text sits inside single quotes, so it can hold no single
        // quote, and a percent sign would start a conversion.
        QByteArray output; // printf format text
        std::function<void(const NowPlayingInfo&)> check;
    };
    const Case cases[] = {
        { "full answer",
            "title=Song\\nartist=Band\\nalbum=Record\\nduration=215.500000\\nelapsed=12.000000\\nrate=1.000000\\n"
            "timestamp=1773480600.250000\\nbundle=com.spotify.client\\nplaying=1\\nhasinfo=1\\n",
            [](const NowPlayingInfo& i) {
                EXPECT_EQ(i.title, "Song");
                EXPECT_EQ(i.artist, "Band");
                EXPECT_EQ(i.album, "Record");
                EXPECT_EQ(i.bundle, "com.spotify.client");
                EXPECT_DOUBLE_EQ(i.duration, 215.5);
                EXPECT_DOUBLE_EQ(i.elapsed, 12);
                EXPECT_DOUBLE_EQ(i.rate, 1);
                EXPECT_EQ(i.stamp.toMSecsSinceEpoch(), 1773480600250);
                EXPECT_TRUE(i.playing);
                EXPECT_TRUE(i.available);
                EXPECT_FALSE(i.fromPlayer);
            } },
        { "later duplicate wins, equals signs stay in the value",
            "title=First\\ntitle=a=b=c\\nplaying=1\\nplaying=0\\n",
            [](const NowPlayingInfo& i) {
                // The split is at the first equals sign, so title=a=b=c keeps a=b=c, and it
                // replaces the earlier First.
                EXPECT_EQ(i.title, "a=b=c");
                EXPECT_FALSE(i.playing);
            } },
        { "lines without an equals sign are skipped", "garbage\\ntitle=Song\\n\\n\\nartist\\n",
            [](const NowPlayingInfo& i) {
                EXPECT_EQ(i.title, "Song");
                EXPECT_TRUE(i.artist.isEmpty());
            } },
        { "bad and non-finite numbers read 0",
            "duration=long\\nelapsed=nan\\nrate=inf\\ntimestamp=soon\\ntitle=\\n",
            [](const NowPlayingInfo& i) {
                // nan and inf can parse as valid doubles, so a failed conversion is not the only
                // case that must end in 0.
                EXPECT_EQ(i.duration, 0);
                EXPECT_EQ(i.elapsed, 0);
                EXPECT_EQ(i.rate, 0);
                EXPECT_EQ(i.stamp, platform::distantPast());
                EXPECT_TRUE(i.title.isEmpty());
            } },
        { "zero timestamp is the distant past; only 1 plays", "timestamp=0.000000\\nplaying=true\\n",
            [](const NowPlayingInfo& i) {
                EXPECT_EQ(i.stamp, platform::distantPast());
                EXPECT_FALSE(i.playing);
            } },
        { "error=nolib alone", "error=nolib\\n",
            [](const NowPlayingInfo& i) {
                EXPECT_TRUE(i.available);
                EXPECT_TRUE(i.title.isEmpty());
                EXPECT_FALSE(i.playing);
            } },
        { "empty output", "",
            [](const NowPlayingInfo& i) {
                EXPECT_TRUE(i.available);
                // An empty answer from a helper that ran equals a default NowPlayingInfo in
                // everything but available.
                EXPECT_EQ(i, [] {
                    NowPlayingInfo d;
                    d.available = true;
                    return d;
                }());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useHelper("[ \"$1\" = ov_info ] && printf '" + c.output + "'");
        c.check(MediaBridge::info());
    }
}

TEST_F(MediaBridgeTest, ExitStatusIsIgnoredButFailedRunsAreUnavailable)
{
    useHelper("printf 'title=Song\\n'; echo noise >&2; exit 3");
    EXPECT_TRUE(MediaBridge::info().available);
    EXPECT_EQ(MediaBridge::info().title, "Song");

    MediaBridge::setHelperPath(homeDir() + "/no-such-helper");
    const NowPlayingInfo missing = MediaBridge::info();
    EXPECT_FALSE(missing.available);
    EXPECT_EQ(missing, NowPlayingInfo());
    EXPECT_FALSE(MediaBridge::run("ov_info").has_value());

    // The octal escapes print the bytes FF and FE, which never occur in UTF-8. The script itself
    // succeeds, so the encoding alone makes the run count as failed.
    useHelper("printf 'title=\\377\\376\\n'");
    EXPECT_FALSE(MediaBridge::info().available) << "output that is not UTF-8 counts as no output";
}

TEST_F(MediaBridgeTest, ArtworkTakesTheFirstArtLine)
{
    const QString png = homeDir() + "/cover.png";
    QImage cover(4, 3, QImage::Format_ARGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(cover.save(png));
    const QString junk = homeDir() + "/junk.bin";
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }

    struct Case {
        const char* name;
        QByteArray output;
        bool image;
    };
    // Only the first art line counts, even when it is empty: in the second case a good path
    // follows and must not be used.
    const Case cases[] = {
        { "first art line wins", "sent=1\\nart=" + png.toUtf8() + "\\nart=" + junk.toUtf8() + "\\n", true },
        { "empty path", "art=\\nart=" + png.toUtf8() + "\\n", false },
        { "no art line", "title=x\\n", false },
        { "not an image", "art=" + junk.toUtf8() + "\\n", false },
        { "missing file", "art=" + homeDir().toUtf8() + "/gone.png\\n", false },
        { "a folder", "art=" + homeDir().toUtf8() + "\\n", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useHelper("[ \"$1\" = ov_art ] && printf '" + c.output + "'");
        const QImage image = MediaBridge::artwork();
        EXPECT_EQ(!image.isNull(), c.image);
        if (c.image) {
            EXPECT_EQ(image.size(), QSize(4, 3));
        }
    }
    MediaBridge::setHelperPath(homeDir() + "/no-such-helper");
    EXPECT_TRUE(MediaBridge::artwork().isNull());
}

TEST_F(MediaBridgeTest, CommandsNameTheRequestAndSeekPassesTheTarget)
{
    const QString log = homeDir() + "/calls.log";
    // ${OV_SEEK-unset} prints unset only if the variable does not exist, so an empty value would
    // show as a difference. Appending keeps the calls in order.
    useHelper("echo \"$1 ${OV_SEEK-unset}\" >> '" + log.toUtf8() + "'");
    MediaBridge::toggle();
    MediaBridge::next();
    MediaBridge::previous();
    MediaBridge::seek(65.25);
    MediaBridge::seek(0.1);
    // Not a number, infinity and a negative target must be dropped before the helper is started:
    // the log below has no line for them.
    MediaBridge::seek(std::numeric_limits<double>::quiet_NaN());
    MediaBridge::seek(std::numeric_limits<double>::infinity());
    MediaBridge::seek(-3);
    // Targets are written in short form, 0.1 and not 0.100000.
    EXPECT_EQ(readAll(log), "ov_toggle unset\nov_next unset\nov_prev unset\nov_seek 65.25\nov_seek 0.1\n");
}
