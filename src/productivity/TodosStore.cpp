#include "productivity/TodosStore.h"

#include "app/Haptics.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "productivity/TodoLogic.h"

TodosStore::TodosStore(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_file(filePath)
{
    const auto loaded = m_file.load();
    if (loaded.status != platform::JsonFileStore::LoadStatus::Loaded)
        return;
    if (const auto decoded = TodoItem::decode(loaded.document))
        m_items = TodoLogic::pruned(*decoded, platform::Clock::currentTime());
    else
        m_file.markUnreadable();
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
    m_file.save(TodoItem::encode(m_items));
}
