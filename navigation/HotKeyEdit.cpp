/*
 * Turns key presses into a hot-key value. SetHotKey stores the value and writes its text together,
 * which keeps the two in step.
 */
#include "navigation/HotKeyEdit.h"

#include "platform/HotKey.h"

#include <QKeyEvent>

THotKeyEx::THotKeyEx(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  SetHotKey(0);
}

void THotKeyEx::SetHotKey(quint32 value) {
  FHotKey = value;
  setText(HotKey::Text(value));
}

void THotKeyEx::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
      key == Qt::Key_Escape) {
    QLineEdit::keyPressEvent(event);  // the dialog's own keys
    return;
  }
  // Other modifier bits, such as the keypad's, would make the comparison with NoModifier fail.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && mods == Qt::NoModifier) {
    SetHotKey(0);
    return;
  }
  // A result of 0 leaves the earlier hot key as it is.
  if (const quint32 value = HotKey::FromKeyCombination(QKeyCombination(mods, Qt::Key(key))))
    SetHotKey(value);
}
