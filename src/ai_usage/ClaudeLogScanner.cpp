#include "ai_usage/ClaudeLogScanner.h"

#include "ai_usage/ClaudePricing.h"
#include "ai_usage/InternetDateTime.h"
#include "ai_usage/LogTree.h"
#include "ai_usage/TextFind.h"
#include "platform/RegularFile.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <simdjson.h>
#include <sys/stat.h>
#include <tuple>
#include <unordered_set>

namespace {

using Wide = __int128;
namespace od = simdjson::ondemand;
using platform::RegularFile::LinePosition;
using platform::RegularFile::LineReader;

// Lines are parsed where the reader hands them over, its padding serving as the parser's.
static_assert(simdjson::SIMDJSON_PADDING <= LineReader::kPadding);

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr std::string_view kAssistant = "\"type\":\"assistant\"";
constexpr std::string_view kTimestamp = "\"timestamp\":\"";
// Far longer than any date-time; a value without its closing quote this soon is no timestamp.
constexpr size_t kTimestampLimit = 64;

const char* findAssistant(const char* text, size_t length) { return TextFind::find(text, length, kAssistant, 2, 11); }
const char* findTimestamp(const char* text, size_t length) { return TextFind::find(text, length, kTimestamp, 3, 9); }

// A date-time the strict reading refuses, such as one written without a zone, is read as UTC from
// its first 19 characters.
std::optional<qint64> stampTime(std::string_view text)
{
    if (const auto ms = InternetDateTime::parse(text))
        return ms;
    constexpr size_t kSeconds = 19;
    if (text.size() < kSeconds)
        return std::nullopt;
    char utc[kSeconds + 1];
    std::memcpy(utc, text.data(), kSeconds);
    utc[kSeconds] = 'Z';
    return InternetDateTime::parse(std::string_view(utc, sizeof utc));
}

qint64 saturate(Wide v) { return v > kMax ? kMax : v < kMin ? kMin : qint64(v); }

// Prices in thousandths of a dollar per million tokens: whole numbers for every row, so costs
// sum exactly, in billionths of a dollar, whatever the order of the files.
struct MilliRates {
    qint64 input, write5m, write1h, read, output;
};

std::optional<MilliRates> milliRates(const std::optional<ClaudePricing::Rates>& r)
{
    if (!r)
        return std::nullopt;
    const auto milli = [](double v) { return qint64(std::llround(v * 1000.0)); };
    return MilliRates { milli(r->input), milli(r->write5m), milli(r->write1h), milli(r->read), milli(r->output) };
}

// The tokens of one response, counted once.
struct Use {
    qint64 ms = 0;
    qint64 day = 0; // Julian day in the scan's time zone
    qint64 tokens = 0;
    qint64 allTokens = 0;
    Wide costNano = 0;
    // A line with the id but no usage marks the response as seen without counting anything.
    bool counts = false;

    auto order() const { return std::tie(ms, tokens, allTokens, costNano); }
};

struct DayAgg {
    qint64 messages = 0;
    qint64 toolCalls = 0;
    std::vector<std::string> sessions;
};

struct FileAgg {
    // Where the next read begins: after the last whole line, or inside a line passed over.
    LinePosition position;
    qint64 modifiedMs = kMin;
    dev_t device = 0;
    ino_t inode = 0;
    std::string project;
    std::map<qint64, DayAgg> days;
    // The first use of each message id + request id in this file.
    std::unordered_map<std::string, Use> responses;
    // Uses of lines without a message id, never merged.
    std::vector<Use> loose;
    quint64 generation = 0;
};

// The 35 local days of a scan: slot 0 is the oldest, slot 34 today.
struct Frame {
    QTimeZone zone;
    qint64 today = 0;
    qint64 bounds[ClaudeStats::kDays + 1] = {}; // local midnights of each slot and of tomorrow

    static constexpr qint64 kTooOld = kMin;

    bool operator==(const Frame& o) const { return zone == o.zone && today == o.today; }

