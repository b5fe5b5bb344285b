#include "navigation/ShComboBox.h"

#include "core/Useful_R.h"
#include "navigation/AddressCompletion.h"

#include <QFileInfo>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

TShComboBox::TShComboBox(QWidget* parent) : ShellComboBox(parent), DriveList(AddressCompletion::Drives()) {
  setMaxVisibleItems(16);
  view()->installEventFilter(this);
}

bool TShComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left) {
      hidePopup();
      RestoreEdit();
      return true;
    }
    if (key == Qt::Key_Right) {
      if (view()->currentIndex().isValid())
        lineEdit()->setText(view()->currentIndex().data().toString());
      StepIntoFolder();
      return true;
    }
  }
  return ShellComboBox::eventFilter(watched, event);
}

void TShComboBox::StepIntoFolder() {
  const QString text = lineEdit()->text();
  hidePopup();
  {
    // An editable combo box clears its text when the index goes to -1.
    QSignalBlocker blocker(this);
    setCurrentIndex(-1);
  }
  lineEdit()->setText(IncludeBackslash(text));
  lineEdit()->setCursorPosition(static_cast<int>(lineEdit()->text().size()));
  Change();
}

QStringList TShComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i)
    items.append(itemText(i));
  return items;
}

void TShComboBox::SaveEdit() {
  FSavedText = lineEdit()->text();
  FSavedCaret = lineEdit()->cursorPosition();
  FSavedSelLength = static_cast<int>(lineEdit()->selectedText().size());
  FSavedSelStart = lineEdit()->selectionStart();
}

void TShComboBox::RestoreEdit() {
  QSignalBlocker blocker(lineEdit());
  lineEdit()->setText(FSavedText);
  if (FSavedSelLength > 0 && FSavedSelStart >= 0) {
    // The caret sits at the end the selection was made towards.
    if (FSavedCaret == FSavedSelStart)
      lineEdit()->setSelection(FSavedSelStart + FSavedSelLength, -FSavedSelLength);
    else
      lineEdit()->setSelection(FSavedSelStart, FSavedSelLength);
  } else {
    lineEdit()->setCursorPosition(FSavedCaret);
  }
}

void TShComboBox::ReplaceItems(const QStringList& items) {
  QSignalBlocker blocker(this);
  setUpdatesEnabled(false);
  hidePopup();
  clear();
  addItems(items);
  setCurrentIndex(-1);
  RestoreEdit();
  setUpdatesEnabled(true);
  if (count() > 0 && hasFocus())
    showPopup();
}

void TShComboBox::Change() {
  ShellComboBox::Change();
  if (currentIndex() != -1)
    return;
  SaveEdit();
  const QStringList candidates = AddressCompletion::Candidates(FSavedText, ShowFile, DriveList);
  if (candidates != Items())
    ReplaceItems(candidates);
  else if (count() > 0 && hasFocus())
    showPopup();
}

void TShComboBox::keyPressEvent(QKeyEvent* event) {
  const QString text = lineEdit()->text();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      SaveEdit();
      hidePopup();
      RestoreEdit();
      if (QFileInfo(text).isDir())
        Q_EMIT OnExecEnter(IncludeBackslash(text));
      else if (QFileInfo(text).isFile())
        Q_EMIT OnExecEnter(text);
      event->accept();
      return;
    }
    case Qt::Key_Down:
    case Qt::Key_Up:
      if (count() > 0) {
        SaveEdit();
        {
          QSignalBlocker blocker(this);
          setCurrentIndex(-1);
        }
        showPopup();
        RestoreEdit();
        event->accept();
        return;
      }
      break;
    case Qt::Key_Right:
      if (lineEdit()->cursorPosition() < static_cast<int>(text.size()))
        break;
      StepIntoFolder();
      event->accept();
      return;
    default:
      break;
  }
  ShellComboBox::keyPressEvent(event);
}
