#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One free-text note; its title and preview are derived from body.
struct Note {
    QUuid id;
    QString body;
    QDateTime updated;

    bool operator==(const Note&) const = default;

    // The notes file: a compact JSON array of {"id", "body", "updated"}.
    static QJsonDocument encode(const QList<Note>& notes);
    // None when any object lacks a key or holds a wrong type (the whole file is unreadable).
    static std::optional<QList<Note>> decode(const QJsonDocument& doc);
};
