#include "platform/linux/VdirEventStore.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/OverlayWindows.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/linux/IcalItems.h"
#include "platform/linux/VdirChangeWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// A calendar folder's name directly under the root, nothing that could lead elsewhere.
bool isListName(const QString& list)
{
    return !list.isEmpty() && !list.contains('/') && !list.startsWith('.');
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

const QString kRootKey = QStringLiteral("calendar_root");

// How close to a read a file may have been written for its size and times to prove nothing
// about a later write (file systems tick in anything from a few milliseconds to two seconds).
constexpr qint64 kRacyNanoseconds = 2'000'000'000;

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The whole file, opened relative to its folder (thousands of files, one path walk).
std::optional<QByteArray> readFile(int dirFd, const char* name, qint64 sizeHint)
{
    // O_NONBLOCK: a pipe put in place of the file after its stat must not hang the read.
    const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(std::max<qint64>(sizeHint, 0) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += got;
    }
    close(fd);
    bytes.truncate(used);
    return bytes;
}

qint64 nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

QString accessKey(EventStore::EntityType type)
{
    return type == EventStore::EntityType::event ? QStringLiteral("calendar_events_access")
                                                 : QStringLiteral("calendar_reminders_access");
}

// Our stand-in for the system's permission prompt: one question, answered Allow or not.
void askWithDialog(Defaults& defaults, EventStore::EntityType type, std::function<void(bool)> answer)
{
    MainQueue::async([&defaults, type, answer = std::move(answer)] {
        const bool events = type == EventStore::EntityType::event;
        const QString root = defaults.stringValue(kRootKey, Paths::dataDir() + QStringLiteral("/calendars"));
        auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Orvinta"),
            events ? QStringLiteral("Allow Orvinta to read your calendars?")
                   : QStringLiteral("Allow Orvinta to read and update your reminders?"));
        box->setInformativeText(events
                ? QStringLiteral("Orvinta shows the events of the calendars in %1.").arg(root)
                : QStringLiteral("Orvinta lists the open reminders in %1, adds new ones and marks the ones you tick off as completed.").arg(root));
        QPushButton* allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Don't Allow"), QMessageBox::RejectRole);
        box->setDefaultButton(allow);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer] { answer(box->clickedButton() == allow); });
        Platform::get<OverlayWindows>().presentDialog(box);
    });
}

} // namespace

std::shared_ptr<EventStore> EventStore::createDefault()
{
    return std::make_shared<VdirEventStore>(Defaults::shared());
}

VdirEventStore::VdirEventStore(Defaults& defaults, Ask ask, ChangeDetection detection)
    : m_defaults(defaults)
    , m_ask(std::move(ask))
{
    if (detection == ChangeDetection::inotify)
        m_watch = std::make_unique<VdirChangeWatch>();
    if (!m_ask)
        m_ask = [&defaults](EntityType type, std::function<void(bool)> answer) { askWithDialog(defaults, type, std::move(answer)); };
    m_worker.setMaxThreadCount(1);
}

VdirEventStore::~VdirEventStore() = default;

QString VdirEventStore::root() const
{
    // The default is looked up only when needed: making it touches the disk.
    if (auto chosen = m_defaults.stringValue(kRootKey))
        return *chosen;
    return Paths::dataDir() + QStringLiteral("/calendars");
}

EventStore::AuthorizationStatus VdirEventStore::authorizationStatus(EntityType type)
{
    const auto granted = m_defaults.boolValue(accessKey(type));
    if (!granted)
        return AuthorizationStatus::notDetermined;
    return *granted ? AuthorizationStatus::fullAccess : AuthorizationStatus::denied;
}

bool VdirEventStore::allowed(EntityType type)
{
    return authorizationStatus(type) == AuthorizationStatus::fullAccess;
}

void VdirEventStore::requestFullAccess(EntityType type, std::function<void()> done)
{
    if (authorizationStatus(type) != AuthorizationStatus::notDetermined) {
        done();
        return;
    }
    ask(type, std::move(done));
}

void VdirEventStore::askAgain(EntityType type, std::function<void()> done)
{
    ask(type, std::move(done));
}

