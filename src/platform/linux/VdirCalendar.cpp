#include "platform/linux/VdirCalendar.h"

#include "platform/Background.h"
#include "platform/SaveProblems.h"
#include "platform/linux/IcalItems.h"
#include "platform/linux/IcalNesting.h"
#include "platform/linux/VdirChangeWatch.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <malloc.h>
#include <string_view>
#include <time.h>

namespace platform {

namespace {

// How close to a read a file may have been written for its size and times to prove nothing
// about a later write (file systems tick in anything from a few milliseconds to two seconds).
constexpr qint64 kRacyNanoseconds = 2'000'000'000;
// Files handed to a read's walk per turn of the lock.
constexpr std::size_t kBatch = 512;

const QString kWhat = QString::fromLatin1(EventStore::kFileReports);

qint64 nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString tooLargeText()
{
    return QStringLiteral("over %1 MB").arg(VdirCalendar::kMaxFileBytes / (1024 * 1024));
}

QString tooDeepText()
{
    return QStringLiteral("nested more than %1 levels deep").arg(Ical::kMaxNesting);
}

QString cutShortText(const Ical::CutShort& series)
{
    // A rule that is merely costly to follow may occur rarely, or never.
    return (series.bound == Ical::CutShort::Bound::occurrences ? QStringLiteral("“%1” repeats too often")
                                                                : QStringLiteral("“%1” repeats by a rule too costly to follow"))
        .arg(series.title);
}

// The calendar folders under root, by name.
std::vector<QByteArray> subfolders(const QByteArray& root)
{
    std::vector<QByteArray> out;
    DIR* dir = opendir(root.constData());
    if (!dir)
        return out;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            out.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

VdirCalendar::VdirCalendar(ChangeDetection detection)
{
    if (detection == ChangeDetection::inotify)
        m_watch = std::make_unique<VdirChangeWatch>();
}

VdirCalendar::~VdirCalendar() = default;

void VdirCalendar::changed()
{
    ++m_generation;
    m_ranges.clear();
}

void VdirCalendar::forget(const QByteArray& path)
{
    if (m_files.erase(path))
        changed();
}

QString VdirCalendar::fileStem(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return QFile::decodeName(path.mid(slash + 1, path.size() - slash - 5));
}

void VdirCalendar::plan(const QString& root, std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Floating times were read in the zone of their scan.
    if (root != m_root || zone != m_zone) {
        m_files.clear();
        m_dirty.clear();
        m_root = root;
        m_zone = zone;
        m_everything = true;
        changed();
    }
    if (m_watch) {
        VdirChangeWatch::Changes changes = m_watch->take();
        m_everything = m_everything || changes.everything;
        for (const QByteArray& path : changes.files)
            m_dirty[path] = ++m_reports;
    }
    if (!m_watch || m_everything) {
        m_everything = false;
        scanEverything(toRead, skipped);
        return;
    }
    std::vector<QByteArray> dirty;
    for (const auto& entry : m_dirty)
        dirty.push_back(entry.first);
    for (const QByteArray& path : dirty) {
        struct stat st;
        if (stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            consider(path, st, toRead, skipped);
        } else {
            forget(path);
            m_dirty.erase(path);
        }
    }
    for (const QByteArray& calendar : m_unwatched)
        scanFolder(calendar, toRead, skipped);
}

void VdirCalendar::scanEverything(std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped)
{
    const QByteArray rootPath = QFile::encodeName(m_root);
    // Watching starts before reading, so a change while we read is reported next time.
    const bool watching = m_watch && m_watch->watchRoot(rootPath);
    std::set<QByteArray> calendars;
    for (const QByteArray& name : subfolders(rootPath))
        calendars.insert(rootPath + '/' + name);
    if (m_watch)
        m_watch->keepOnly(watching ? calendars : std::set<QByteArray>());
    m_unwatched.clear();
    for (const QByteArray& calendar : calendars) {
        if (!watching || !m_watch->watchFolder(calendar))
            m_unwatched.insert(calendar);
        scanFolder(calendar, toRead, skipped);
    }
    // The files of calendars that are gone.
    for (auto it = m_files.begin(); it != m_files.end();) {
        const QByteArray& path = it->first;
        if (calendars.contains(path.left(path.lastIndexOf('/')))) {
            ++it;
        } else {
            it = m_files.erase(it);
            changed();
        }
    }
}

void VdirCalendar::scanFolder(const QByteArray& folder, std::vector<QByteArray>& toRead, std::vector<Skipped>& skipped)
{
    // Plain directory reads and one stat per file: a large calendar holds thousands of files.
    std::set<QByteArray> present;
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.size() <= 4 || !name.ends_with(".ics"))
                continue;
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
            const QByteArray path = folder + '/' + entry->d_name;
            present.insert(path);
            consider(path, st, toRead, skipped);
        }
        closedir(dir);
    }
    // This folder's files sort together, between "folder/" and "folder0" ('0' follows '/').
    auto it = m_files.lower_bound(folder + '/');
    const auto last = m_files.lower_bound(folder + '0');
    while (it != last) {
        if (present.contains(it->first)) {
            ++it;
        } else {
            it = m_files.erase(it);
            changed();
        }
    }
}

