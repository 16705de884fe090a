#include "ClaudeLogFixture.h"
#include "ai_usage/ClaudeLogScanner.h"
#include "ai_usage/LogTree.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace ClaudeLogFixture;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());
const QTimeZone kUtc = QTimeZone::utc();

class ClaudeLogScannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString project(const QString& folder = "-home-u-src-app", const QString& root = ".claude") const
    {
        return home.path() + "/" + root + "/projects/" + folder;
    }
    ClaudeStats scan(ClaudeLogScanner& scanner, const QDateTime& now = kNow, const QTimeZone& zone = kUtc) const
    {
        return scanner.scan(ClaudeLogScanner::roots(home.path()), now, zone);
    }
    ClaudeStats fresh(const QDateTime& now = kNow, const QTimeZone& zone = kUtc) const
    {
        ClaudeLogScanner scanner;
        return scan(scanner, now, zone);
    }

    QTemporaryDir home { testing::orvinta::homeDir() + "/claude-XXXXXX" };
};

TEST_F(ClaudeLogScannerTest, RootsAreTheClaudeEntriesWithProjects)
{
    QDir(home.path()).mkpath(".claude/projects");
    QDir(home.path()).mkpath(".claude-alt/projects");
    QDir(home.path()).mkpath(".claudeX/other");
    QDir(home.path()).mkpath("claude/projects");
    QStringList roots = ClaudeLogScanner::roots(home.path());
    roots.sort();
    EXPECT_EQ(roots, (QStringList { home.path() + "/.claude-alt/projects", home.path() + "/.claude/projects" }));
}

TEST_F(ClaudeLogScannerTest, CountsTodayAcrossTwoRoots)
{
    Line a;
    a.toolUses = 2;
    write(project() + "/a.jsonl", user("2026-03-14T08:59:00Z") + assistant(a));
    Line b;
    b.messageId = "msg_2";
    b.session = "s2";
    b.cacheCreation = 1000;
    b.cacheRead = 2000;
    b.usageExtra = R"("cache_creation":{"ephemeral_1h_input_tokens":400})";
    write(project("-home-u-src-tool", ".claude-alt") + "/b.jsonl", assistant(b));

    ClaudeLogScanner scanner;
    const ClaudeStats s = scan(scanner);
    EXPECT_EQ(s.messagesToday, 2);
    EXPECT_EQ(s.toolCallsToday, 2);
    EXPECT_EQ(s.sessionsToday, 2);
    EXPECT_EQ(s.tokensToday, 3000);
    EXPECT_EQ(s.dayAllTokens->at(34), 1500 + 1500 + 1000 + 2000);
    // b: 1000 in, 600 five-minute writes, 400 one-hour writes, 2000 reads, 500 out at the sonnet row.
    const double costB = (1000 * 3 + 600 * 3.75 + 400 * 6 + 2000 * 0.3 + 500 * 15) / 1e6;
    EXPECT_NEAR(*s.costToday, 0.0105 + costB, 1e-12);
    EXPECT_EQ(s.streak, 1);
    EXPECT_EQ(s.dayCounts[34], 2);
    EXPECT_EQ(scanner.events().size(), 2u);
}

TEST_F(ClaudeLogScannerTest, OneResponseWrittenAsSeveralLinesIsCostedOnce)
{
    Line l;
    l.toolUses = 1;
    write(project() + "/a.jsonl", assistant(l) + assistant(l) + assistant(l));
    ClaudeLogScanner scanner;
    const ClaudeStats s = scan(scanner);
    EXPECT_EQ(s.messagesToday, 3);
    EXPECT_EQ(s.toolCallsToday, 3);
    EXPECT_EQ(s.tokensToday, 1500);
    EXPECT_EQ(scanner.events().size(), 1u);
}

TEST_F(ClaudeLogScannerTest, ResponsesCountOncePerMessageAndRequestAcrossFiles)
{
    Line first;
    Line second = first;
    second.requestId = "req_2"; // the same message id under another request counts again
    Line noId = first;
    noId.messageId.clear(); // lines without a message id are never merged
    const QByteArray history = assistant(first) + assistant(second) + assistant(noId);
    write(project() + "/original.jsonl", history);
    // A resumed session starts with a verbatim copy of the earlier one.
    write(project() + "/resumed.jsonl", history + assistant(noId));
    ClaudeLogScanner scanner;
    const ClaudeStats s = scan(scanner);
    EXPECT_EQ(s.messagesToday, 7);
    EXPECT_EQ(s.tokensToday, 1500 * (2 + 3));
    EXPECT_EQ(scanner.events().size(), 5u);

    // Once the copy is gone, the original still counts.
    QFile::remove(project() + "/resumed.jsonl");
    const ClaudeStats after = scan(scanner);
    EXPECT_EQ(after.tokensToday, 1500 * 3);
    EXPECT_EQ(after, fresh());
}

