#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One task of the to-do list; finished is set exactly while done (a hand-edited file may differ).
struct TodoItem {
    QUuid id;
    QString title;
    bool starred = false;
    bool done = false;
    QDateTime created;
    std::optional<QDateTime> finished;

    bool operator==(const TodoItem&) const = default;

    // The to-do file: a compact JSON array; "finished" is left out when absent.
    static QJsonDocument encode(const QList<TodoItem>& items);
    // None when any object lacks a required key or holds a wrong type; a null "finished" is absent.
    static std::optional<QList<TodoItem>> decode(const QJsonDocument& doc);
};