void VdirEventStore::ask(EntityType type, std::function<void()> done)
{
    {
        std::lock_guard lock(m_askMutex);
        auto& waiting = m_waiting[int(type)];
        waiting.append(std::move(done));
        // A question already on screen answers every caller.
        if (waiting.size() > 1)
            return;
    }
    m_ask(type, [this, type](bool granted) {
        MainQueue::async([this, type, granted] {
            m_defaults.setBool(accessKey(type), granted);
            QList<std::function<void()>> waiting;
            {
                std::lock_guard lock(m_askMutex);
                waiting = m_waiting.take(int(type));
            }
            for (const auto& fn : waiting)
                fn();
        });
    });
}

void VdirEventStore::scan()
{
    const QString folder = root();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    bool everything = false;
    // Floating times were read in the zone of their scan.
    if (folder != m_scannedRoot || zone != m_scannedZone) {
        m_files.clear();
        m_ranges.clear();
        m_scannedRoot = folder;
        m_scannedZone = zone;
        everything = true;
    }
    VdirChangeWatch::Changes changes;
    if (m_watch)
        changes = m_watch->take();
    const int parsesBefore = m_parses;
    if (!m_watch || changes.everything || everything) {
        scanEverything(changes.files);
    } else {
        const qint64 now = nowNanoseconds();
        for (const QByteArray& path : changes.files)
            refresh(path, true, now);
        for (const QByteArray& calendar : m_unwatched)
            scanFolder(calendar, {});
    }
    // Each parse builds and frees a tree many times the size of what is kept of the file; after
    // many, the free pages scattered between the kept pieces go back to the system.
    if (m_parses - parsesBefore >= kTrimAfterParses)
        malloc_trim(0);
}

void VdirEventStore::scanEverything(const std::set<QByteArray>& forced)
{
    const QByteArray rootPath = QFile::encodeName(m_scannedRoot);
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
        scanFolder(calendar, forced);
    }
    // The files of calendars that are gone.
    for (auto it = m_files.begin(); it != m_files.end();) {
        const QByteArray& path = it->first;
        if (calendars.contains(path.left(path.lastIndexOf('/')))) {
            ++it;
        } else {
            it = m_files.erase(it);
            m_ranges.clear();
        }
    }
}

void VdirEventStore::scanFolder(const QByteArray& folder, const std::set<QByteArray>& forced)
{
    // Plain directory reads and one stat per file: a large calendar holds thousands of files.
    const qint64 now = nowNanoseconds();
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
            update(path, st, forced.contains(path), now, dirfd(dir), entry->d_name);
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
            m_ranges.clear();
        }
    }
}

void VdirEventStore::refresh(const QByteArray& path, bool forced, qint64 now)
{
    struct stat st;
    if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        forget(path);
    else
        update(path, st, forced, now, AT_FDCWD, path.constData());
}

void VdirEventStore::update(const QByteArray& path, const struct stat& st, bool forced, qint64 now, int dirFd, const char* name)
{
    const qint64 modified = nanoseconds(st.st_mtim);
    const qint64 changed = nanoseconds(st.st_ctim);
    const auto known = m_files.find(path);
    if (!forced && known != m_files.end() && !known->second.racy && known->second.size == qint64(st.st_size)
        && known->second.modified == modified && known->second.changed == changed
        && known->second.inode == quint64(st.st_ino))
        return;
    const std::optional<QByteArray> bytes = readFile(dirFd, name, st.st_size);
    if (!bytes) {
        forget(path);
        return;
    }
    CachedFile& cached = m_files[path];
    cached.size = qint64(st.st_size);
    cached.modified = modified;
    cached.changed = changed;
    cached.inode = quint64(st.st_ino);
    // File times tick coarsely: a write within the same tick as this read keeps size and times.
    cached.racy = now - std::max(modified, changed) < kRacyNanoseconds;
    cached.parsed = Ical::ParsedFile::parse(*bytes, m_scannedZone);
    ++m_parses;
    m_ranges.clear();
}