TEST_F(ClaudeLogScannerTest, WaitsForAHalfWrittenLine)
{
    Line a;
    Line b;
    b.messageId = "msg_2";
    const QByteArray second = assistant(b);
    write(project() + "/a.jsonl", assistant(a) + second.left(40));
    ClaudeLogScanner scanner;
    EXPECT_EQ(scan(scanner).messagesToday, 1);
    append(project() + "/a.jsonl", second.mid(40));
    const ClaudeStats s = scan(scanner);
    EXPECT_EQ(s.messagesToday, 2);
    EXPECT_EQ(s.tokensToday, 3000);
    EXPECT_EQ(s, fresh());
}

// Lines no buffer should hold are passed over, each once: one longer than the bound between
// responses, one still being written when a scan comes, and a 64 GB log that is all hole. The
// responses around them count, also those written after them.
TEST_F(ClaudeLogScannerTest, PassesOverLinesLongerThanTheBound)
{
    Line a;
    Line b;
    b.messageId = "msg_2";
    Line c;
    c.messageId = "msg_3";
    Line d;
    d.messageId = "msg_4";
    // An assistant line, so that it would count were it read.
    QByteArray huge = assistant(c);
    huge.replace("Done", QByteArray(qsizetype(LogTree::kMaxLineBytes), 'x'));
    write(project() + "/a.jsonl", assistant(a) + huge + assistant(b));
    write(project() + "/growing.jsonl", huge.left(huge.size() - 20));
    QFile sparse(project() + "/huge.jsonl");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(64LL << 30));
    sparse.close();

    ClaudeLogScanner scanner;
    const ClaudeStats first = scan(scanner);
    EXPECT_EQ(first.messagesToday, 2);
    EXPECT_EQ(first.tokensToday, 3000);
    // The long line ends and a response follows it.
    append(project() + "/growing.jsonl", huge.right(20) + assistant(d));
    const ClaudeStats second = scan(scanner);
    EXPECT_EQ(second.messagesToday, 3);
    EXPECT_EQ(second.tokensToday, 4500);
    EXPECT_EQ(scanner.events().size(), 3u);
}

TEST_F(ClaudeLogScannerTest, ReadsAShrunkFileAgainFromTheStart)
{
    Line a;
    Line b;
    b.messageId = "msg_2";
    b.timestamp = "2026-03-13T09:00:00Z";
    write(project() + "/a.jsonl", assistant(a) + assistant(b));
    ClaudeLogScanner scanner;
    EXPECT_EQ(scan(scanner).dayCounts[33], 1);
    // Replaced by a shorter file holding only the first response: yesterday's figures go.
    write(project() + "/a.jsonl", assistant(a));
    const ClaudeStats s = scan(scanner);
    EXPECT_EQ(s.dayCounts[33], 0);
    EXPECT_EQ(s.tokensToday, 1500);
    EXPECT_EQ(s, fresh());
}

TEST_F(ClaudeLogScannerTest, SkipsOnlyTheLineWithABadByte)
{
    Line a;
    Line b;
    b.messageId = "msg_2";
    Line c;
    c.messageId = "msg_3";
    QByteArray bad = assistant(b);
    bad.replace("Done", "D\xff\xfe");
    write(project() + "/a.jsonl", assistant(a) + bad + assistant(c));
    const ClaudeStats s = fresh();
    EXPECT_EQ(s.messagesToday, 2);
    EXPECT_EQ(s.tokensToday, 3000);
}

