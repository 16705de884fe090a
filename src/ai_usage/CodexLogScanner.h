#pragma once

#include "ai_usage/CodexLogic.h"
#include "ai_usage/PriceList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::RegularFile {
class LineReader;
}

// What one scan of the Codex logs found.
struct CodexUsage {
    std::optional<CodexSnapshot> snapshot;
    // At least one log file exists, of any age.
    bool found = false;
    // Tokens and US dollars per day, oldest first, the last entry today.
    QList<qint64> days;
    QList<double> cost;
};

// Reads the Codex session logs: the rate-limit snapshot from the tails of the three newest files,
// and the day totals of every file changed in the last 31 days. What a file gave is remembered
// with its modification time, size and whether it was priced, so an unchanged file is not read
// again. Files are read in bounded chunks (a line over the bound is passed over), several at a
// time. Not thread-safe: one scanner lives on one queue.
class CodexLogScanner {
public:
    static constexpr qint64 kTailBytes = 400000;
    static constexpr int kSnapshotFiles = 3;
    static constexpr int kHistoryDays = 31;
    // Threads of the background pool that read beside the scan's own.
    static constexpr int kHelpers = 5;

    // The log folder below a home folder.
    static QString root(const QString& home);

    // prices is the model price list, when there is one; days counts in zone as of now.
    CodexUsage scan(const QString& root, const std::optional<PriceList::Table>& prices, const QDateTime& now,
        const QTimeZone& zone, int days);

private:
    struct File {
        std::string path;
        qint64 modifiedNs = 0;
        quint64 size = 0;
    };
    struct Totals {
        qint64 modifiedNs = 0;
        quint64 size = 0;
        bool priced = false;
        CodexLogic::DayMap days;
    };

    static std::optional<CodexSnapshot> snapshot(const std::vector<File>& newestFirst, platform::RegularFile::LineReader& reader);

    std::unordered_map<std::string, Totals> m_cache;
};
