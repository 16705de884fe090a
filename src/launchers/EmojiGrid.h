#pragma once

#include "launchers/EmojiLibrary.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QScrollArea>
#include <optional>

// The scrolling grid of emoji: adaptive columns at least 34 px wide, 4 px apart. Only the rows
// in view have cell buttons; scrolling hands the same few buttons new items, so showing
// hundreds of results costs about as much as showing a dozen.
class EmojiGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kCell = 34;
    static constexpr int kSpacing = 4;

    class Cell;

    explicit EmojiGrid(QWidget* parent = nullptr);

    // The colour emoji font at a pixel size; draw EmojiPickerLogic::drawable text with it.
    static QFont emojiFont(int pixelSize);

    void setItems(const QList<EmojiItem>& items);
    void setCopied(const std::optional<EmojiItem>& item);
    const QList<EmojiItem>& items() const { return m_items; }
    int columns() const;

    // The cell buttons in view, in item order.
    QList<QAbstractButton*> visibleCells() const;
    // The cell showing item, when it is in view.
    QAbstractButton* cell(const QString& emoji) const;

signals:
    void picked(const EmojiItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QWidget* m_canvas;
    QList<EmojiItem> m_items;
    std::optional<EmojiItem> m_copied;
    QList<Cell*> m_cells;
};

class EmojiGrid::Cell : public QAbstractButton {
public:
    explicit Cell(QWidget* parent);
    void show(const EmojiItem& item, bool copied);
    const EmojiItem& item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EmojiItem m_item;
    bool m_copied = false;
};
