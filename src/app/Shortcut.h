#pragma once

#include <QString>
#include <Qt>
#include <optional>

class QKeyEvent;

// The global shortcut as stored: an X11 key code, the program's modifier mask
// (platform::HotKeyModifier bits) and the label the settings show.
struct Shortcut {
    quint32 keyCode = 0;
    quint32 modifiers = 0;
    QString label;

    bool operator==(const Shortcut&) const = default;

    // Ctrl+Alt+Space.
    static Shortcut defaultShortcut();

    // The mask of Qt's modifier flags; keypad and group-switch flags are dropped.
    static quint32 hotKeyModifiers(Qt::KeyboardModifiers flags);
    // "Ctrl+", "Alt+", "Shift+", "Super+" for the held modifiers, in that order, then the key's
    // name: "Ctrl+Alt+Space".
    static QString labelFor(quint32 keyCode, Qt::KeyboardModifiers flags);
    static QString labelFor(const QKeyEvent& event);
    // A stored label as the settings show it: one stored by an earlier version in symbols
    // ("⌃⇧K") reads as "Ctrl+Shift+K"; any other comes back unchanged.
    static QString shownLabel(const QString& stored);
    // What the key types on the current layout, upper-cased; nothing when it types nothing
    // printable.
    static std::optional<QString> baseCharacter(quint32 keyCode);
};
