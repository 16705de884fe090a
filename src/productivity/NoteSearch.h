#pragma once

#include "productivity/Note.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <utility>

// The notes list's search: the notes that match a query, in their order. Each body's folded form
// is kept until the body changes, so typing a query folds only the query.
class NoteSearch {
public:
    QList<Note> filter(const QList<Note>& notes, const QString& query);

private:
    // id → (body, folded body)
    QHash<QUuid, std::pair<QString, QString>> m_folded;
};
