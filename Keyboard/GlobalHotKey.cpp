#include "GlobalHotKey.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Keysyms of the X protocol (keysymdef.h) for the keys Qt names itself.
constexpr quint32 xkBackSpace = 0xff08, xkTab = 0xff09, xkReturn = 0xff0d, xkPause = 0xff13, xkEscape = 0xff1b,
                  xkHome = 0xff50, xkLeft = 0xff51, xkUp = 0xff52, xkRight = 0xff53, xkDown = 0xff54,
                  xkPageUp = 0xff55, xkPageDown = 0xff56, xkEnd = 0xff57, xkPrint = 0xff61, xkInsert = 0xff63,
                  xkMenu = 0xff67, xkKpEnter = 0xff8d, xkF1 = 0xffbe, xkDelete = 0xffff, xkNumLock = 0xff7f,
                  xkAltL = 0xffe9, xkAltR = 0xffea, xkSuperL = 0xffeb, xkSuperR = 0xffec;

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The modifier bits (Mod1 … Mod5) the server assigns to the keys with these keysyms; fallback
// when none of them is mapped.
quint16 modifierBitFor(xcb_connection_t *conn, xcb_key_symbols_t *symbols, std::initializer_list<quint32> keysyms,
                       quint16 fallback)
{
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
    if (!mapping)
        return fallback;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (quint32 sym : keysyms) {
        std::unique_ptr<xcb_keycode_t, FreeDeleter> wanted(xcb_key_symbols_get_keycode(symbols, sym));
        if (!wanted)
            continue;
        // The eight modifiers: Shift, Lock, Control, Mod1 … Mod5.
        for (int modifier = 3; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                for (const xcb_keycode_t *w = wanted.get(); code != 0 && *w != XCB_NO_SYMBOL; ++w) {
                    if (*w == code)
                        return quint16(1u << modifier);
                }
            }
        }
    }
    return fallback;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent)
    : QObject(parent)
{
}

GlobalHotKey::~GlobalHotKey()
{
    ungrab();
    if (m_filterInstalled && qApp)
        qApp->removeNativeEventFilter(this);
}

bool GlobalHotKey::isAvailable() const
{
    return connection() != nullptr;
}

quint32 GlobalHotKey::keysym(Qt::Key key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xkF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return xkBackSpace;
    case Qt::Key_Tab: return xkTab;
    case Qt::Key_Return: return xkReturn;
    case Qt::Key_Enter: return xkKpEnter;
    case Qt::Key_Pause: return xkPause;
    case Qt::Key_Escape: return xkEscape;
    case Qt::Key_Home: return xkHome;
    case Qt::Key_Left: return xkLeft;
    case Qt::Key_Up: return xkUp;
    case Qt::Key_Right: return xkRight;
    case Qt::Key_Down: return xkDown;
    case Qt::Key_PageUp: return xkPageUp;
    case Qt::Key_PageDown: return xkPageDown;
    case Qt::Key_End: return xkEnd;
    case Qt::Key_Print: return xkPrint;
    case Qt::Key_Insert: return xkInsert;
    case Qt::Key_Menu: return xkMenu;
    case Qt::Key_Delete: return xkDelete;
    default: break;
    }
    // Printable keys: Qt names them by their (upper-case) character; Latin-1 keysyms are the
    // characters themselves, lower case for letters; others are Unicode keysyms.
    const int code = key;
    if (code < 0x20 || code >= Qt::Key_Escape || code == 0x7f)
        return 0;
    const char32_t lower = QChar::toLower(char32_t(code));
    if (lower < 0x100)
        return lower;
    return 0x01000000u | lower;
}

bool GlobalHotKey::registerKey(const std::optional<KeyShortcut> &shortcut)
{
    ungrab();
    if (!shortcut)
        return true;
    xcb_connection_t *conn = connection();
    const quint32 sym = keysym(shortcut->keyCode());
    if (!conn || sym == 0)
        return false;

    if (!m_filterInstalled) {
        qApp->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(conn),
                                                                               &xcb_key_symbols_free);
    const quint16 alt = modifierBitFor(conn, symbols.get(), {xkAltL, xkAltR}, XCB_MOD_MASK_1);
    const quint16 super = modifierBitFor(conn, symbols.get(), {xkSuperL, xkSuperR}, XCB_MOD_MASK_4);
    const quint16 numLock = modifierBitFor(conn, symbols.get(), {xkNumLock}, XCB_MOD_MASK_2);

    const KeyShortcut::Modifiers modifiers = shortcut->modifiers();
    m_modifiers = 0;
    if (modifiers.contains(KeyShortcut::Modifiers::shift()))
        m_modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers.contains(KeyShortcut::Modifiers::command()))
        m_modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers.contains(KeyShortcut::Modifiers::option()))
        m_modifiers |= alt;
    if (modifiers.contains(KeyShortcut::Modifiers::control()))
        m_modifiers |= super;
    m_comparedModifiers = quint16(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt | super);
    const quint16 variants[4] = {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
    std::copy(std::begin(variants), std::end(variants), std::begin(m_lockVariants));

    std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(xcb_key_symbols_get_keycode(symbols.get(), sym));
    if (!keycodes || *keycodes == XCB_NO_SYMBOL)
        return false;

    // Ask for every grab, then collect the answers: a combination is ours only when no
    // variant of it is held by someone else.
    bool taken = false;
    QList<xcb_void_cookie_t> cookies;
    QList<quint8> requested;
    for (const xcb_keycode_t *code = keycodes.get(); *code != XCB_NO_SYMBOL; ++code) {
        if (requested.contains(*code))
            continue;
        requested.append(*code);
        for (quint16 variant : m_lockVariants) {
            // Not owner events: a press always comes to the root window, also while one of our
            // own windows has the focus, so the key never types into the editor.
            cookies.append(xcb_grab_key_checked(conn, 0, m_root, quint16(m_modifiers | variant), *code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    // BadAccess is the usual answer: another client grabbed the combination first.
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(conn, cookie)})
            taken = true;
    }
    m_grabbedKeycodes = requested;
    if (taken) {
        // Variants that did succeed must not stay grabbed: ungrabbing one we never got is
        // harmless.
        ungrab();
        return false;
    }
    return true;
}

void GlobalHotKey::ungrab()
{
    if (m_grabbedKeycodes.isEmpty())
        return;
    if (xcb_connection_t *conn = connection()) {
        for (quint8 code : std::as_const(m_grabbedKeycodes)) {
            for (quint16 variant : m_lockVariants)
                xcb_ungrab_key(conn, code, m_root, quint16(m_modifiers | variant));
        }
        xcb_flush(conn);
    }
    m_grabbedKeycodes.clear();
    m_held = false;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    if (m_grabbedKeycodes.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->event != m_root || !m_grabbedKeycodes.contains(key->detail))
        return false;
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up when the key comes up: any release of the key ends
        // the press.
        m_held = false;
        m_lastReleaseTime = key->time;
        return (key->state & m_comparedModifiers) == m_modifiers;
    }
    if ((key->state & m_comparedModifiers) != m_modifiers)
        return false;
    // A held key repeats: the server sends further presses, each after a release of the same
    // moment unless the client asked for detectable repeat. Either way the key summons once.
    const bool repeat = m_held || key->time == m_lastReleaseTime;
    m_held = true;
    if (!repeat) {
        // Run after the event has been handled, like any other queued work of the main thread.
        const QPointer<GlobalHotKey> self = this;
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    Q_EMIT self->pressed();
            },
            Qt::QueuedConnection);
    }
    return true;
}
