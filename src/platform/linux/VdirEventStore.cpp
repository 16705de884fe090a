#include "platform/linux/VdirEventStore.h"

#include "platform/AtomicFile.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/OverlayWindows.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/RegularFile.h"
#include "platform/linux/IcalTodoFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// A calendar folder's name directly under the root, nothing that could lead elsewhere.
bool isListName(const QString& list)
{
    return !list.isEmpty() && !list.contains('/') && !list.startsWith('.');
}

const QString kRootKey = QStringLiteral("calendar_root");

QString defaultRoot()
{
    return Paths::dataDir() + QStringLiteral("/calendars");
}

// Once a run, before the first write there: the temporary files of writes an earlier run left cut
// short in the calendar folders under root. Any thread; a second call for a root does nothing.
void removeLeftoversOnce(const QString& root)
{
    static std::mutex mutex;
    static QSet<QString> done;
    {
        std::lock_guard lock(mutex);
        if (done.contains(root))
            return;
        done.insert(root);
    }
    for (const QString& list : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        AtomicFile::removeLeftoversIn(QDir(root).filePath(list), [](const QString& name) { return name.endsWith(QLatin1String(".ics")); });
}

QString accessKey(EventStore::EntityType type)
{
    return type == EventStore::EntityType::event ? QStringLiteral("calendar_events_access")
                                                 : QStringLiteral("calendar_reminders_access");
}

// Our stand-in for the system's permission prompt: one question, answered Allow or not. Shown at a
// later turn of the main thread's loop, not from inside the click that asked, unless context is
// gone by then.
void askWithDialog(Defaults& defaults, QObject* context, EventStore::EntityType type, std::function<void(bool)> answer)
{
    QTimer::singleShot(0, context, [&defaults, type, answer = std::move(answer)] {
        const bool events = type == EventStore::EntityType::event;
        const QString root = defaults.stringValue(kRootKey, defaultRoot());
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
    , m_calendar(std::make_shared<VdirCalendar>(detection))
{
    if (!m_ask)
        m_ask = [&defaults, context = &m_context](EntityType type, std::function<void(bool)> answer) {
            askWithDialog(defaults, context, type, std::move(answer));
        };
}

VdirEventStore::~VdirEventStore() = default;

QString VdirEventStore::root() const
{
    // The default is looked up only when needed: making it touches the disk.
    if (auto chosen = m_defaults.stringValue(kRootKey))
        return *chosen;
    return defaultRoot();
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
    // The answer is stored on the main thread, and only while this store is there to take it.
    m_ask(type, MainQueue::callbackIn(&m_context, [this, type](bool granted) {
        m_defaults.setBool(accessKey(type), granted);
        QList<std::function<void()>> waiting;
        {
            std::lock_guard lock(m_askMutex);
            waiting = m_waiting.take(int(type));
        }
        for (const auto& fn : waiting)
            fn();
    }));
}

QList<EventStore::Event> VdirEventStore::events(const QDateTime& start, const QDateTime& end)
{
    return m_calendar->events(root(), start, end);
}

std::optional<QList<EventStore::Reminder>> VdirEventStore::incompleteReminders()
{
    return m_calendar->incompleteReminders(root());
}

void VdirEventStore::fetchIncompleteReminders(std::function<void(std::optional<QList<Reminder>>)> done)
{
    Background::start([calendar = m_calendar, folder = root(), done = std::move(done)] {
        removeLeftoversOnce(folder);
        done(calendar->incompleteReminders(folder));
    });
}

bool VdirEventStore::completeReminder(const Reminder& reminder)
{
    if (!allowed(EntityType::reminder))
        return false;
    removeLeftoversOnce(root());
    // The file is the user's: whatever stands under its name now is read as any calendar file.
    const auto file = RegularFile::readBounded(reminder.location, VdirCalendar::kMaxFileBytes);
    if (!file.isRead())
        return false;
    const QByteArray& bytes = file.bytes;
    const QDateTime now = Clock::currentTime();
    auto updated = Ical::completed(bytes, reminder.identifier, now);
    if (!updated && reminder.identifier == QFileInfo(reminder.location).completeBaseName())
        updated = Ical::completed(bytes, QString(), now);
    // A file we cannot read, or that no longer holds the item, is left exactly as it is.
    if (!updated)
        return false;
    // It stays the user's: as open to others as it was, and where their link leads.
    return AtomicFile::write(reminder.location, *updated, nullptr, AtomicFile::Owner::user);
}

std::optional<QString> VdirEventStore::defaultReminderList()
{
    // The list the user names, else the calendar that already holds their to-dos (the one a sync
    // tool keeps in step), else a list of our own.
    const QString named = m_defaults.stringValue(kReminderListKey, QString()).trimmed();
    if (isListName(named))
        return named;
    const std::map<QString, qsizetype> todos = m_calendar->todoCounts(root());
    // The most to-dos wins; of equals, the first by name, so the choice stays put.
    const auto most = std::max_element(todos.begin(), todos.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == todos.end() ? QString::fromLatin1(kReminderList) : most->first;
}

bool VdirEventStore::addReminder(const QString& title, const QString& list)
{
    if (!allowed(EntityType::reminder) || !isListName(list))
        return false;
    removeLeftoversOnce(root());
    const QString folder = QDir(root()).filePath(list);
    keepPrivate(folder);
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = folder + '/' + uid + QStringLiteral(".ics");
    if (QFileInfo::exists(path))
        return false;
    return AtomicFile::write(path, Ical::newTodo(uid, title, Clock::currentTime()));
}

void VdirEventStore::keepPrivate(const QString& folder) const
{
    // Only the folders that are ours: a root the user chose is theirs to open to others.
    if (root() != defaultRoot())
        return;
    for (const QString& path : { root(), folder })
        Paths::isPrivateFolder(path);
}

} // namespace platform
