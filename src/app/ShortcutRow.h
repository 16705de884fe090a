#pragma once

#include "app/Shortcut.h"

#include <QWidget>
#include <optional>

class HotKeyManager;
class QLabel;
class QPushButton;

// Shows the global shortcut and records a new one: "Change" listens to the next key
// combination typed in the program (Escape gives up), "Off" turns the shortcut off.
class ShortcutRow : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRow(bool showsLabel, QWidget* parent = nullptr);
    ShortcutRow(HotKeyManager& manager, bool showsLabel, QWidget* parent = nullptr);

    const std::optional<Shortcut>& current() const { return m_current; }
    bool recording() const { return m_recording; }
    QString badgeText() const;
    QWidget* badge() const { return m_badge; }

    void startRecording();
    void stopRecording();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleKeyDown(const QKeyEvent& event);
    void turnOff();
    void refresh();

    HotKeyManager& m_manager;
    std::optional<Shortcut> m_current;
    bool m_recording = false;
    // The application-wide key filter while recording (this row itself), else null.
    QObject* m_monitor = nullptr;

    QWidget* m_badge = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_offButton = nullptr;
    QLabel* m_inUse = nullptr;
};
