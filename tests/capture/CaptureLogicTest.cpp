/*
 * Runs tables of inputs and expected results through the helpers that build the capture tool's
 * command line, name the files and word the clock and age texts, and through the parser that reads
 * such a command line back. The date, zone, taken names and list limit are handed in as arguments,
 * so no test here waits or depends on the current time. The argument lists expected from the
 * builder in the first test are the same forms the parser must accept in the last one, so a change
 * to one side has to be made on the other as well.
 */
#include "capture/CaptureLogic.h"
#include "capture/CaptureToolRequest.h"
#include "capture/RecentCaptures.h"

#include <QSet>
#include <QTimeZone>
#include <gmock/gmock.h>

namespace {

TEST(CaptureLogic, ArgumentsPerModeSavedOrCopied)
{
    // An empty path means copying: "-c" then leads the list and no file name follows. With a path
    // there is no "-c" and the path comes last, as one argument even with a space in it, so
    // nothing may quote or split it.
    struct Case {
        CaptureMode mode;
        std::optional<QString> path;
        QStringList expected;
    };
    const QString p = "/home/u/Desktop/a b.png";
    for (const Case& c : std::vector<Case> {
             { CaptureMode::selection, p, { "-i", p } },
             { CaptureMode::selection, std::nullopt, { "-c", "-i" } },
             { CaptureMode::window, p, { "-i", "-w", p } },
             { CaptureMode::window, std::nullopt, { "-c", "-i", "-w" } },
             { CaptureMode::screen, p, { "-x", p } },
             { CaptureMode::screen, std::nullopt, { "-c", "-x" } },
         })
        EXPECT_EQ(CaptureLogic::arguments(c.mode, c.path), c.expected) << CaptureModes::rawValue(c.mode).toStdString();
    // A recording takes a path and has no copying form; "-v" comes before "-x", the order the
    // parser insists on.
    EXPECT_EQ(CaptureLogic::recordingArguments(p), (QStringList { "-v", "-x", p }));
}

TEST(CaptureLogic, ModesInButtonOrderWithTitlesAndSymbols)
{
    // Joining title and symbol into one text per mode lets a single comparison check the order,
    // the titles and the symbols together.
    QStringList seen;
    for (CaptureMode m : CaptureModes::all())
        seen << CaptureModes::title(m) + "/" + CaptureModes::icon(m);
    EXPECT_EQ(seen, (QStringList { "Selection/viewfinder", "Window/macwindow", "Screen/display" }));
}

TEST(CaptureLogic, FileNamesCarryTheTimeInTheGivenZone)
{
    struct Case {
        QDateTime date;
        QTimeZone zone;
        QString prefix, ext, expected;
    };
    // Tokyo is nine hours ahead of UTC, so 15:00 on 31 December becomes 00:00 on 1 January of the
    // next year. The 999 ms in that row are dropped, not rounded up to 00.00.01.
    const QTimeZone tokyo("Asia/Tokyo");
    const QTimeZone utc = QTimeZone::utc();
    for (const Case& c : std::vector<Case> {
             { QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), utc), utc, "Orvinta Shot", "png",
                 "Orvinta Shot 2025-03-07 at 14.05.09.png" },
             // Past midnight in Tokyo: the day and hour follow the zone, 24-hour clock.
             { QDateTime(QDate(2025, 12, 31), QTime(15, 0, 0, 999), utc), tokyo, "Orvinta Recording", "mov",
                 "Orvinta Recording 2026-01-01 at 00.00.00.mov" },
             { QDateTime(QDate(2025, 6, 1), QTime(23, 59, 59), utc), utc, "Orvinta Shot", "png",
                 "Orvinta Shot 2025-06-01 at 23.59.59.png" },
         })
        EXPECT_EQ(CaptureLogic::fileName(c.prefix, c.ext, c.date, c.zone), c.expected);
}

TEST(CaptureLogic, FreeNameNumbersATakenName)
{
    struct Case {
        QString name;
        QSet<QString> taken;
        QString expected;
    };
    // Numbering starts at 2 and stops at the first free name: with the plain name, (2) and (3)
    // taken, the result is (4). The number goes before the extension, or at the end when there is
    // none. The helper learns what is taken through the callback, so a set can take the place of a
    // folder here.
    for (const Case& c : std::vector<Case> {
             { "Shot.png", {}, "Shot.png" },
             { "Shot.png", { "Shot.png" }, "Shot (2).png" },
             { "Shot.png", { "Shot.png", "Shot (2).png", "Shot (3).png" }, "Shot (4).png" },
             // Only the last dot separates the extension.
             { "Orvinta Shot 2025-03-07 at 14.05.09.png", { "Orvinta Shot 2025-03-07 at 14.05.09.png" },
                 "Orvinta Shot 2025-03-07 at 14.05.09 (2).png" },
             { "noext", { "noext" }, "noext (2)" },
         })
        EXPECT_EQ(CaptureLogic::freeName(c.name, [&](const QString& n) { return c.taken.contains(n); }), c.expected);
}

