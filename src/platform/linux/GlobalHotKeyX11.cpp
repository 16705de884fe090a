#include "platform/linux/GlobalHotKeyX11.h"

#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <array>
#include <cstdlib>

namespace platform {

namespace {

// Caps Lock and Num Lock (Mod2 on every common keymap) must not keep the shortcut from working.
constexpr std::array<quint16, 4> kLockVariants { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
constexpr quint16 kRelevantModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Used where no X display exists: nothing can be grabbed.
class NoGlobalHotKey : public GlobalHotKey {
public:
    std::optional<quint32> registerHotKey(quint32, quint32) override { return std::nullopt; }
    void unregisterHotKey(quint32) override { }
};

} // namespace

std::shared_ptr<GlobalHotKey> GlobalHotKey::createDefault()
{
    if (auto* connection = x11::connection())
        return std::make_shared<GlobalHotKeyX11>(connection);
    return std::make_shared<NoGlobalHotKey>();
}

GlobalHotKeyX11::GlobalHotKeyX11(xcb_connection_t* connection)
    : m_connection(connection)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKeyX11::~GlobalHotKeyX11()
{
    // After the application is gone its X connection is closed, and the grabs with it.
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    for (const Grab& g : std::as_const(m_grabs))
        ungrabAll(g.keyCode, g.modifiers);
    app->removeNativeEventFilter(this);
}

quint16 GlobalHotKeyX11::xModifiers(quint32 modifiers)
{
    quint16 mods = 0;
    if (modifiers & HotKeyModifier::Super)
        mods |= XCB_MOD_MASK_4;
    if (modifiers & HotKeyModifier::Shift)
        mods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotKeyModifier::Alt)
        mods |= XCB_MOD_MASK_1;
    if (modifiers & HotKeyModifier::Ctrl)
        mods |= XCB_MOD_MASK_CONTROL;
    return mods;
}

std::optional<quint32> GlobalHotKeyX11::registerHotKey(quint32 keyCode, quint32 modifiers)
{
    // X key codes run from 8 to 255.
    if (keyCode < 8 || keyCode > 255)
        return std::nullopt;
    const auto code = static_cast<xcb_keycode_t>(keyCode);
    const quint16 mods = xModifiers(modifiers);
    if (!grabAll(code, mods))
        return std::nullopt;
    const quint32 ref = m_nextRef++;
    m_grabs.insert(ref, Grab { code, mods });
    return ref;
}

void GlobalHotKeyX11::unregisterHotKey(quint32 ref)
{
    const auto it = m_grabs.constFind(ref);
    if (it == m_grabs.constEnd())
        return;
    ungrabAll(it->keyCode, it->modifiers);
    m_grabs.erase(it);
}

bool GlobalHotKeyX11::grabAll(xcb_keycode_t keyCode, quint16 modifiers)
{
    std::vector<xcb_void_cookie_t> cookies;
    // Without owner events every press and release of the combination comes to the root, also
    // while one of our own windows has the keyboard (which would otherwise get them instead).
    for (xcb_window_t root : m_roots) {
        for (quint16 lock : kLockVariants)
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, root, modifiers | lock, keyCode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool ok = true;
    for (const auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    if (!ok) {
        // Releasing only combinations we were refused is harmless: X ignores an ungrab of
        // another client's grab.
        ungrabAll(keyCode, modifiers);
    }
    return ok;
}

void GlobalHotKeyX11::ungrabAll(xcb_keycode_t keyCode, quint16 modifiers)
{
    for (xcb_window_t root : m_roots) {
        for (quint16 lock : kLockVariants)
            xcb_ungrab_key(m_connection, keyCode, root, modifiers | lock);
    }
    // A round trip, so the keys are free for other programs by the time we return.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool GlobalHotKeyX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Key press and release events share one layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const bool atRoot = std::find(m_roots.begin(), m_roots.end(), key->event) != m_roots.end();
    if (type == XCB_KEY_RELEASE) {
        // Wherever the release went, the key is up: a held mark left behind would take the next
        // press for a repeat.
        bool ours = false;
        for (Grab& g : m_grabs) {
            if (g.keyCode == key->detail) {
                g.down = false;
                ours = true;
            }
        }
        return ours && atRoot;
    }
    if (!atRoot)
        return false;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (it->keyCode != key->detail || (key->state & kRelevantModifiers) != it->modifiers)
            continue;
        // Holding the keys repeats the press; one press is one toggle.
        if (it->down)
            return true;
        it->down = true;
        emit pressed(it.key());
        return true;
    }
    return false;
}

} // namespace platform
