#include "ai_usage/CodexLogScanner.h"

#include "ai_usage/FileFanOut.h"
#include "ai_usage/LogTree.h"
#include "platform/RegularFile.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <mutex>
#include <simdjson.h>

using platform::RegularFile::LinePosition;
using platform::RegularFile::LineReader;
using platform::RegularFile::Status;

QString CodexLogScanner::root(const QString& home) { return home + QStringLiteral("/.codex/sessions"); }

std::optional<CodexSnapshot> CodexLogScanner::snapshot(const std::vector<File>& newestFirst, LineReader& reader)
{
    std::optional<CodexSnapshot> result;
    const size_t count = std::min(newestFirst.size(), size_t(kSnapshotFiles));
    for (size_t i = 0; i < count; ++i) {
        const File& f = newestFirst[i];
        const quint64 offset = f.size < quint64(kTailBytes) ? 0 : f.size - quint64(kTailBytes);
        // A tail starts inside a line, maybe inside a character: it begins after the first line feed.
        std::optional<CodexSnapshot> s;
        bool valid = true;
        const auto lines = reader.read(f.path, LinePosition { offset, offset > 0 }, LineReader::LastLine::Counts,
            [&](const char* text, size_t length) {
                // Runs end at line feeds, so the tail is valid UTF-8 when each run is.
                valid = valid && simdjson::validate_utf8(text, length);
                if (valid)
                    s = CodexLogic::latest(QByteArray::fromRawData(text, qsizetype(length)), std::move(s));
            });
        if (lines.status != Status::Read || !valid)
            continue;
        if (s && (s->primary || s->secondary))
            return s;
        if (!result)
            result = s;
    }
    return result;
}

CodexUsage CodexLogScanner::scan(const QString& root, const std::optional<PriceList::Table>& prices, const QDateTime& now,
    const QTimeZone& zone, int days)
{
    std::vector<File> files;
    LogTree::walk(QFile::encodeName(root).toStdString(), ".jsonl", [&](const std::string& path, std::string_view, const struct stat& st) {
        files.push_back({ path, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, st.st_size > 0 ? quint64(st.st_size) : 0 });
    });
    std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.modifiedNs > b.modifiedNs; });

    // One reader per thread reading at a time, each with its buffer.
    std::vector<LineReader> readers(kHelpers + 1, LineReader(LogTree::kChunkBytes, LogTree::kMaxLineBytes, &platform::SerialQueue::quitting));
    CodexUsage usage;
    usage.found = !files.empty();
    usage.snapshot = snapshot(files, readers[0]);

    const QDateTime local = now.toTimeZone(zone);
    const qint64 cutoffNs = local.addDays(-kHistoryDays).toMSecsSinceEpoch() * 1000000;
    const bool priced = prices.has_value();
    // Each model is looked up once per scan: the list is large.
    std::mutex ratesMutex;
    QHash<QString, std::optional<ModelRates>> rates;
    const CodexLogic::PriceLookup price = [&](const QString& model) -> std::optional<ModelRates> {
        if (!prices)
            return std::nullopt;
        std::lock_guard lock(ratesMutex);
        auto it = rates.find(model);
        if (it == rates.end())
            it = rates.insert(model, PriceList::rates(model, *prices));
        return *it;
    };
    // The recent files' entries, newest first; those to read again are made empty here, so the
    // readers each touch only their own.
    std::vector<const Totals*> recent;
    std::vector<std::pair<const File*, Totals*>> stale;
    for (const File& f : files) {
        if (f.modifiedNs < cutoffNs)
            continue;
        const auto [it, added] = m_cache.try_emplace(f.path);
        Totals& cached = it->second;
        if (added || cached.modifiedNs != f.modifiedNs || cached.size != f.size || cached.priced != priced) {
            cached = Totals { f.modifiedNs, f.size, priced, {} };
            stale.emplace_back(&f, &cached);
        }
        recent.push_back(&cached);
    }
    FileFanOut::run(stale.size(), kHelpers, [&](size_t item, int worker) {
        const auto& [file, cached] = stale[item];
        CodexLogic::DayCounter counter(price, zone);
        const auto lines = readers[size_t(worker)].read(file->path, {}, LineReader::LastLine::Counts,
            [&](const char* text, size_t length) { counter.add(std::string_view(text, length)); });
        // A file that cannot be read counts nothing until it changes.
        if (lines.status == Status::Read)
            cached->days = counter.days();
    });
    // Summed in the order of the files, so the cost's rounding does not hang on the threads.
    CodexLogic::DayMap totals;
    for (const Totals* cached : recent)
        CodexLogic::addInto(totals, cached->days);

    const QDate today = local.date();
    for (int offset = 1 - days; offset <= 0; ++offset) {
        const auto it = totals.find(today.addDays(offset).startOfDay(zone).toMSecsSinceEpoch());
        usage.days.append(it == totals.end() ? 0 : it->second.tokens);
        usage.cost.append(it == totals.end() ? 0.0 : it->second.cost);
    }
    return usage;
}
