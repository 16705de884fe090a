#include "ai_usage/CodexLogScanner.h"

#include "ai_usage/LogTree.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <simdjson.h>
#include <unistd.h>

QString CodexLogScanner::root(const QString& home) { return home + QStringLiteral("/.codex/sessions"); }

bool CodexLogScanner::read(const std::string& path, quint64 offset)
{
    m_buffer.resize(0); // keeps its capacity for the next file
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Read to the end, however far that is now: the file may have grown since it was listed. The
    // one byte beyond its known size is where the end shows, so a file that did not grow is read
    // into a buffer of its size, once, and the buffer grows only for one that did.
    qsizetype got = 0;
    m_buffer.resize(std::max<qsizetype>(qsizetype(st.st_size) - qsizetype(offset), 0) + 1);
    bool ok = true;
    while (true) {
        if (got == m_buffer.size())
            m_buffer.resize(got + 64 * 1024);
        const ssize_t n = ::pread(fd, m_buffer.data() + got, size_t(m_buffer.size() - got), off_t(offset + quint64(got)));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    m_buffer.truncate(got);
    m_bytesRead += quint64(got);
    return ok;
}

std::optional<CodexSnapshot> CodexLogScanner::snapshot(const std::vector<File>& newestFirst)
{
    std::optional<CodexSnapshot> result;
    const size_t count = std::min(newestFirst.size(), size_t(kSnapshotFiles));
    for (size_t i = 0; i < count; ++i) {
        const File& f = newestFirst[i];
        const quint64 offset = f.size < quint64(kTailBytes) ? 0 : f.size - quint64(kTailBytes);
        if (!read(f.path, offset))
            continue;
        qsizetype start = 0;
        if (offset > 0) {
            // A tail starts inside a line, maybe inside a character: it begins after the first
            // line feed.
            const qsizetype feed = m_buffer.indexOf('\n');
            start = feed < 0 ? m_buffer.size() : feed + 1;
        }
        const QByteArray text = QByteArray::fromRawData(m_buffer.constData() + start, m_buffer.size() - start);
        if (!simdjson::validate_utf8(text.constData(), size_t(text.size())))
            continue;
        const auto s = CodexLogic::latest(text);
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

    CodexUsage usage;
    usage.found = !files.empty();
    usage.snapshot = snapshot(files);

    const QDateTime local = now.toTimeZone(zone);
    const qint64 cutoffNs = local.addDays(-kHistoryDays).toMSecsSinceEpoch() * 1000000;
    const bool priced = prices.has_value();
    // Each model is looked up once per scan: the list is large.
    QHash<QString, std::optional<ModelRates>> rates;
    const CodexLogic::PriceLookup price = [&](const QString& model) -> std::optional<ModelRates> {
        if (!prices)
            return std::nullopt;
        if (!rates.contains(model))
            rates.insert(model, PriceList::rates(model, *prices));
        return rates.value(model);
    };
    CodexLogic::DayMap totals;
    for (const File& f : files) {
        if (f.modifiedNs < cutoffNs)
            continue;
        const auto [it, added] = m_cache.try_emplace(f.path);
        Totals& cached = it->second;
        if (added || cached.modifiedNs != f.modifiedNs || cached.size != f.size || cached.priced != priced) {
            cached = Totals { f.modifiedNs, f.size, priced, {} };
            // A file that cannot be read counts nothing until it changes.
            if (read(f.path, 0))
                CodexLogic::addDays(m_buffer, cached.days, price, zone);
        }
        CodexLogic::addInto(totals, cached.days);
    }

    // The buffer is kept for the next scan, but not at the size of one very long log.
    if (m_buffer.capacity() > kKeptBufferBytes)
        m_buffer = QByteArray();

    const QDate today = local.date();
    for (int offset = 1 - days; offset <= 0; ++offset) {
        const auto it = totals.find(today.addDays(offset).startOfDay(zone).toMSecsSinceEpoch());
        usage.days.append(it == totals.end() ? 0 : it->second.tokens);
        usage.cost.append(it == totals.end() ? 0.0 : it->second.cost);
    }
    return usage;
}
