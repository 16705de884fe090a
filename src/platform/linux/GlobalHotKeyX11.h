#pragma once

#include "platform/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

// Passive key grabs on every root window of an X connection. A grab is made for each
// combination of Caps Lock and Num Lock, since X matches modifiers exactly.
class GlobalHotKeyX11 : public GlobalHotKey, private QAbstractNativeEventFilter {
public:
    explicit GlobalHotKeyX11(xcb_connection_t* connection);
    ~GlobalHotKeyX11() override;

    std::optional<quint32> registerHotKey(quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 ref) override;

    // The X modifier mask for a HotKeyModifier mask (Super → Mod4, Alt → Mod1).
    static quint16 xModifiers(quint32 modifiers);

private:
    struct Grab {
        xcb_keycode_t keyCode;
        quint16 modifiers;
        bool down = false;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool grabAll(xcb_keycode_t keyCode, quint16 modifiers);
    void ungrabAll(xcb_keycode_t keyCode, quint16 modifiers);

    xcb_connection_t* m_connection;
    std::vector<xcb_window_t> m_roots;
    QMap<quint32, Grab> m_grabs;
    quint32 m_nextRef = 1;
};

} // namespace platform