    // The Julian day of an instant; kTooOld before slot 0.
    qint64 dayOf(qint64 ms) const
    {
        if (ms < bounds[0])
            return kTooOld;
        if (ms < bounds[ClaudeStats::kDays]) {
            const qint64* slot = std::upper_bound(bounds, bounds + ClaudeStats::kDays + 1, ms) - 1;
            return today - (ClaudeStats::kDays - 1) + (slot - bounds);
        }
        return QDateTime::fromMSecsSinceEpoch(ms, zone).date().toJulianDay();
    }
    int slotOf(qint64 day) const
    {
        const qint64 slot = day - (today - (ClaudeStats::kDays - 1));
        return slot >= 0 && slot < ClaudeStats::kDays ? int(slot) : -1;
    }
};

Frame makeFrame(const QDateTime& now, const QTimeZone& zone)
{
    Frame f;
    f.zone = zone;
    const QDate today = now.toTimeZone(zone).date();
    f.today = today.toJulianDay();
    for (int i = 0; i <= ClaudeStats::kDays; ++i)
        f.bounds[i] = today.addDays(i - (ClaudeStats::kDays - 1)).startOfDay(zone).toMSecsSinceEpoch();
    return f;
}

// A whole number under a usage key; nothing for a fraction, text or anything else.
std::optional<qint64> integer(od::value v)
{
    od::number n;
    if (v.get_number().get(n))
        return std::nullopt;
    switch (n.get_number_type()) {
    case od::number_type::signed_integer:
        return n.get_int64();
    case od::number_type::unsigned_integer:
        return n.get_uint64() > quint64(kMax) ? kMax : qint64(n.get_uint64());
    case od::number_type::floating_point_number: {
        const double d = n.get_double();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

qint64 integerOr0(od::value v) { return integer(v).value_or(0); }

// What one assistant line's JSON holds, read in one pass over the fields the summary needs.
struct LineFields {
    std::string_view sessionId;
    bool hasSession = false;
    std::string_view requestId;
    bool messageIsObject = false;
    std::string_view messageId;
    bool hasMessageId = false;
    std::string_view model;
    bool hasUsage = false;
    qint64 input = 0, output = 0, cacheCreation = 0, cacheRead = 0, oneHour = 0;
    std::optional<qint64> fiveMinutes;
    bool hasCacheObject = false;
    bool contentCounts = false;
    qint64 toolUses = 0;
};

simdjson::error_code readUsage(od::object usage, LineFields& out)
{
    for (auto field : usage) {
        std::string_view key;
        if (auto e = field.unescaped_key().get(key))
            return e;
        if (key == "input_tokens")
            out.input = integerOr0(field.value());
        else if (key == "output_tokens")
            out.output = integerOr0(field.value());
        else if (key == "cache_creation_input_tokens")
            out.cacheCreation = integerOr0(field.value());
        else if (key == "cache_read_input_tokens")
            out.cacheRead = integerOr0(field.value());
        else if (key == "cache_creation") {
            od::object cc;
            if (field.value().get_object().get(cc))
                continue;
            out.hasCacheObject = true;
            for (auto inner : cc) {
                std::string_view k;
                if (auto e = inner.unescaped_key().get(k))
                    return e;
                if (k == "ephemeral_1h_input_tokens") {
                    out.oneHour = integerOr0(inner.value());
                } else if (k == "ephemeral_5m_input_tokens") {
                    out.fiveMinutes = integer(inner.value());
                }
            }
        }
    }
    return simdjson::SUCCESS;
}

simdjson::error_code readContent(od::array content, LineFields& out)
{
    bool allObjects = true;
    qint64 toolUses = 0;
    for (auto item : content) {
        od::object o;
        if (item.get_object().get(o)) {
            allObjects = false;
            continue;
        }
        for (auto field : o) {
            std::string_view key;
            if (auto e = field.unescaped_key().get(key))
                return e;
            if (key != "type")
                continue;
            std::string_view type;
            if (!field.value().get_string().get(type) && type == "tool_use")
                ++toolUses;
            break;
        }
    }
    out.contentCounts = allObjects;
    out.toolUses = allObjects ? toolUses : 0;
    return simdjson::SUCCESS;
}

simdjson::error_code readMessage(od::object message, LineFields& out)
{
    out.messageIsObject = true;
    for (auto field : message) {
        std::string_view key;
        if (auto e = field.unescaped_key().get(key))
            return e;
        if (key == "id") {
            out.hasMessageId = !field.value().get_string().get(out.messageId);
        } else if (key == "model") {
            if (field.value().get_string().get(out.model))
                out.model = {};
        } else if (key == "usage") {
            od::object usage;
            if (field.value().get_object().get(usage))
                continue;
            out.hasUsage = true;
            if (auto e = readUsage(usage, out))
                return e;
        } else if (key == "content") {
            od::array content;
            if (field.value().get_array().get(content))
                continue;
            if (auto e = readContent(content, out))
                return e;
        }
    }
    return simdjson::SUCCESS;
}

// Strings read stay valid until the parser's next document.
simdjson::error_code readLine(od::document& doc, LineFields& out)
{
    od::object root;
    if (auto e = doc.get_object().get(root))
        return e;
    for (auto field : root) {
        std::string_view key;
        if (auto e = field.unescaped_key().get(key))
            return e;
        if (key == "sessionId") {
            out.hasSession = !field.value().get_string().get(out.sessionId);
        } else if (key == "requestId") {
            if (field.value().get_string().get(out.requestId))
                out.requestId = {};
        } else if (key == "message") {
            od::object message;
            if (field.value().get_object().get(message))
                continue;
            if (auto e = readMessage(message, out))
                return e;
        }
    }
    return simdjson::SUCCESS;
}

} // namespace

struct ClaudeLogScanner::State {
    std::unordered_map<std::string, FileAgg> files;
    quint64 generation = 0;
    Frame frame;
    bool dirty = true;
    std::optional<Frame> summarised;
    ClaudeStats summary;
    std::vector<ClaudeLimitLogic::UsageEvent> events;
    std::map<double, std::vector<ClaudeLimitLogic::Window>> windows;

    od::parser parser;
    // A scan still reading when the program quits stops there: its result goes unused.
    LineReader reader { LogTree::kChunkBytes, LogTree::kMaxLineBytes, &platform::SerialQueue::quitting };
    std::unordered_map<std::string, std::optional<MilliRates>> prices;
    // Reused for every line, so looking up a known response or model allocates nothing.
    std::string priceKey;
    std::string responseKey;

    void visit(const std::string& path, std::string_view folder, const struct stat& st);
    void read(FileAgg& f, const std::string& path);
    void parseLines(FileAgg& f, const char* start, size_t length);
    void parseLine(FileAgg& f, const char* line, size_t length, size_t room);
    std::optional<MilliRates> pricesFor(std::string_view model, qint64 promptTokens);
    void summarise();
};

ClaudeLogScanner::ClaudeLogScanner()
    : d(std::make_unique<State>())
{
}

ClaudeLogScanner::~ClaudeLogScanner() = default;

QStringList ClaudeLogScanner::roots(const QString& home)
{
    QStringList out;
    const QDir dir(home);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (!name.startsWith(QLatin1String(".claude")))
            continue;
        const QString projects = dir.filePath(name) + QStringLiteral("/projects");
        if (QFileInfo::exists(projects))
            out << projects;
    }
    return out;
}

ClaudeStats ClaudeLogScanner::scan(const QStringList& roots, const QDateTime& now, const QTimeZone& timeZone)
{
    d->frame = makeFrame(now, timeZone);
    ++d->generation;
    for (const QString& root : roots)
        LogTree::walk(QFile::encodeName(root).toStdString(), ".jsonl",
            [this](const std::string& path, std::string_view folder, const struct stat& st) { d->visit(path, folder, st); });
    for (auto it = d->files.begin(); it != d->files.end();) {
        if (it->second.generation != d->generation) {
            it = d->files.erase(it);
            d->dirty = true;
        } else {
            ++it;
        }
    }
    if (d->dirty || !d->summarised || !(*d->summarised == d->frame))
        d->summarise();
    return d->summary;
}

const std::vector<ClaudeLimitLogic::UsageEvent>& ClaudeLogScanner::events() const { return d->events; }

const std::vector<ClaudeLimitLogic::Window>& ClaudeLogScanner::windows(double lengthSeconds)
{
    auto it = d->windows.find(lengthSeconds);
    if (it == d->windows.end())
        it = d->windows.emplace(lengthSeconds, ClaudeLimitLogic::windows(d->events, lengthSeconds)).first;
    return it->second;
}

void ClaudeLogScanner::State::visit(const std::string& path, std::string_view folder, const struct stat& st)
{
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // Files untouched since before the oldest day are never opened; their state is dropped.
    if (modified < frame.bounds[0])
        return;
    FileAgg& f = files[path];
    f.generation = generation;
    f.project.assign(folder);
    const quint64 size = st.st_size > 0 ? quint64(st.st_size) : 0;
    // Shorter than what was read, or another file under the name: read it again from the start.
    const quint64 offset = f.position.offset;
    if (size < offset || (offset > 0 && (st.st_ino != f.inode || st.st_dev != f.device))) {
        std::string project = std::move(f.project);
        f = FileAgg {};
        f.project = std::move(project);
        f.generation = generation;
        dirty = true;
    }
    f.device = st.st_dev;
    f.inode = st.st_ino;
    if (f.position.offset < size)
        read(f, path);
    if (f.modifiedMs != modified) {
        f.modifiedMs = modified;
        dirty = true;
    }
}

void ClaudeLogScanner::State::read(FileAgg& f, const std::string& path)
{
    // An unfinished line waits for its line feed.
    const auto lines = reader.read(path, f.position, LineReader::LastLine::Waits,
        [&](const char* text, size_t length) { parseLines(f, text, length); });
    if (lines.end != f.position) {
        f.position = lines.end;
        dirty = true;
    }
}

void ClaudeLogScanner::State::parseLines(FileAgg& f, const char* start, size_t length)
{
    // Only lines holding the assistant marker are looked at; the rest cost one search.
    const char* end = start + length;
    const char* readable = end + LineReader::kPadding;
    const char* pos = start;
    while (pos < end) {
        const char* h = findAssistant(pos, size_t(end - pos));
        if (!h)
            break;
        const void* before = memrchr(pos, '\n', size_t(h - pos));
        const char* lineStart = before ? static_cast<const char*>(before) + 1 : pos;
        const char* lineEnd = static_cast<const char*>(memchr(h, '\n', size_t(end - h)));
        size_t lineLength = size_t(lineEnd - lineStart);
        if (lineLength && lineStart[lineLength - 1] == '\r')
            --lineLength;
        parseLine(f, lineStart, lineLength, size_t(readable - lineStart));
        pos = lineEnd + 1;
    }
}

std::optional<MilliRates> ClaudeLogScanner::State::pricesFor(std::string_view model, qint64 promptTokens)
{
    // Only the smallest family's price depends on the prompt, and only on this threshold.
    priceKey.assign(model);
    priceKey += promptTokens > 100000 ? '>' : '<';
    auto it = prices.find(priceKey);
    if (it == prices.end())
        it = prices.emplace(priceKey,
                       milliRates(ClaudePricing::rates(QString::fromUtf8(model.data(), qsizetype(model.size())), promptTokens)))
                 .first;
    return it->second;
}

void ClaudeLogScanner::State::parseLine(FileAgg& f, const char* line, size_t length, size_t room)
{
    const char* stamp = findTimestamp(line, length);
    if (!stamp)
        return;
    const std::string_view rest
        = std::string_view(line, length).substr(size_t(stamp - line) + kTimestamp.size(), kTimestampLimit);
    const size_t close = rest.find('"');
    if (close == std::string_view::npos)
        return;
    const auto ms = stampTime(rest.substr(0, close));
    if (!ms)
        return;
    // A line that is not valid UTF-8 is passed over alone.
    if (!simdjson::validate_utf8(line, length))
        return;
    const qint64 day = frame.dayOf(*ms);
    if (day == Frame::kTooOld)
        return;
    DayAgg& agg = f.days[day];
    ++agg.messages;

    LineFields fields;
    od::document doc;
    if (parser.iterate(line, length, room).get(doc) || readLine(doc, fields))
        return; // not a JSON object: the line counts as a message only

    if (fields.hasSession) {
        if (std::find(agg.sessions.begin(), agg.sessions.end(), fields.sessionId) == agg.sessions.end())
            agg.sessions.emplace_back(fields.sessionId);
    }
    if (!fields.messageIsObject)
        return;

    Use* use = nullptr;
    Use fresh;
    if (fields.hasMessageId) {
        responseKey.assign(fields.messageId).append(1, '\n').append(fields.requestId);
        auto [it, inserted] = f.responses.try_emplace(responseKey);
        if (inserted)
            use = &it->second;
    } else if (fields.hasUsage) {
        use = &fresh;
    }
    if (use && fields.hasUsage) {
        const qint64 in = fields.input, out = fields.output, cc = fields.cacheCreation, rd = fields.cacheRead;
        qint64 h1 = 0, m5 = 0;
        if (fields.hasCacheObject) {
            h1 = fields.oneHour;
            m5 = fields.fiveMinutes ? *fields.fiveMinutes : saturate(std::max<Wide>(Wide(cc) - h1, 0));
        } else {
            m5 = std::max<qint64>(cc, 0);
        }
        use->ms = *ms;
        use->day = day;
        use->tokens = saturate(Wide(in) + out);
        use->allTokens = saturate(Wide(in) + out + cc + rd);
        use->counts = true;
        if (const auto r = pricesFor(fields.model, saturate(Wide(in) + m5 + h1 + rd)))
            use->costNano = Wide(in) * r->input + Wide(m5) * r->write5m + Wide(h1) * r->write1h + Wide(rd) * r->read
                + Wide(out) * r->output;
        if (use == &fresh)
            f.loose.push_back(fresh);
    }
    if (fields.contentCounts)
        agg.toolCalls = saturate(Wide(agg.toolCalls) + fields.toolUses);
}

void ClaudeLogScanner::State::summarise()
{
    constexpr int N = ClaudeStats::kDays;
    const qint64 todayDay = frame.today;
    Wide counts[N] = {}, tokens[N] = {}, allTokens[N] = {}, cost[N] = {};
    Wide toolCallsToday = 0;
    std::unordered_set<std::string_view> sessionsToday;
    const std::pair<const std::string, FileAgg>* latest = nullptr;

    for (const auto& entry : files) {
        const FileAgg& f = entry.second;
        for (const auto& [day, agg] : f.days) {
            const int slot = frame.slotOf(day);
            if (slot < 0)
                continue;
            counts[slot] += agg.messages;
            if (day == todayDay) {
                toolCallsToday += agg.toolCalls;
                for (const std::string& s : agg.sessions)
                    sessionsToday.insert(s);
            }
        }
        // Equal times are settled by path, so the result does not hang on the walk's order.
        if (f.days.count(todayDay) && f.days.at(todayDay).messages > 0
            && (!latest || f.modifiedMs > latest->second.modifiedMs
                || (f.modifiedMs == latest->second.modifiedMs && entry.first < latest->first)))
            latest = &entry;
    }

    // Each response counts once across all files; where copies differ, the earliest counts.
    std::unordered_map<std::string_view, const Use*> responses;
    for (const auto& entry : files)
        for (const auto& [key, use] : entry.second.responses) {
            if (!use.counts)
                continue;
            auto [it, inserted] = responses.try_emplace(key, &use);
            if (!inserted && use.order() < it->second->order())
                it->second = &use;
        }
    events.clear();
    const auto add = [&](const Use& use) {
        const int slot = frame.slotOf(use.day);
        if (slot < 0)
            return;
        tokens[slot] += use.tokens;
        allTokens[slot] += use.allTokens;
        cost[slot] += use.costNano;
        events.push_back({ use.ms, double(use.costNano) / 1e9 });
    };
    for (const auto& [key, use] : responses)
        add(*use);
    for (const auto& entry : files)
        for (const Use& use : entry.second.loose)
            add(use);
    std::sort(events.begin(), events.end(),
        [](const auto& a, const auto& b) { return a.ms != b.ms ? a.ms < b.ms : a.weight < b.weight; });
    windows.clear();

    ClaudeStats s;
    QList<qint64> dayTokens(N), dayAllTokens(N);
    QList<double> dayCost(N);
    Wide tokens30 = 0, cost30 = 0;
    for (int i = 0; i < N; ++i) {
        s.dayCounts[i] = saturate(counts[i]);
        dayTokens[i] = saturate(tokens[i]);
        dayAllTokens[i] = saturate(allTokens[i]);
        dayCost[i] = double(cost[i]) / 1e9;
        if (i >= 5) {
            tokens30 += tokens[i];
            cost30 += cost[i];
        }
    }
    s.tokensToday = dayTokens[N - 1];
    s.messagesToday = s.dayCounts[N - 1];
    s.toolCallsToday = saturate(toolCallsToday);
    s.sessionsToday = qint64(sessionsToday.size());
    s.tokens30 = saturate(tokens30);
    s.cost30 = double(cost30) / 1e9;
    s.costToday = dayCost[N - 1];
    s.dayTokens = dayTokens;
    s.dayCost = dayCost;
    s.dayAllTokens = dayAllTokens;
    if (latest) {
        const QString folder = QString::fromUtf8(latest->second.project.data(), qsizetype(latest->second.project.size()));
        const QStringList pieces = folder.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        s.project = pieces.isEmpty() ? folder : pieces.last();
    }
    int slot = s.dayCounts[N - 1] > 0 ? N - 1 : N - 2;
    while (slot >= 0 && s.dayCounts[slot] > 0) {
        ++s.streak;
        --slot;
    }
    summary = s;
    summarised = frame;
    dirty = false;
}
