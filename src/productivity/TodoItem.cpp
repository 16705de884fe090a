/*
 * Turns the task list into a JSON array of objects and back. Both directions pass ids and dates
 * through StoredValues and share the same key names, so a key changed on one side must change on
 * the other. Reading is all or nothing: the first bad element ends it, and the caller never gets a
 * partly read list.
 */
#include "productivity/TodoItem.h"

#include "productivity/StoredValues.h"

#include <QJsonArray>
#include <QJsonObject>

QJsonDocument TodoItem::encode(const QList<TodoItem>& items)
{
    QJsonArray array;
    for (const TodoItem& item : items) {
        QJsonObject o {
            { QStringLiteral("id"), StoredValues::fromId(item.id) },
            { QStringLiteral("title"), item.title },
            { QStringLiteral("starred"), item.starred },
            { QStringLiteral("done"), item.done },
            { QStringLiteral("created"), StoredValues::fromDate(item.created) },
        };
        // Depends on the time alone, not on done, so an open item that carries a finish time keeps
        // it.
        if (item.finished)
            o.insert(QStringLiteral("finished"), StoredValues::fromDate(*item.finished));
        array.append(o);
    }
    return QJsonDocument(array);
}

std::optional<QList<TodoItem>> TodoItem::decode(const QJsonDocument& doc)
{
    // An empty document gives none, while an empty array gives an empty list, so callers must tell
    // the two apart.
    if (!doc.isArray())
        return std::nullopt;
    QList<TodoItem> items;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        const auto id = StoredValues::toId(o.value(QStringLiteral("id")));
        const QJsonValue title = o.value(QStringLiteral("title"));
        const QJsonValue starred = o.value(QStringLiteral("starred"));
        const QJsonValue done = o.value(QStringLiteral("done"));
        const auto created = StoredValues::toDate(o.value(QStringLiteral("created")));
        // The types are checked first because toBool and toString fall back to defaults: a "done"
        // of 1 would otherwise read as false.
        if (!id || !title.isString() || !starred.isBool() || !done.isBool() || !created)
            return std::nullopt;
        TodoItem item { *id, title.toString(), starred.toBool(), done.toBool(), *created, std::nullopt };
        const QJsonValue finished = o.value(QStringLiteral("finished"));
        // A finish time that is present but unreadable fails the whole list instead of passing as
        // absent.
        if (!finished.isUndefined() && !finished.isNull()) {
            item.finished = StoredValues::toDate(finished);
            if (!item.finished)
                return std::nullopt;
        }
        items.append(item);
    }
    return items;
}
