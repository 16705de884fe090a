#pragma once

#include "platform/JsonFileStore.h"
#include "productivity/TodoItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// The to-do list in the order items were added. Loaded from todos.json without the items
// finished a week ago or more; every change is written at once. Operations name items by id.
// Main thread only.
class TodosStore : public QObject {
    Q_OBJECT
public:
    explicit TodosStore(const QString& filePath, QObject* parent = nullptr);
    // todos.json in the data folder; made on first use, never destroyed.
    static TodosStore& shared();

    const QList<TodoItem>& items() const { return m_items; }

    // Appends the entered line as an item when it yields one.
    void add(const QString& text);
    void toggleDone(QUuid id);
    void toggleStar(QUuid id);
    void remove(QUuid id);
    void clearDone();

signals:
    void itemsChanged();

private:
    TodoItem* find(const QUuid& id);
    void changed();

    platform::JsonFileStore m_file;
    QList<TodoItem> m_items;
};
