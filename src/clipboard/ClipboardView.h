#pragma once

#include "clipboard/ClipCard.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>

class ClipboardStore;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;

namespace platform {
class Defaults;
class Workspace;
}

// The clipboard tab: search box, filter chips and the options menu over a row of at most 60
// clip cards (pinned first), or a line saying there is nothing to show.
class ClipboardView : public QWidget, private ClipCardSource {
    Q_OBJECT
public:
    ClipboardView(ClipboardStore& store, platform::Defaults& defaults, platform::Workspace& workspace,
        QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    const QList<QAbstractButton*>& chips() const { return m_chips; }
    QToolButton* optionsButton() const { return m_options; }
    // The options menu, built afresh as it opens.
    QMenu* optionsMenu() const { return m_menu; }
    void rebuildMenu();
    const QList<ClipCard*>& cards() const { return m_cards; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* pausedNotice() const { return m_paused; }
    std::optional<QUuid> hovered() const { return m_hovered; }

private:
    QPixmap thumbnail(const ClipItem& item, const QSize& size) override;
    QIcon appIcon(const std::optional<QString>& id) override;
    QIcon fileIcon(const QString& path) override;
    QDateTime now() const override;

    bool showsPicture(const QString& imageFile) const;
    void rebuild();
    void refreshHeader();
    void refreshCards();
    void setHovered(const QUuid& id, bool inside);

    ClipboardStore& m_store;
    platform::Defaults& m_defaults;
    platform::Workspace& m_workspace;
    QWidget* m_paused;
    QLineEdit* m_search;
    QList<QAbstractButton*> m_chips;
    QToolButton* m_options;
    QMenu* m_menu;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QLabel* m_empty;
    QList<ClipCard*> m_cards;
    std::optional<QUuid> m_hovered;
    // Pictures by file name once read (null when one cannot be), and those being read.
    QHash<QString, QPixmap> m_thumbnails;
    QSet<QString> m_loadingThumbnails;
    // Icons by application id and by file path; null while one is read.
    QHash<QString, QIcon> m_appIcons;
    QHash<QString, QIcon> m_fileIcons;
    quint64 m_menuGeneration = 0;
};
