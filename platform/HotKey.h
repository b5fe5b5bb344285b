#pragma once
// A global hot key. Values keep the stored encoding: modifier flags << 16
// (1 Alt, 2 Ctrl, 4 Shift) or a Windows virtual-key code; 0 is none. On X11
// the key is grabbed on the root window through xcb (with and without
// Caps Lock and Num Lock); where that is not possible (another program holds
// the key, no X11 such as Wayland or offscreen) registration fails quietly,
// as a taken key does. UI thread only.

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QString>

class HotKey : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
public:
  enum : quint32 { ModAlt = 1, ModCtrl = 2, ModShift = 4 };

  explicit HotKey(QObject* parent = nullptr);
  ~HotKey() override;

  // Replaces what is registered; false when the key cannot be grabbed.
  bool Register(quint32 value);
  void Unregister();
  bool Registered() const { return keycode_ != 0; }
  // True where a key can be grabbed at all (an X11 display).
  static bool Available();

  // The X key symbol of a virtual-key code; 0 for codes without one.
  static quint32 KeySym(int virtualKey);
  // The virtual-key code of a Qt key; 0 for keys without one.
  static int VirtualKey(int qtKey);
  // A Qt key combination as a stored value (0 when the key has no code).
  static quint32 FromKeyCombination(QKeyCombination combination);
  // "Ctrl + Alt + F1", or "なし" for 0.
  static QString Text(quint32 value);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
  void Pressed();

private:
  quint8 keycode_ = 0;
  quint16 modifiers_ = 0;
};
