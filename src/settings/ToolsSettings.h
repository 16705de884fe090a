#pragma once

#include "app/NotchTab.h"
#include "settings/SettingsForm.h"

#include <QList>
#include <QPointF>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace platform {
class Defaults;
}

// One tab on the tabs page: drag handle, symbol, title and the switch that puts it in the notch.
// Rows of "In the notch" reorder by dragging, by their context menu and by Alt+Up / Alt+Down.
class ToolsSettingsRow : public QWidget {
    Q_OBJECT
public:
    ToolsSettingsRow(const NotchTab& tab, bool inNotch, std::optional<int> index, QWidget* parent = nullptr);

    const NotchTab& tab() const { return m_tab; }
    std::optional<int> index() const { return m_index; }
    QCheckBox* toggle() const { return m_toggle; }

signals:
    void switched(bool inNotch);
    void moveUpRequested();
    void moveDownRequested();
    // A drag of this row that was dropped at a point in the parent's coordinates.
    void dropped(QPointF parentPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NotchTab m_tab;
    bool m_inNotch;
    std::optional<int> m_index;
    QCheckBox* m_toggle;
    QPointF m_pressAt;
    bool m_dragging = false;
};

// Which tabs the tab bar shows (disabled_tabs) and in what order (tab_order).
class ToolsSettings : public SettingsForm::Page {
    Q_OBJECT
public:
    explicit ToolsSettings(platform::Defaults& defaults, QWidget* parent = nullptr);

    QList<ToolsSettingsRow*> inNotchRows() const { return m_inNotchRows; }
    QList<ToolsSettingsRow*> moreToolsRows() const { return m_moreRows; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* restoreButton() const { return m_restore; }

    // Rewrites tab_order for rows of "In the notch" moved to a drop offset.
    void moveInNotch(const QList<int>& offsets, int destination);

private:
    void rebuild();
    QString orderRaw() const;
    QString disabledRaw() const;
    int dropOffset(QPointF position) const;

    platform::Defaults& m_defaults;
    QVBoxLayout* m_inNotchLayout;
    QVBoxLayout* m_moreLayout;
    QWidget* m_inNotchBox;
    QList<ToolsSettingsRow*> m_inNotchRows;
    QList<ToolsSettingsRow*> m_moreRows;
    QLabel* m_empty;
    QPushButton* m_restore;
    bool m_rebuildQueued = false;
};
