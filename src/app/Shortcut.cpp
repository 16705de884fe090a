#include "app/Shortcut.h"

#include "platform/GlobalHotKey.h"
#include "platform/KeyboardLayout.h"
#include "platform/Platform.h"

#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

std::optional<QString> keyName(quint32 keyCode)
{
    using namespace platform::KeyCode;
    switch (keyCode) {
    case Return: return QStringLiteral("Return");
    case Tab: return QStringLiteral("Tab");
    case Space: return QStringLiteral("Space");
    case BackSpace: return QStringLiteral("Backspace");
    case Left: return QStringLiteral("Left");
    case Right: return QStringLiteral("Right");
    case Down: return QStringLiteral("Down");
    case Up: return QStringLiteral("Up");
    default: return std::nullopt;
    }
}

// Labels stored by earlier versions wrote each modifier and some keys as one symbol, with no
// separator: "⌃⌥Space", "⇧⌘A", "⌃⌥⌘←".
const std::pair<QChar, const char*> kOldModifiers[] = {
    { u'⌃', "Ctrl" },
    { u'⌥', "Alt" },
    { u'⇧', "Shift" },
    { u'⌘', "Super" },
};
const std::pair<QChar, const char*> kOldKeys[] = {
    { u'↩', "Return" },
    { u'⇥', "Tab" },
    { u'⌫', "Backspace" },
    { u'←', "Left" },
    { u'→', "Right" },
    { u'↓', "Down" },
    { u'↑', "Up" },
};

const char* oldName(const auto& table, QChar c)
{
    for (const auto& [symbol, name] : table)
        if (symbol == c)
            return name;
    return nullptr;
}

} // namespace

Shortcut Shortcut::defaultShortcut()
{
    return { platform::KeyCode::Space, platform::HotKeyModifier::Ctrl | platform::HotKeyModifier::Alt,
        QStringLiteral("Ctrl+Alt+Space") };
}

quint32 Shortcut::hotKeyModifiers(Qt::KeyboardModifiers flags)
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
        text += QStringLiteral("Ctrl+");
    if (flags & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (flags & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (flags & Qt::MetaModifier)
        text += QStringLiteral("Super+");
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

QString Shortcut::shownLabel(const QString& stored)
{
    QStringList parts;
    qsizetype i = 0;
    for (; i < stored.size(); ++i) {
        const char* name = oldName(kOldModifiers, stored[i]);
        if (!name)
            break;
        parts << QString::fromUtf8(name);
    }
    const QString key = stored.mid(i);
    const char* keyName = key.size() == 1 ? oldName(kOldKeys, key[0]) : nullptr;
    if (parts.isEmpty() && !keyName)
        return stored;
    parts << (keyName ? QString::fromUtf8(keyName) : key);
    return parts.join(u'+');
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
