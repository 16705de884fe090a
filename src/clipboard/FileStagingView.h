#pragma once

#include "clipboard/ShelfStore.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class ShelfItemView;

namespace platform {
class Defaults;
class FileViewer;
class Workspace;
}

// The shelf tab: a tile that sends files to a paired phone beside a drop zone that keeps dropped
// files and folders on the shelf and lists them as small tiles, with an options menu for the
// retention and "Clear shelf".
class FileStagingView : public QWidget {
    Q_OBJECT
public:
    FileStagingView(ShelfStore& shelf, platform::Defaults& defaults, platform::Workspace& workspace,
        platform::FileViewer& viewer, QWidget* parent = nullptr);

    QAbstractButton* sendTile() const { return m_sendTile; }
    QWidget* dropZone() const { return m_dropZone; }
    QToolButton* optionsButton() const { return m_options; }
    // The options menu, built afresh as it opens.
    QMenu* optionsMenu() const { return m_menu; }
    void rebuildMenu();
    QLabel* hintLabel() const { return m_hint; }
    QLabel* warningLabel() const { return m_warning; }
    bool sendFailed() const { return m_sendFailed; }
    QList<ShelfItemView*> tiles() const;
    // Picks the device to send to when several are reachable: a menu at the pointer by default.
    void setDevicePicker(ShelfStore::DevicePicker pick) { m_pick = std::move(pick); }

    // "Kept for a day", …; any text that is no retention reads as a day.
    static QString retentionText(const QString& raw);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void send(const QList<QUrl>& urls);
    void setSendFailed(bool failed);
    void fitTargets();
    void placeOptions();

    ShelfStore& m_shelf;
    platform::Defaults& m_defaults;
    platform::Workspace& m_workspace;
    platform::FileViewer& m_viewer;
    ShelfStore::DevicePicker m_pick;
    QAbstractButton* m_sendTile;
    QWidget* m_dropZone;
    QWidget* m_empty;
    QLabel* m_hint;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QToolButton* m_options;
    QMenu* m_menu;
    QLabel* m_warning;
    QHash<QString, ShelfItemView*> m_tiles;
    bool m_sendFailed = false;
};
