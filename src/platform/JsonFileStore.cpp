#include "platform/JsonFileStore.h"

#include "platform/AtomicFile.h"
#include "platform/MainQueue.h"
#include "platform/QuitSaves.h"
#include "platform/RegularFile.h"
#include "platform/SaveProblems.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <utility>

namespace platform {

namespace {

constexpr int kRetryMs = 10000;

SerialQueue& writer()
{
    return SerialQueue::named("orvinta.store");
}

} // namespace

std::mutex JsonFileStore::registryMutex;

std::vector<std::weak_ptr<JsonFileStore::State>>& JsonFileStore::registry()
{
    // Leaked: stores may be flushed from statics' destructors.
    static auto* all = new std::vector<std::weak_ptr<State>>();
    return *all;
}

JsonFileStore::JsonFileStore(QString path, QString name)
    : m_state(std::make_shared<State>())
{
    m_state->name = name.isEmpty() ? QFileInfo(path).fileName() : std::move(name);
    m_state->path = std::move(path);
    std::lock_guard lock(registryMutex);
    auto& all = registry();
    std::erase_if(all, [](const std::weak_ptr<State>& state) { return state.expired(); });
    all.push_back(m_state);
}

JsonFileStore::~JsonFileStore()
{
    if (!flush())
        SaveProblems::shared().changesLost(m_state->name, m_state->path);
}

JsonFileStore::LoadResult JsonFileStore::load()
{
    LoadResult result;
    writer().sync([&] { result = load(m_state); });
    return result;
}

JsonFileStore::LoadResult JsonFileStore::load(const std::shared_ptr<State>& state)
{
    // On the writer thread, where none of our writes can be under way.
    AtomicFile::removeLeftovers(state->path);
    LoadResult result;
    const auto file = RegularFile::readBounded(state->path, maxBytes);
    if (file.status == RegularFile::Status::Missing)
        return result;
    QJsonParseError error {};
    if (file.isRead())
        result.document = QJsonDocument::fromJson(file.bytes, &error);
    if (file.isRead() && error.error == QJsonParseError::NoError && !result.document.isNull()) {
        result.status = LoadStatus::Loaded;
        return result;
    }
    result.status = LoadStatus::Unreadable;
    result.document = {};
    std::lock_guard lock(state->mutex);
    state->unreadable = true;
    return result;
}

void JsonFileStore::loadInBackground(std::function<bool(const LoadResult&)> decode)
{
    writer().async([state = m_state, decode = std::move(decode)] {
        if (!decode(load(state))) {
            std::lock_guard lock(state->mutex);
            state->unreadable = true;
        }
    });
}

void JsonFileStore::save(const QJsonDocument& doc)
{
    save([doc] { return doc; });
}

void JsonFileStore::save(std::function<QJsonDocument()> snapshot)
{
    stage(std::move(snapshot));
    commit();
}

void JsonFileStore::stage(std::function<QJsonDocument()> snapshot)
{
    std::lock_guard lock(m_state->mutex);
    m_state->pending = [snapshot = std::move(snapshot)] { return snapshot().toJson(QJsonDocument::Compact); };
    m_state->failed = false;
    // Once the program quits, whatever comes is written at once.
    if (QuitSaves::begun())
        m_state->asked = true;
    if (m_state->asked)
        queueLocked(m_state);
}

void JsonFileStore::commit()
{
    commit(m_state);
}

void JsonFileStore::commit(const std::shared_ptr<State>& state)
{
    std::lock_guard lock(state->mutex);
    state->asked = true;
    queueLocked(state);
}

void JsonFileStore::withdraw()
{
    std::lock_guard lock(m_state->mutex);
    m_state->pending = nullptr;
}

void JsonFileStore::queueWrite(const std::shared_ptr<State>& state)
{
    std::lock_guard lock(state->mutex);
    queueLocked(state);
}

void JsonFileStore::queueLocked(const std::shared_ptr<State>& state)
{
    if (state->queued || !state->pending)
        return;
    state->queued = true;
    writer().async([state] { writePending(state); });
}

void JsonFileStore::writePending(const std::shared_ptr<State>& state)
{
    std::function<QByteArray()> snapshot;
    bool moveAside;
    {
        std::lock_guard lock(state->mutex);
        state->queued = false;
        if (!state->pending)
            return;
        snapshot = std::exchange(state->pending, nullptr);
        state->writing = true;
        moveAside = state->unreadable;
    }
    // Let go of as soon as it is encoded: what it shares with its owner's data is then the
    // owner's alone again while the disk catches up.
    const QByteArray bytes = std::exchange(snapshot, nullptr)();
    // Only this thread writes, so the file cannot change under us between these steps.
    QString error;
    bool written = true;
    // A link that leads nowhere holds nothing to keep: the write replaces it.
    if (moveAside && QFile::exists(state->path)) {
        const QString kept = AtomicFile::moveAside(state->path);
        if (kept.isEmpty()) {
            error = QStringLiteral("the unreadable file there cannot be moved aside");
            written = false;
        } else {
            SaveProblems::shared().movedAside(state->name, state->path, kept);
        }
    }
    if (written) {
        if (moveAside) {
            std::lock_guard lock(state->mutex);
            state->unreadable = false;
        }
        written = AtomicFile::write(state->path, bytes, &error);
    }
    {
        std::lock_guard lock(state->mutex);
        state->writing = false;
        if (written) {
            // A newer snapshot staged meanwhile was queued then, as the write was still asked for.
            state->asked = state->pending != nullptr;
        } else {
            state->failed = state->pending == nullptr;
            // A newer snapshot queued meanwhile replaces the one that failed.
            if (!state->pending)
                state->pending = [bytes] { return bytes; };
        }
    }
    QuitSaves::progressed();
    if (written) {
        SaveProblems::shared().writeSucceeded(state->path);
        return;
    }
    SaveProblems::shared().writeFailed(state->name, state->path, error);
    scheduleRetry(state);
}

void JsonFileStore::scheduleRetry(const std::shared_ptr<State>& state)
{
    auto* app = QCoreApplication::instance();
    {
        std::lock_guard lock(state->mutex);
        if (!app || state->retryScheduled)
            return;
        state->retryScheduled = true;
    }
    // Held weakly: a store that is gone has had its last try in its destructor.
    MainQueue::after(kRetryMs, app, [weak = std::weak_ptr<State>(state)] {
        if (auto state = weak.lock()) {
            {
                std::lock_guard lock(state->mutex);
                state->retryScheduled = false;
            }
            queueWrite(state);
        }
    });
}

bool JsonFileStore::hasUnsavedChanges() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pending != nullptr || m_state->writing;
}

