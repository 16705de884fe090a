#pragma once

#include "app/Shortcut.h"

#include <QObject>
#include <optional>

namespace platform {
class Defaults;
class GlobalHotKey;
}

// The one global shortcut that opens and closes the panel: kept in the settings, registered
// with the desktop, and announcing each press. Main thread only.
class HotKeyManager : public QObject {
    Q_OBJECT
public:
    // Posted whenever the shortcut setting changes.
    static inline const QString changed = QStringLiteral("OrvintaHotKeyChanged");

    HotKeyManager(platform::Defaults& defaults, platform::GlobalHotKey& hotKey, QObject* parent = nullptr);
    static HotKeyManager& shared();

    // The stored shortcut: nothing when turned off; the whole default when any part is missing,
    // of the wrong type or outside 32 bits.
    std::optional<Shortcut> shortcut() const;
    // Stores it (nothing turns it off, keeping the last one stored), registers and posts changed.
    void setShortcut(const std::optional<Shortcut>& shortcut);
    // The settings' "Off": stores the shortcut as turned off, registers and posts changed.
    void turnOff();

    // Drops the registered key, then registers the stored shortcut. False when a shortcut is
    // stored but could not be had (another program holds the combination).
    bool registerHotKey();
    // Whether the stored shortcut is turned on but not active.
    bool registrationFailed() const { return m_failed; }

signals:
    void registrationFailedChanged(bool failed);
    // The shortcut was pressed; on a later turn of the main loop, never inside event dispatch.
    void pressed();

private:
    void setFailed(bool failed);

    platform::Defaults& m_defaults;
    platform::GlobalHotKey& m_hotKey;
    std::optional<quint32> m_ref;
    bool m_failed = false;
};
