#pragma once

#include "launchers/EmojiLibrary.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class EmojiGrid;
class QAbstractButton;
class QLabel;
class QLineEdit;

namespace platform {
class Defaults;
class Pasteboard;
}

// The emoji picker: a search field, group chips and the grid; a click copies the emoji and
// puts it first among the recent ones ("emoji_recents").
class EmojiView : public QWidget {
    Q_OBJECT
public:
    EmojiView(platform::Defaults& defaults, platform::Pasteboard& pasteboard, QWidget* parent = nullptr);

    QString query() const;
    QString selectedGroup() const { return m_selected; }
    std::optional<EmojiItem> copied() const { return m_copied; }
    QList<EmojiItem> recents() const;
    QList<EmojiItem> shown() const;

    void setQuery(const QString& query);
    void selectGroup(const QString& name);
    void pick(const EmojiItem& item);

    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* chip(const QString& name) const;
    EmojiGrid* grid() const { return m_grid; }
    QLabel* emptyLabel() const { return m_empty; }
    // "Copied" and the emoji beside it, while the confirmation shows.
    QLabel* copiedLabel() const { return m_copiedLabel; }
    QLabel* copiedEmoji() const { return m_copiedEmoji; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Chip;

    void refresh();

    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    QString m_selected;
    std::optional<EmojiItem> m_copied;
    quint64 m_pickCount = 0;
    bool m_appeared = false;
    QLineEdit* m_search;
    QWidget* m_confirmation;
    QLabel* m_copiedLabel;
    QLabel* m_copiedEmoji;
    QWidget* m_chipRow;
    QList<Chip*> m_chips;
    EmojiGrid* m_grid;
    QLabel* m_empty;
};
