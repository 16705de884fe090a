/*
 * Converts notes to and from their JSON form, with StoredValues handling ids and dates in both
 * directions. Both keep the order of the notes, and an empty array decodes to an empty list, which
 * differs from the none of an unreadable document.
 */
#include "productivity/Note.h"

#include "productivity/StoredValues.h"

#include <QJsonArray>
#include <QJsonObject>

QJsonDocument Note::encode(const QList<Note>& notes)
{
    QJsonArray array;
    for (const Note& n : notes) {
        array.append(QJsonObject {
            { QStringLiteral("id"), StoredValues::fromId(n.id) },
            { QStringLiteral("body"), n.body },
            { QStringLiteral("updated"), StoredValues::fromDate(n.updated) },
        });
    }
    return QJsonDocument(array);
}

std::optional<QList<Note>> Note::decode(const QJsonDocument& doc)
{
    if (!doc.isArray())
        return std::nullopt;
    QList<Note> notes;
    for (const QJsonValue& v : doc.array()) {
        // For a value that is not an object this is an empty one, so the lookups below are
        // harmless until the check rejects it.
        const QJsonObject o = v.toObject();
        const auto id = StoredValues::toId(o.value(QStringLiteral("id")));
        const QJsonValue body = o.value(QStringLiteral("body"));
        const auto updated = StoredValues::toDate(o.value(QStringLiteral("updated")));
        if (!v.isObject() || !id || !body.isString() || !updated)
            return std::nullopt;
        notes.append({ *id, body.toString(), *updated });
    }
    return notes;
}
