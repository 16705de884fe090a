#include "app/Shortcut.h"

#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "platform/Platform.h"

#include <QKeyEvent>

namespace {

std::optional<QString> keyName(quint32 keyCode)
{
    using namespace platform::KeyCode;
    switch (keyCode) {
    case Return: return QStringLiteral("↩");
    case Tab: return QStringLiteral("⇥");
    case Space: return QStringLiteral("Space");
    case BackSpace: return QStringLiteral("⌫");
    case Left: return QStringLiteral("←");
    case Right: return QStringLiteral("→");
    case Down: return QStringLiteral("↓");
    case Up: return QStringLiteral("↑");
    default: return std::nullopt;
    }
}

} // namespace

Shortcut Shortcut::defaultShortcut()
{
    return { platform::KeyCode::Space, platform::HotKeyModifier::Ctrl | platform::HotKeyModifier::Alt,
        QStringLiteral("⌃⌥Space") };
}

quint32 Shortcut::carbonModifiers(Qt::KeyboardModifiers flags)
{
    using namespace platform::HotKeyModifier;
    quint32 mask = 0;
    if (flags & Qt::MetaModifier)
        mask |= Super;
    if (flags & Qt::ShiftModifier)
        mask |= Shift;
    if (flags & Qt::AltModifier)
        mask |= Alt;
    if (flags & Qt::ControlModifier)
        mask |= Ctrl;
    return mask;
}

QString Shortcut::labelFor(quint32 keyCode, Qt::KeyboardModifiers flags)
{
    QString text;
    if (flags & Qt::ControlModifier)
        text += QStringLiteral("⌃");
    if (flags & Qt::AltModifier)
        text += QStringLiteral("⌥");
    if (flags & Qt::ShiftModifier)
        text += QStringLiteral("⇧");
    if (flags & Qt::MetaModifier)
        text += QStringLiteral("⌘");
    if (auto name = keyName(keyCode))
        return text + *name;
    if (auto character = baseCharacter(keyCode))
        return text + *character;
    return text + QStringLiteral("Key ") + QString::number(keyCode);
}

QString Shortcut::labelFor(const QKeyEvent& event)
{
    return labelFor(event.nativeScanCode(), event.modifiers());
}

std::optional<QString> Shortcut::baseCharacter(quint32 keyCode)
{
    const auto character = platform::Platform::get<platform::KeyboardLayout>().baseCharacter(keyCode);
    if (!character || character->isEmpty())
        return std::nullopt;
    // Escape, Delete and the like "type" control characters, which have no face to show.
    const bool printable = std::all_of(character->begin(), character->end(), [](QChar c) { return c.isPrint(); });
    if (!printable || character->trimmed().isEmpty())
        return std::nullopt;
    return character->toUpper();
}