TEST_F(ClaudeLogScannerTest, IgnoresLinesThatAreNotCostedAssistantLines)
{
    Line spaced;
    QByteArray spacedLine = assistant(spaced);
    spacedLine.replace(R"("type":"assistant")", R"("type": "assistant")");
    Line noStamp;
    QByteArray noStampLine = assistant(noStamp);
    noStampLine.replace("timestamp", "time");
    Line notJson;
    QByteArray brokenLine = assistant(notJson);
    brokenLine.replace(R"({"parentUuid")", R"([{"parentUuid")");
    Line unpriced;
    unpriced.messageId = "msg_9";
    unpriced.model = "<synthetic>";
    write(project() + "/a.jsonl", user("2026-03-14T09:00:00Z") + spacedLine + noStampLine + brokenLine + assistant(unpriced));
    ClaudeLogScanner scanner;
    const ClaudeStats s = scan(scanner);
    // The line that is no JSON object still counts as a message, but nothing else.
    EXPECT_EQ(s.messagesToday, 2);
    EXPECT_EQ(s.sessionsToday, 1);
    EXPECT_EQ(s.tokensToday, 1500);
    EXPECT_EQ(*s.costToday, 0);
    // An unpriced model still adds a weightless event.
    ASSERT_EQ(scanner.events().size(), 1u);
    EXPECT_EQ(scanner.events()[0].weight, 0);
}

struct StampCase {
    const char* zone;
    const char* now; // local date-time of the scan
    const char* stamp;
    int slot; // -1: ignored
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.zone << ' ' << c.stamp; }

class ClaudeLogStampTest : public ClaudeLogScannerTest, public ::testing::WithParamInterface<StampCase> { };

TEST_P(ClaudeLogStampTest, DatesLinesInTheLocalDay)
{
    const StampCase& c = GetParam();
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    const QDateTime now = QDateTime::fromString(c.now, Qt::ISODate);
    const QDateTime localNow(now.date(), now.time(), zone);
    Line l;
    l.timestamp = c.stamp;
    write(project() + "/a.jsonl", assistant(l), QIODevice::WriteOnly, localNow);
    const ClaudeStats s = fresh(localNow, zone);
    QList<qint64> expected(35, 0);
    if (c.slot >= 0)
        expected[c.slot] = 1;
    EXPECT_EQ(s.dayCounts, expected) << c.stamp;
}

INSTANTIATE_TEST_SUITE_P(Zones, ClaudeLogStampTest,
    ::testing::Values(StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-14T00:00:00Z", 34 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-13T23:59:59.999Z", 33 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-13T23:59:59.999999Z", 33 },
        // The offset is honoured: 01:30 at +02:00 is still yesterday in UTC.
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-14T01:30:00+02:00", 33 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-13T22:30:00-02:00", 34 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-14 00:00:00Z", -1 },
        // Without a zone it is UTC, with or without a fraction.
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-14T00:00:00", 34 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-13T23:59:59.999", 33 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-03-29T22:30:00", 34 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-14T00:00", -1 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-02-30T00:00:00Z", -1 },
        // 35-day edges: the oldest slot starts 34 days before today; tomorrow is not counted yet.
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-02-08T00:00:00Z", 0 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-02-07T23:59:59.999Z", -1 },
        StampCase { "UTC", "2026-03-14T10:00:00", "2026-03-15T00:00:00Z", -1 },
        // Berlin moves to summer time on 29 March 2026.
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-03-29T22:30:00Z", 34 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-03-29T21:59:59.500Z", 33 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-03-28T23:30:00Z", 33 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-03-28T22:59:59Z", 32 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-02-23T23:00:00Z", 0 },
        StampCase { "Europe/Berlin", "2026-03-30T12:00:00", "2026-02-23T22:59:59Z", -1 }));

TEST_F(ClaudeLogScannerTest, SkipsOldFilesAndNeverFollowsLinks)
{
    Line l;
    write(project() + "/a.jsonl", assistant(l));
    // Untouched for longer than the 35 days: never read.
    write(project() + "/old.jsonl", assistant(l) + assistant(l), QIODevice::WriteOnly, kNow.addDays(-40));
    // A loop back to the root and a link to a log elsewhere.
    ASSERT_EQ(::symlink("..", QFile::encodeName(project() + "/loop").constData()), 0);
    write(home.path() + "/elsewhere/x.jsonl", assistant(l));
    ASSERT_EQ(::symlink(QFile::encodeName(home.path() + "/elsewhere/x.jsonl").constData(),
                  QFile::encodeName(project() + "/link.jsonl").constData()),
        0);
    write(project() + "/notes.JSONL", assistant(l));
    const ClaudeStats s = fresh();
    EXPECT_EQ(s.messagesToday, 1);
}