QString VdirEventStore::fileStem(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return QFile::decodeName(path.mid(slash + 1, path.size() - slash - 5));
}

void VdirEventStore::forget(const QByteArray& path)
{
    if (m_files.erase(path))
        m_ranges.clear();
}

QList<EventStore::Event> VdirEventStore::events(const QDateTime& start, const QDateTime& end)
{
    std::lock_guard lock(m_mutex);
    scan();
    const qint64 from = start.toMSecsSinceEpoch();
    const qint64 to = end.toMSecsSinceEpoch();
    const auto cached = std::find_if(m_ranges.begin(), m_ranges.end(), [&](const CachedRange& r) { return r.start == from && r.end == to; });
    if (cached != m_ranges.end()) {
        std::rotate(m_ranges.begin(), cached, cached + 1);
        return m_ranges.front().events;
    }
    QList<Event> out;
    int budget = kMaxOccurrencesPerRead;
    for (const auto& [path, file] : m_files)
        file.parsed->occurrences(start, end, fileStem(path), out, budget);
    if (start.isValid() && end.isValid()) {
        m_ranges.insert(m_ranges.begin(), { from, to, out });
        if (m_ranges.size() > kCachedRanges)
            m_ranges.pop_back();
    }
    return out;
}

std::optional<QList<EventStore::Reminder>> VdirEventStore::incompleteReminders()
{
    std::lock_guard lock(m_mutex);
    scan();
    QList<Reminder> out;
    for (const auto& [path, cached] : m_files) {
        for (const Ical::TodoItem& todo : cached.parsed->todos()) {
            if (todo.done)
                continue;
            const QString id = todo.uid.isEmpty() ? fileStem(path) : todo.uid;
            out.append({ id, todo.title, todo.due, QFile::decodeName(path) });
        }
    }
    return out;
}

void VdirEventStore::fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done)
{
    m_worker.start([this, done = std::move(done)] { done(incompleteReminders()); });
}

bool VdirEventStore::completeReminder(const Reminder& reminder)
{
    if (!allowed(EntityType::reminder))
        return false;
    std::lock_guard lock(m_mutex);
    QFile file(reminder.location);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    const QDateTime now = Clock::currentTime();
    auto updated = Ical::completed(bytes, reminder.identifier, now);
    if (!updated && reminder.identifier == QFileInfo(reminder.location).completeBaseName())
        updated = Ical::completed(bytes, QString(), now);
    // A file we cannot read, or that no longer holds the item, is left exactly as it is.
    if (!updated)
        return false;
    return AtomicFile::write(reminder.location, *updated);
}

std::optional<QString> VdirEventStore::defaultReminderList()
{
    // The list the user names, else the calendar that already holds their to-dos (the one a sync
    // tool keeps in step), else a list of our own.
    const QString named = m_defaults.stringValue(kReminderListKey, QString()).trimmed();
    if (isListName(named))
        return named;
    std::lock_guard lock(m_mutex);
    scan();
    std::map<QString, qsizetype> todos;
    for (const auto& [path, cached] : m_files) {
        if (!cached.parsed->todos().empty())
            todos[QFileInfo(QFile::decodeName(path)).dir().dirName()] += qsizetype(cached.parsed->todos().size());
    }
    // The most to-dos wins; of equals, the first by name, so the choice stays put.
    const auto most = std::max_element(todos.begin(), todos.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == todos.end() ? QString::fromLatin1(kReminderList) : most->first;
}

bool VdirEventStore::addReminder(const QString& title, const QString& list)
{
    if (!allowed(EntityType::reminder) || !isListName(list))
        return false;
    std::lock_guard lock(m_mutex);
    const QString folder = QDir(root()).filePath(list);
    if (!QDir().mkpath(folder))
        return false;
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = folder + '/' + uid + QStringLiteral(".ics");
    if (QFileInfo::exists(path))
        return false;
    return AtomicFile::write(path, Ical::newTodo(uid, title, Clock::currentTime()));
}

int VdirEventStore::parseCount() const
{
    std::lock_guard lock(m_mutex);
    return m_parses;
}

} // namespace platform