bool JsonFileStore::settled(const State& state)
{
    if (!state.pending && !state.writing)
        return true;
    return state.failed && !state.queued && !state.writing;
}

bool JsonFileStore::flush(std::chrono::milliseconds within)
{
    if (writer().isCurrent()) {
        writePending(m_state);
        return !hasUnsavedChanges();
    }
    return flush({ m_state }, within);
}

bool JsonFileStore::flushAll(std::chrono::milliseconds within)
{
    return flush(liveStates(), within);
}

bool JsonFileStore::flush(const std::vector<std::shared_ptr<State>>& states, std::chrono::milliseconds within)
{
    // Each gets one more try, a snapshot that failed before too; then everything the writer was
    // given so far (loads among it) has run once a mark put behind it has.
    for (const auto& state : states) {
        {
            std::lock_guard lock(state->mutex);
            state->failed = false;
        }
        commit(state);
    }
    auto reached = std::make_shared<std::atomic<bool>>(false);
    writer().async([reached] {
        reached->store(true);
        QuitSaves::progressed();
    });
    QuitSaves::waitUntil(QuitSaves::Clock::now() + within, [&] { return reached->load(); });
    return std::none_of(states.begin(), states.end(), [](const auto& state) {
        std::lock_guard lock(state->mutex);
        return state->pending != nullptr || state->writing;
    });
}

std::vector<std::shared_ptr<JsonFileStore::State>> JsonFileStore::liveStates()
{
    std::vector<std::shared_ptr<State>> live;
    std::lock_guard lock(registryMutex);
    for (const auto& state : registry()) {
        if (auto alive = state.lock())
            live.push_back(std::move(alive));
    }
    return live;
}

void JsonFileStore::commitAll()
{
    for (const auto& state : liveStates()) {
        {
            // One more try for a snapshot whose write failed before.
            std::lock_guard lock(state->mutex);
            state->failed = false;
        }
        commit(state);
    }
}

bool JsonFileStore::allSettled()
{
    const auto live = liveStates();
    return std::all_of(live.begin(), live.end(), [](const auto& state) {
        std::lock_guard lock(state->mutex);
        return settled(*state);
    });
}

bool JsonFileStore::reportUnsaved()
{
    bool none = true;
    for (const auto& state : liveStates()) {
        bool lost;
        {
            std::lock_guard lock(state->mutex);
            lost = state->pending != nullptr || state->writing;
        }
        if (lost) {
            none = false;
            SaveProblems::shared().changesLost(state->name, state->path);
        }
    }
    return none;
}

} // namespace platform
