#include "productivity/TodosStore.h"

#include "app/Haptics.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "productivity/TodoLogic.h"


TodosStore::TodosStore(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_file(filePath, QStringLiteral("To-dos"))
{
    const QDateTime now = platform::Clock::currentTime();
    auto done = platform::MainQueue::callbackIn(this, [this](std::optional<QList<TodoItem>> items) { finishLoading(std::move(items)); });
    m_file.loadInBackground([now, done = std::move(done)](const platform::JsonFileStore::LoadResult& loaded) mutable {
        std::optional<QList<TodoItem>> items;
        if (loaded.status == platform::JsonFileStore::LoadStatus::Loaded) {
            items = TodoItem::decode(loaded.document);
            if (items)
                items = TodoLogic::pruned(*items, now);
        }
        const bool readable = loaded.status != platform::JsonFileStore::LoadStatus::Loaded || items;
        done(std::move(items));
        return readable;
    });
}

void TodosStore::finishLoading(std::optional<QList<TodoItem>> loaded)
{
    m_loaded = true;
    if (loaded)
        m_items = *loaded + m_items;
    if (loaded || m_changedWhileLoading)
        emit itemsChanged();
    if (m_changedWhileLoading)
        save();
    emit loadedChanged();
}

TodosStore& TodosStore::shared()
{
    static auto* store = new TodosStore(platform::Paths::dataDir() + QStringLiteral("/todos.json"));
    return *store;
}

void TodosStore::add(const QString& text)
{
    const auto parsed = TodoLogic::parse(text);
    if (!parsed)
        return;
    m_items.append({ QUuid::createUuid(), parsed->title, parsed->starred, false, platform::Clock::currentTime(), std::nullopt });
    changed();
}

void TodosStore::toggleDone(QUuid id)
{
    TodoItem* item = find(id);
    if (!item)
        return;
    item->done = !item->done;
    if (item->done) {
        item->finished = platform::Clock::currentTime();
        Haptics::tap(platform::HapticPattern::Generic);
    } else {
        item->finished.reset();
    }
    changed();
}

void TodosStore::toggleStar(QUuid id)
{
    TodoItem* item = find(id);
    if (!item)
        return;
    item->starred = !item->starred;
    changed();
}

void TodosStore::remove(QUuid id)
{
    m_items.removeIf([&](const TodoItem& i) { return i.id == id; });
    changed();
}

void TodosStore::clearDone()
{
    m_items.removeIf([](const TodoItem& i) { return i.done; });
    changed();
}

TodoItem* TodosStore::find(const QUuid& id)
{
    for (TodoItem& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void TodosStore::changed()
{
    emit itemsChanged();
    if (m_loaded)
        save();
    else
        m_changedWhileLoading = true;
}

void TodosStore::save()
{
    m_file.save([items = m_items] { return TodoItem::encode(items); });
}