TEST(CaptureLogic, ClockAndMovieNames)
{
    // Minutes are not carried into hours: 4500 s is 75 times 60, so it reads 75:00. Seconds are
    // padded to two digits, minutes are not, and a negative count reads as zero.
    for (const auto& [seconds, text] : std::vector<std::pair<int, QString>> {
             { 0, "0:00" }, { 7, "0:07" }, { 75, "1:15" }, { 750, "12:30" }, { 4500, "75:00" }, { -3, "0:00" } })
        EXPECT_EQ(CaptureLogic::clockText(seconds), text) << seconds;
    // The ending is compared without regard to case and must be the last one: "a.mov.png" is a
    // picture, and a file just called "mov" has no ending at all.
    for (const auto& [path, movie] : std::vector<std::pair<QString, bool>> { { "/d/clip.MOV", true }, { "/d/a.mov", true },
             { "/d/a.Mov", true }, { "/d/a.png", false }, { "/d/mov", false }, { "/d/a.mov.png", false } })
        EXPECT_EQ(CaptureLogic::isMovie(path), movie) << path.toStdString();
}

TEST(RecentCaptures, AddingMovesToFrontAndCaps)
{
    struct Case {
        QString path;
        QStringList list;
        int limit;
        QStringList expected;
    };
    const QStringList eight { "1", "2", "3", "4", "5", "6", "7", "8" };
    // The new path is put in front, its earlier copies are dropped, and the rest keep their order
    // before the list is cut to the limit. Adding "5" to the full eight therefore pushes nothing
    // out, and a limit of 0 leaves an empty list even for the new path.
    for (const Case& c : std::vector<Case> {
             { "a", {}, 8, { "a" } },
             { "b", { "a" }, 8, { "b", "a" } },
             // Already listed: moved to the front, never twice.
             { "c", { "a", "c", "b", "c" }, 8, { "c", "a", "b" } },
             // A ninth distinct capture pushes out the oldest.
             { "9", eight, 8, { "9", "1", "2", "3", "4", "5", "6", "7" } },
             { "5", eight, 8, { "5", "1", "2", "3", "4", "6", "7", "8" } },
             // Exact text comparison.
             { "/a/B.png", { "/a/b.png" }, 8, { "/a/B.png", "/a/b.png" } },
             { "x", { "a" }, 0, {} },
         })
        EXPECT_EQ(RecentCaptures::adding(c.path, c.list, c.limit), c.expected) << c.path.toStdString();
}

TEST(RecentCaptures, AgeTexts)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
    struct Case {
        qint64 ms;
        QString expected;
    };
    // The age is subtracted from now, so -5000 is a time five seconds ahead, which still reads
    // "Just now". Units are cut off, not rounded: 59,999 ms is not yet a minute, and
    // 3,000,000,000,000 ms divided by 86,400,000 is 34,722.2, shown as 34722 days.
    for (const Case& c : std::vector<Case> {
             { -5000, "Just now" },
             { 0, "Just now" },
             { 59'999, "Just now" },
             { 60'000, "1 min ago" },
             { 3'599'000, "59 min ago" },
             { 3'600'000, "1 h ago" },
             { 86'399'000, "23 h ago" },
             { 86'400'000, "1 d ago" },
             { 172'800'000, "2 d ago" },
             { 3'000'000'000'000, "34722 d ago" },
         })
        EXPECT_EQ(RecentCaptures::age(now.addMSecs(-c.ms), now), c.expected) << c.ms;
}

} // namespace

namespace {

TEST(CaptureToolRequest, AcceptsExactlyTheCaptureForms)
{
    using K = CaptureToolRequest::Kind;
    // A kind of nullopt marks a list the parser must refuse; copy and path are then not compared.
    // Accepted lists have either "-c" or a path that is not empty, never both, and the options in
    // one fixed order: "-i -w" passes while "-w -i" does not.
    struct Case {
        QStringList args;
        std::optional<K> kind;
        bool copy = false;
        QString path;
    };
    for (const Case& c : std::vector<Case> {
             { { "-x", "/d/a.png" }, K::screen, false, "/d/a.png" },
             { { "-c", "-x" }, K::screen, true, "" },
             { { "-i", "/d/a.png" }, K::selection, false, "/d/a.png" },
             { { "-c", "-i" }, K::selection, true, "" },
             { { "-i", "-w", "/d/a b.png" }, K::window, false, "/d/a b.png" },
             { { "-c", "-i", "-w" }, K::window, true, "" },
             { { "-v", "-x", "/d/r.mov" }, K::recording, false, "/d/r.mov" },
             // A path may look like an option once the options are over.
             { { "-x", "-weird.png" }, K::screen, false, "-weird.png" },
             { { "-x", "-w" }, std::nullopt, false, "" },
             { {}, std::nullopt, false, "" },
             { { "-x" }, std::nullopt, false, "" },
             { { "-c", "-x", "/d/a.png" }, std::nullopt, false, "" },
             { { "-c", "-v", "-x" }, std::nullopt, false, "" },
             { { "-w", "-i", "/d/a.png" }, std::nullopt, false, "" },
             { { "-x", "/d/a.png", "/d/b.png" }, std::nullopt, false, "" },
             { { "-x", "" }, std::nullopt, false, "" },
             { { "-q", "/d/a.png" }, std::nullopt, false, "" },
         }) {
        const auto r = CaptureToolRequest::parse(c.args);
        // Must come before r and c.kind are dereferenced: once both are known to agree, the check
        // on r below covers the two of them.
        ASSERT_EQ(r.has_value(), c.kind.has_value()) << c.args.join(' ').toStdString();
        if (!r)
            continue;
        EXPECT_EQ(r->kind, *c.kind);
        EXPECT_EQ(r->copy, c.copy);
        EXPECT_EQ(r->path, c.path);
    }
}

} // namespace
