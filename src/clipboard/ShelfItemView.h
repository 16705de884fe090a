#pragma once

#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;

namespace platform {
class Workspace;
}

// One file on the shelf: a 58 px square with its thumbnail (pictures) or icon, its name and the
// time it has left. Hovered, it offers preview and remove buttons; Alt-click removes it; it can
// be dragged out to other programs; its context menu previews, sends, reveals and removes.
class ShelfItemView : public QWidget {
    Q_OBJECT
public:
    ShelfItemView(const QUrl& url, platform::Workspace& workspace, QWidget* parent = nullptr);

    const QUrl& url() const { return m_url; }
    void setTimeLeft(const std::optional<QString>& text);
    bool isHovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // The thumbnail once loaded; null while the file shows its icon.
    const QImage& thumbnail() const { return m_thumb; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* timeLabel() const { return m_time; }
    QAbstractButton* previewButton() const { return m_preview; }
    QAbstractButton* removeButton() const { return m_remove; }
    // "Preview", "Send to Device", "Show in File Manager", "Remove".
    QMenu* contextMenu() const { return m_menu; }
    // What dragging the tile out offers: the file itself.
    std::unique_ptr<QMimeData> dragData() const;

    // A picture's thumbnail, at most 160 px on its longer side; null for other files or when
    // the picture cannot be read.
    static QImage loadThumbnail(const QString& path);

signals:
    void previewRequested(const QUrl& url);
    void sendRequested(const QUrl& url);
    void revealRequested(const QUrl& url);
    void removeRequested(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void loadThumbnailAsync();
    QRectF square() const;

    QUrl m_url;
    platform::Workspace& m_workspace;
    QImage m_thumb;
    QIcon m_icon;
    bool m_iconAsked = false;
    bool m_hovering = false;
    std::optional<QPoint> m_pressAt;
    QAbstractButton* m_preview;
    QAbstractButton* m_remove;
    QLabel* m_name;
    QLabel* m_time;
    QMenu* m_menu;
};
