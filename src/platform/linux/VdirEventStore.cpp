#include "platform/linux/VdirEventStore.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/linux/IcalItems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QUuid>

namespace platform {

namespace {

const QString kRootKey = QStringLiteral("calendar_root");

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
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer] { answer(box->clickedButton() == allow); });
        box->open();
    });
}

} // namespace

std::shared_ptr<EventStore> EventStore::createDefault()
{
    return std::make_shared<VdirEventStore>(Defaults::shared());
}

VdirEventStore::VdirEventStore(Defaults& defaults, Ask ask)
    : m_defaults(defaults)
    , m_ask(std::move(ask))
{
    if (!m_ask)
        m_ask = [&defaults](EntityType type, std::function<void(bool)> answer) { askWithDialog(defaults, type, std::move(answer)); };
    m_worker.setMaxThreadCount(1);
}

VdirEventStore::~VdirEventStore() = default;

QString VdirEventStore::root() const
{
    return m_defaults.stringValue(kRootKey, Paths::dataDir() + QStringLiteral("/calendars"));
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
    // Floating times were read in the zone of their scan.
    if (folder != m_scannedRoot || zone != m_scannedZone) {
        m_files.clear();
        m_scannedRoot = folder;
        m_scannedZone = zone;
    }
    QSet<QString> present;
    const QDir rootDir(folder);
    for (const QString& calendar : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(rootDir.filePath(calendar));
        for (const QFileInfo& info : dir.entryInfoList({ QStringLiteral("*.ics") }, QDir::Files, QDir::Name)) {
            const QString path = info.filePath();
            present.insert(path);
            CachedFile& cached = m_files[path];
            const QDateTime modified = info.lastModified();
            if (cached.parsed && cached.size == info.size() && cached.modified == modified)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                m_files.erase(path);
                continue;
            }
            cached.size = info.size();
            cached.modified = modified;
            cached.parsed = Ical::ParsedFile::parse(file.readAll(), zone);
            ++m_parses;
        }
    }
    std::erase_if(m_files, [&](const auto& entry) { return !present.contains(entry.first); });
}

QList<EventStore::Event> VdirEventStore::events(const QDateTime& start, const QDateTime& end)
{
    std::lock_guard lock(m_mutex);
    scan();
    QList<Event> out;
    int budget = kMaxOccurrencesPerRead;
    for (const auto& [path, cached] : m_files)
        cached.parsed->occurrences(start, end, QFileInfo(path).completeBaseName(), out, budget);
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
            const QString id = todo.uid.isEmpty() ? QFileInfo(path).completeBaseName() : todo.uid;
            out.append({ id, todo.title, todo.due, path });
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
    return QString::fromLatin1(kReminderList);
}

bool VdirEventStore::addReminder(const QString& title, const QString& list)
{
    if (!allowed(EntityType::reminder) || list.isEmpty() || list.contains('/') || list.startsWith('.'))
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
