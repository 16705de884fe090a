#pragma once

#include "platform/JsonFileStore.h"
#include "productivity/TodoItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// The to-do list in the order items were added. Loaded from todos.json without the items
// finished a week ago or more; every change is saved at once. Operations name items by id.
// Main thread only; the file is read, decoded and written on the file store's thread. Items
// added while the file is still loading join the end of the loaded list, and nothing is written
// before the file has been read.
class TodosStore : public QObject {
    Q_OBJECT
public:
    explicit TodosStore(const QString& filePath, QObject* parent = nullptr);
    // todos.json in the data folder; made on first use, never destroyed.
    static TodosStore& shared();

    const QList<TodoItem>& items() const { return m_items; }
    // Whether the file has been read (or found missing or unreadable).
    bool isLoaded() const { return m_loaded; }

    // Appends the entered line as an item when it yields one.
    void add(const QString& text);
    void toggleDone(QUuid id);
    void toggleStar(QUuid id);
    void remove(QUuid id);
    void clearDone();

signals:
    void itemsChanged();
    void loadedChanged();

private:
    void finishLoading(std::optional<QList<TodoItem>> loaded);
    TodoItem* find(const QUuid& id);
    void changed();
    void save();

    platform::JsonFileStore m_file;
    QList<TodoItem> m_items;
    bool m_loaded = false;
    // A change made while loading, saved once the file is in.
    bool m_changedWhileLoading = false;
};
