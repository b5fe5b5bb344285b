/*
 * Grabs one key with its modifiers on the X11 root window and emits Pressed when it is struck. A
 * stored value is split into flags and a virtual-key code, the code becomes a key symbol through
 * KeySym, and KeyCodeOf finds the keycode that the server sends for it. Register keeps the keycode
 * and modifiers for nativeEventFilter to compare with, and a keycode of zero means that nothing is
 * registered. The static conversions need no X connection.
 */
#include "platform/HotKey.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
// One key in its three codings and its display name, so that KeySym, VirtualKey and Text draw on
// the same row.
struct Named {
  int virtualKey;
  quint32 keySym;
  int qtKey;
  const char* name;
};
// Keys other than letters, digits and function keys.
constexpr Named kKeys[] = {
    {0x08, 0xFF08, Qt::Key_Backspace, "BackSpace"},
    {0x09, 0xFF09, Qt::Key_Tab, "Tab"},
    {0x0D, 0xFF0D, Qt::Key_Return, "Enter"},
    {0x13, 0xFF13, Qt::Key_Pause, "Pause"},
    {0x1B, 0xFF1B, Qt::Key_Escape, "Esc"},
    {0x20, 0x0020, Qt::Key_Space, "Space"},
    {0x21, 0xFF55, Qt::Key_PageUp, "PageUp"},
    {0x22, 0xFF56, Qt::Key_PageDown, "PageDown"},
    {0x23, 0xFF57, Qt::Key_End, "End"},
    {0x24, 0xFF50, Qt::Key_Home, "Home"},
    {0x25, 0xFF51, Qt::Key_Left, "Left"},
    {0x26, 0xFF52, Qt::Key_Up, "Up"},
    {0x27, 0xFF53, Qt::Key_Right, "Right"},
    {0x28, 0xFF54, Qt::Key_Down, "Down"},
    {0x2D, 0xFF63, Qt::Key_Insert, "Ins"},
    {0x2E, 0xFFFF, Qt::Key_Delete, "Del"},
};

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  return screen ? screen->root : 0;
}

// Asks the server for its whole keyboard table and waits for the answer. The table holds perCode
// symbols per keycode in sequence, so with perCode 7 the symbols of the third keycode start at
// index 14. The first keycode that carries the symbol in any position wins; 0 means that no key
// has it.
quint8 KeyCodeOf(xcb_connection_t* connection, quint32 keySym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Both ends count, so keycodes 8 to 255 make 248 entries.
  const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, count), nullptr),
      &std::free);
  if (!mapping)
    return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  for (int code = 0; code < count; ++code)
    for (int i = 0; i < perCode; ++i)
      if (syms[code * perCode + i] == keySym)
        return quint8(first + code);
  return 0;
}

// Caps Lock and Num Lock must not stop the key from firing.
constexpr quint16 kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
}  // namespace

HotKey::HotKey(QObject* parent) : QObject(parent) {}

HotKey::~HotKey() { Unregister(); }

bool HotKey::Available() { return Connection() != nullptr; }

quint32 HotKey::KeySym(int virtualKey) {
  // The unshifted symbol is looked up, so "A" (0x41) gives 0x61; Shift is carried by the modifiers
  // alone.
  if (virtualKey >= 'A' && virtualKey <= 'Z')
    return quint32(virtualKey - 'A' + 'a');
  if (virtualKey >= '0' && virtualKey <= '9')
    return quint32(virtualKey);
  if (virtualKey >= 0x60 && virtualKey <= 0x69)
    return 0xFFB0 + quint32(virtualKey - 0x60);  // numeric keypad digits
  if (virtualKey >= 0x70 && virtualKey <= 0x87)
    return 0xFFBE + quint32(virtualKey - 0x70);  // F1 ... F24
  for (const Named& key : kKeys)
    if (key.virtualKey == virtualKey)
      return key.keySym;
  return 0;
}

int HotKey::VirtualKey(int qtKey) {
  // Qt numbers these keys by their ASCII capitals and digits, which are the virtual-key codes too.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return 0x70 + (qtKey - Qt::Key_F1);
  for (const Named& key : kKeys)
    if (key.qtKey == qtKey)
      return key.virtualKey;
  return 0;
}