void VdirCalendar::consider(const QByteArray& path, const struct stat& st, std::vector<QByteArray>& toRead,
    std::vector<Skipped>& skipped)
{
    const Identity identity = Identity::of(st);
    const auto known = m_files.find(path);
    if (known != m_files.end() && !known->second.racy && known->second.identity == identity && !m_dirty.contains(path))
        return;
    if (identity.size <= kMaxFileBytes) {
        toRead.push_back(path);
        return;
    }
    // Too large to read at all; whatever it held before is gone from the calendar too.
    if (known != m_files.end() && !known->second.parsed && known->second.identity == identity)
        return;
    m_files[path] = { identity, false, nullptr };
    m_dirty.erase(path);
    changed();
    skipped.emplace_back(path, tooLargeText());
}

VdirCalendar::Read VdirCalendar::read(const QByteArray& path, const QTimeZone& zone)
{
    Read r;
    r.path = path;
    // Read no further than the bound, whatever the size said: a file may grow, or never end, and a
    // pipe put in its place after its stat is not read at all.
    RegularFile::Result file = RegularFile::readBoundedNative(path, kMaxFileBytes);
    if (file.status != RegularFile::Status::Read && file.status != RegularFile::Status::TooLarge) {
        r.gone = true;
        return r;
    }
    r.identity = file.identity;
    // File times tick coarsely: a write within the same tick as this read keeps size and times.
    r.racy = nowNanoseconds() - std::max(r.identity.modified, r.identity.changed) < kRacyNanoseconds;
    if (file.status == RegularFile::Status::TooLarge) {
        r.skipped = tooLargeText();
        return r;
    }
    r.parsed = Ical::ParsedFile::parse(file.bytes, zone, fileStem(path));
    if (!r.parsed)
        r.skipped = tooDeepText();
    return r;
}

quint64 VdirCalendar::bringUpToDate(const QString& root)
{
    std::vector<QByteArray> toRead;
    std::vector<Skipped> skipped;
    quint64 reports = 0;
    QTimeZone zone;
    {
        std::unique_lock lock(m_mutex);
        // One scan at a time: a read that comes meanwhile takes what it finds, never half of it.
        m_scanDone.wait(lock, [this] { return !m_scanning; });
        m_scanning = true;
        plan(root, toRead, skipped);
        reports = m_reports;
        zone = m_zone;
    }
    // Reading and parsing, the part that a user's file can make slow, holds no lock.
    std::vector<Read> reads;
    reads.reserve(toRead.size());
    for (const QByteArray& path : toRead) {
        if (Background::quitting())
            break;
        reads.push_back(read(path, zone));
    }
    quint64 generation = 0;
    int parsed = 0;
    {
        std::lock_guard lock(m_mutex);
        for (Read& r : reads) {
            if (r.gone) {
                forget(r.path);
                continue;
            }
            // Too large now, though its stat said otherwise, or nested too deeply.
            if (!r.skipped.isEmpty())
                skipped.emplace_back(r.path, r.skipped);
            else
                ++parsed;
            m_files[r.path] = { r.identity, r.racy, std::move(r.parsed) };
            if (const auto dirty = m_dirty.find(r.path); dirty != m_dirty.end() && dirty->second <= reports)
                m_dirty.erase(dirty);
            changed();
        }
        generation = m_generation;
        m_scanning = false;
    }
    m_scanDone.notify_all();
    for (const Read& r : reads)
        if (!r.gone && r.skipped.isEmpty())
            SaveProblems::shared().readAgain(QFile::decodeName(r.path));
    for (const auto& [path, why] : skipped)
        SaveProblems::shared().skipped(kWhat, QFile::decodeName(path), why);
    // Each parse builds and frees a tree many times the size of what is kept of the file; after
    // many, the free pages scattered between the kept pieces go back to the system.
    if (parsed >= kTrimAfterParses)
        malloc_trim(0);
    return generation;
}

