#include "platform/JsonFileStore.h"

#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"

#include <QFile>

namespace platform {

namespace {

SerialQueue& writer()
{
    return SerialQueue::named("orvinta.store");
}

} // namespace

JsonFileStore::JsonFileStore(QString path)
    : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
}

JsonFileStore::~JsonFileStore()
{
    flush();
}

JsonFileStore::LoadResult JsonFileStore::load()
{
    LoadResult result;
    QFile file(m_state->path);
    if (!file.exists())
        return result;
    QJsonParseError error {};
    if (file.open(QIODevice::ReadOnly))
        result.document = QJsonDocument::fromJson(file.readAll(), &error);
    if (file.isOpen() && error.error == QJsonParseError::NoError && !result.document.isNull()) {
        result.status = LoadStatus::Loaded;
        return result;
    }
    result.status = LoadStatus::Unreadable;
    result.document = {};
    std::lock_guard lock(m_state->mutex);
    m_state->unreadable = true;
    return result;
}

void JsonFileStore::markUnreadable()
{
    std::lock_guard lock(m_state->mutex);
    m_state->unreadable = true;
}

void JsonFileStore::save(const QJsonDocument& doc)
{
    const QByteArray bytes = doc.toJson(QJsonDocument::Compact);
    bool queued;
    {
        std::lock_guard lock(m_state->mutex);
        queued = m_state->pending.has_value();
        m_state->pending = bytes;
    }
    if (!queued) {
        auto state = m_state;
        writer().async([state] { writePending(state); });
    }
}

void JsonFileStore::writePending(const std::shared_ptr<State>& state)
{
    std::lock_guard lock(state->mutex);
    if (!state->pending)
        return;
    const QByteArray bytes = std::move(*state->pending);
    state->pending.reset();
    if (state->unreadable) {
        state->unreadable = false;
        if (QFile::exists(state->path) && AtomicFile::moveAside(state->path).isEmpty())
            state->blocked = true;
    }
    if (!state->blocked)
        AtomicFile::write(state->path, bytes);
}

void JsonFileStore::flush()
{
    if (writer().isCurrent()) {
        writePending(m_state);
        return;
    }
    writer().waitUntilIdle();
}

void JsonFileStore::flushAll()
{
    writer().waitUntilIdle();
}

} // namespace platform