quint32 HotKey::FromKeyCombination(QKeyCombination combination) {
  const int virtualKey = VirtualKey(combination.key());
  if (virtualKey == 0)
    return 0;
  const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
  const quint32 flags = (mods & Qt::AltModifier ? ModAlt : 0) | (mods & Qt::ControlModifier ? ModCtrl : 0) |
                        (mods & Qt::ShiftModifier ? ModShift : 0);
  // Ctrl + Alt + F1 gives flags 3 and code 0x70, hence 0x30070.
  return (flags << 16) | quint32(virtualKey);
}

QString HotKey::Text(quint32 value) {
  const int virtualKey = int(value & 0xFFFF);
  if (value == 0 || virtualKey == 0)
    return QStringLiteral("なし");
  const quint32 flags = value >> 16;
  QString text;
  if (flags & ModCtrl)
    text += QStringLiteral("Ctrl + ");
  if (flags & ModAlt)
    text += QStringLiteral("Alt + ");
  if (flags & ModShift)
    text += QStringLiteral("Shift + ");
  QString name;
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
    name = QChar(virtualKey);
  else if (virtualKey >= 0x60 && virtualKey <= 0x69)
    name = QStringLiteral("Num %1").arg(virtualKey - 0x60);
  else if (virtualKey >= 0x70 && virtualKey <= 0x87)
    name = QStringLiteral("F%1").arg(virtualKey - 0x70 + 1);
  for (const Named& key : kKeys)
    if (key.virtualKey == virtualKey)
      name = QString::fromLatin1(key.name);
  // A code without a name is shown as its decimal number, so 0xFF reads "#255".
  if (name.isEmpty())
    name = QStringLiteral("#%1").arg(virtualKey);
  return text + name;
}

bool HotKey::Register(quint32 value) {
  // The old key is released first, so a call that fails leaves nothing registered.
  Unregister();
  xcb_connection_t* connection = Connection();
  const quint32 keySym = KeySym(int(value & 0xFFFF));
  if (!connection || value == 0 || keySym == 0)
    return false;
  const quint8 keycode = KeyCodeOf(connection, keySym);
  const xcb_window_t root = RootWindow(connection);
  if (keycode == 0 || root == 0)
    return false;
  const quint32 flags = value >> 16;
  const quint16 modifiers =
      quint16((flags & ModAlt ? XCB_MOD_MASK_1 : 0) | (flags & ModCtrl ? XCB_MOD_MASK_CONTROL : 0) |
              (flags & ModShift ? XCB_MOD_MASK_SHIFT : 0));
  bool grabbed = true;
  // The server matches modifiers exactly, so each lock state needs its own grab. Each is checked
  // at once, and one refusal makes the whole registration fail.
  for (const quint16 lock : kLockMasks) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection, 1, root, modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
      std::free(error);
      grabbed = false;
    }
  }
  if (!grabbed) {
    // Another program holds the key: give back what was taken.
    for (const quint16 lock : kLockMasks)
      xcb_ungrab_key(connection, keycode, root, modifiers | lock);
    xcb_flush(connection);
    return false;
  }
  keycode_ = keycode;
  modifiers_ = modifiers;
  QCoreApplication::instance()->installNativeEventFilter(this);
  return true;
}

void HotKey::Unregister() {
  // Also reached from the destructor; keycode_ is tested first, so a repeated call, or one after a
  // failed Register, does nothing.
  if (keycode_ == 0)
    return;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  if (xcb_connection_t* connection = Connection()) {
    const xcb_window_t root = RootWindow(connection);
    for (const quint16 lock : kLockMasks)
      xcb_ungrab_key(connection, keycode_, root, modifiers_ | lock);
    xcb_flush(connection);
  }
  keycode_ = 0;
  modifiers_ = 0;
}

bool HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (keycode_ == 0 || eventType != "xcb_generic_event_t")
    return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks events sent by another client, so it is masked off before the type is
  // compared.
  if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
    return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  // Lock keys are left out of the comparison, since any of the four grabs may have produced the
  // event.
  const quint16 relevant = XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
  if (press->detail != keycode_ || (press->state & relevant) != modifiers_)
    return false;
  // Returning true afterwards keeps the key press from further handling by Qt.
  Q_EMIT Pressed();
  return true;
}