TEST_F(ClaudeLogScannerTest, ProjectAndStreak)
{
    struct Case {
        QString folder;
        QList<int> days; // days before today with activity
        QString project;
        qint64 streak;
    };
    const Case cases[] {
        { "-home-u-src-app", { 0, 1, 2, 3, 4, 6 }, "app", 5 },
        { "-home-u-src-app", { 1, 2, 3, 4 }, "\u2014", 4 },
        { "-home-u-src-app", { 0, 2 }, "app", 1 },
        { "---", { 2, 3 }, "\u2014", 0 },
        { "---", { 0 }, "---", 1 },
    };
    for (const Case& c : cases) {
        QDir(home.path() + "/.claude").removeRecursively();
        QByteArray data;
        int n = 0;
        for (int day : c.days) {
            Line l;
            l.messageId = QString("m%1").arg(n++);
            l.timestamp = kNow.addDays(-day).toString(Qt::ISODate);
            data += assistant(l);
        }
        write(project(c.folder) + "/a.jsonl", data);
        const ClaudeStats s = fresh();
        EXPECT_EQ(s.project, c.project) << c.folder.toStdString();
        EXPECT_EQ(s.streak, c.streak) << c.days.size();
    }
}

TEST_F(ClaudeLogScannerTest, AllThirtyFiveDaysGiveAStreakOf35AndThirtyDayTotals)
{
    QByteArray data;
    for (int day = 0; day < 35; ++day) {
        Line l;
        l.messageId = QString("m%1").arg(day);
        l.timestamp = kNow.addDays(-day).toString(Qt::ISODate);
        data += assistant(l);
    }
    write(project() + "/a.jsonl", data);
    const ClaudeStats s = fresh();
    EXPECT_EQ(s.streak, 35);
    EXPECT_EQ(s.tokens30, 30 * 1500);
    EXPECT_NEAR(*s.cost30, 30 * 0.0105, 1e-12);
}

TEST_F(ClaudeLogScannerTest, AbsurdCountsSaturate)
{
    Line l;
    l.input = std::numeric_limits<qint64>::max();
    l.output = std::numeric_limits<qint64>::max();
    l.model = "claude-opus-4-1";
    write(project() + "/a.jsonl", assistant(l));
    QByteArray huge = assistant(l);
    huge.replace("\"msg_1\"", "\"msg_2\"");
    huge.replace(QByteArray::number(std::numeric_limits<qint64>::max()), "99999999999999999999");
    append(project() + "/a.jsonl", huge);
    const ClaudeStats s = fresh();
    EXPECT_EQ(s.tokensToday, std::numeric_limits<qint64>::max());
    EXPECT_EQ(s.tokens30, std::numeric_limits<qint64>::max());
    EXPECT_GT(*s.costToday, 1e14);
}

// Random trees changed step by step: the incremental scanner always matches a fresh one.
TEST_F(ClaudeLogScannerTest, IncrementalScansEqualFreshScansOnGeneratedTrees)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        QDir(home.path() + "/.claude").removeRecursively();
        QDir(home.path() + "/.claude-b").removeRecursively();
        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        QStringList paths;
        for (int i = 0; i < 8; ++i)
            paths << project(QString("-p%1").arg(pick(3)), i % 2 ? ".claude" : ".claude-b") + QString("/f%1.jsonl").arg(i);
        const auto randomLine = [&] {
            Line l;
            l.messageId = pick(5) ? QString("msg_%1").arg(pick(40)) : QString();
            l.requestId = QString("req_%1").arg(pick(2));
            l.session = QString("s%1").arg(pick(4));
            l.timestamp = kNow.addSecs(-pick(40 * 86400)).toString(Qt::ISODateWithMs);
            l.input = pick(5000);
            l.output = pick(5000);
            l.toolUses = pick(3);
            l.model = pick(2) ? "claude-opus-4-5" : "claude-haiku-4-5";
            return pick(6) ? assistant(l) : user(l.timestamp);
        };
        ClaudeLogScanner scanner;
        for (int step = 0; step < 25; ++step) {
            const QString& path = paths[pick(paths.size())];
            switch (pick(5)) {
            case 0:
                QFile::remove(path);
                break;
            case 1: {
                QFile f(path);
                if (f.exists())
                    f.resize(f.size() / 2); // may cut a line in two
                break;
            }
            default: {
                QByteArray data;
                for (int i = pick(6); i >= 0; --i)
                    data += randomLine();
                if (!pick(4))
                    data.chop(pick(30) + 1); // an unfinished last line
                append(path, data);
            }
            }
            ASSERT_EQ(scan(scanner), fresh()) << "seed " << seed << " step " << step;
            ClaudeLogScanner other;
            scan(other);
            ASSERT_EQ(scanner.events(), other.events());
        }
    }
}

} // namespace
