#pragma once

#include "clipboard/ClipItem.h"
#include "clipboard/ClipTabLogic.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <optional>

class ClipSymbolButton;

// What a card needs from its tab: the clip's picture and icons, cached by the tab.
class ClipCardSource {
public:
    virtual ~ClipCardSource() = default;
    // The picture scaled to fill size; null when it cannot be read.
    virtual QPixmap thumbnail(const ClipItem& item, const QSize& size) = 0;
    // The source application's icon; null when there is none.
    virtual QIcon appIcon(const std::optional<QString>& id) = 0;
    virtual QIcon fileIcon(const QString& path) = 0;
    virtual QDateTime now() const = 0;
};

// One clip of the clipboard tab: a 132 × 134 button that copies the clip back (Alt-click
// removes it), with the source icon, age, status and a body drawn by kind. While hovered it
// shows its pin and remove buttons.
class ClipCard : public QAbstractButton {
    Q_OBJECT
public:
    ClipCard(const ClipItem& item, ClipCardSource& source, QWidget* parent = nullptr);

    const ClipItem& item() const { return m_item; }
    void setHovered(bool hovered);
    void setJustCopied(bool justCopied);
    bool isHovered() const { return m_hovered; }
    // "Click to copy · Alt-click to delete" and the clip's detail line.
    QString toolTipText() const;

    ClipSymbolButton* pinButton() const { return m_pin; }
    ClipSymbolButton* removeButton() const { return m_remove; }

signals:
    void copyRequested(const ClipItem& item);
    void removeRequested(const ClipItem& item);
    void pinRequested(const ClipItem& item);
    void hoverChanged(const QUuid& id, bool inside);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateButtons();
    void paintBody(QPainter& p, const QRectF& area);
    // Lines of text wrapped to width, at most maxLines, the last one elided (with an ellipsis when
    // more follows, as after a title cut short).
    static void paintLines(QPainter& p, const QString& text, bool more, const QFont& font, const QColor& color,
        const QRectF& area, int maxLines);

    ClipItem m_item;
    // What the card shows of the title, taken once: a clip may hold a megabyte of text.
    ClipTabLogic::TitleStart m_title;
    std::optional<ClipColor> m_color;
    ClipCardSource& m_source;
    bool m_hovered = false;
    bool m_justCopied = false;
    Qt::KeyboardModifiers m_clickModifiers;
    ClipSymbolButton* m_pin;
    ClipSymbolButton* m_remove;
};

// A small button drawn as one symbol.
class ClipSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    ClipSymbolButton(const QString& symbol, int size, QWidget* parent);
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
};