bool VdirCalendar::forEachFile(const std::function<void(const QByteArray&, const Ical::ParsedFile&)>& fn)
{
    std::vector<std::pair<QByteArray, std::shared_ptr<const Ical::ParsedFile>>> batch;
    quint64 generation = 0;
    bool steady = true;
    bool more = true;
    QByteArray after;
    for (bool first = true; more; first = false) {
        batch.clear();
        {
            std::lock_guard lock(m_mutex);
            if (first)
                generation = m_generation;
            steady = steady && generation == m_generation;
            auto it = first ? m_files.begin() : m_files.upper_bound(after);
            for (; it != m_files.end() && batch.size() < kBatch; ++it)
                if (it->second.parsed)
                    batch.emplace_back(it->first, it->second.parsed);
            more = it != m_files.end();
        }
        if (!batch.empty())
            after = batch.back().first;
        for (const auto& [path, file] : batch) {
            if (Background::quitting())
                return false;
            fn(path, *file);
        }
    }
    std::lock_guard lock(m_mutex);
    return steady && generation == m_generation;
}

QList<EventStore::Event> VdirCalendar::events(const QString& root, const QDateTime& start, const QDateTime& end)
{
    const quint64 generation = bringUpToDate(root);
    const qint64 from = start.toMSecsSinceEpoch();
    const qint64 to = end.toMSecsSinceEpoch();
    {
        std::lock_guard lock(m_mutex);
        const auto cached = std::find_if(m_ranges.begin(), m_ranges.end(),
            [&](const Range& r) { return r.start == from && r.end == to && r.generation == generation; });
        if (cached != m_ranges.end()) {
            std::rotate(m_ranges.begin(), cached, cached + 1);
            return m_ranges.front().events;
        }
    }
    QList<EventStore::Event> out;
    std::vector<std::pair<QByteArray, Ical::CutShort>> cutShort;
    const bool whole = forEachFile([&](const QByteArray& path, const Ical::ParsedFile& file) {
        QList<Ical::CutShort> cut;
        file.occurrences(start, end, fileStem(path), out, cut);
        if (!cut.isEmpty())
            cutShort.emplace_back(path, cut.first());
    });
    for (const auto& [path, series] : cutShort)
        SaveProblems::shared().readInPart(kWhat, QFile::decodeName(path), cutShortText(series));
    if (whole && start.isValid() && end.isValid()) {
        std::lock_guard lock(m_mutex);
        if (generation == m_generation) {
            m_ranges.insert(m_ranges.begin(), { from, to, generation, out });
            if (m_ranges.size() > kCachedRanges)
                m_ranges.pop_back();
        }
    }
    return out;
}

QList<EventStore::Reminder> VdirCalendar::incompleteReminders(const QString& root)
{
    bringUpToDate(root);
    QList<EventStore::Reminder> out;
    forEachFile([&](const QByteArray& path, const Ical::ParsedFile& file) {
        for (const Ical::TodoItem& todo : file.todos()) {
            if (todo.done)
                continue;
            const QString id = todo.uid.isEmpty() ? fileStem(path) : todo.uid;
            out.append({ id, todo.title, todo.due, QFile::decodeName(path) });
        }
    });
    return out;
}

std::map<QString, qsizetype> VdirCalendar::todoCounts(const QString& root)
{
    bringUpToDate(root);
    std::map<QString, qsizetype> counts;
    forEachFile([&](const QByteArray& path, const Ical::ParsedFile& file) {
        if (file.todos().empty())
            return;
        const QByteArray folder = path.left(path.lastIndexOf('/'));
        counts[QFile::decodeName(folder.mid(folder.lastIndexOf('/') + 1))] += qsizetype(file.todos().size());
    });
    return counts;
}

} // namespace platform
