/*
 * Turns typed text into a list of completions and keeps two views of it in step: the combo box's
 * own items and the completer popup under the edit. Change is the centre: it saves the edit, asks
 * AddressCompletion for candidates, swaps the lists when they differ and shows or hides the popup.
 * An index of -1 means the text is typed rather than a chosen item, and Change lists nothing
 * without it. Swapping items disturbs the edit, so SaveEdit has to run before ReplaceItems or
 * RestoreEdit.
 */
#include "navigation/ShComboBox.h"

#include "core/Useful_R.h"
#include "navigation/AddressCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringListModel>

TShComboBox::TShComboBox(QWidget* parent)
    : ShellComboBox(parent),
      DriveList(AddressCompletion::Drives()),
      FCandidateModel(new QStringListModel(this)),
      FCandidates(new QCompleter(FCandidateModel, this)) {
  setMaxVisibleItems(16);
  // While the combo box's own drop-down is open its view receives the keys, so Left and Right are
  // handled in eventFilter instead of keyPressEvent.
  view()->installEventFilter(this);
  // A completer's popup hands every key it does not use for moving to the
  // box, so typing goes on while the list is open; the combo box's own
  // drop-down would take the keyboard instead.
  FCandidates->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  FCandidates->setCaseSensitivity(Qt::CaseInsensitive);
  FCandidates->setMaxVisibleItems(16);
  // The completer is tied to the box and not installed on the line edit, so its popup opens when
  // ShowCandidates calls complete().
  FCandidates->setWidget(this);
  connect(FCandidates, qOverload<const QString&>(&QCompleter::activated), this, &TShComboBox::TakeCandidate);
}

QAbstractItemView* TShComboBox::CandidateList() const { return FCandidates->popup(); }

bool TShComboBox::CandidatesShown() const { return FCandidates->popup()->isVisible(); }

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

// The focus test keeps a popup from opening when the text changes while the user works elsewhere.
void TShComboBox::ShowCandidates() {
  if (count() == 0 || !hasFocus())
    return;
  FCandidates->setCompletionPrefix(lineEdit()->text());
  FCandidates->complete();
}

void TShComboBox::HideCandidates() { FCandidates->popup()->hide(); }

// An open list without a selected row also gives an empty string, so Enter then acts on the typed
// text.
QString TShComboBox::PickedCandidate() const {
  if (!CandidatesShown())
    return {};
  const QModelIndexList picked = FCandidates->popup()->selectionModel()->selectedIndexes();
  return picked.isEmpty() ? QString() : picked.first().data().toString();
}

void TShComboBox::TakeCandidate(const QString& path) {
  HideCandidates();
  lineEdit()->setText(path);
  lineEdit()->setCursorPosition(static_cast<int>(path.size()));
}

void TShComboBox::StepIntoFolder() {
  const QString text = lineEdit()->text();
  hidePopup();
  HideCandidates();
  {
    // An editable combo box clears its text when the index goes to -1.
    QSignalBlocker blocker(this);
    // With an item still selected, the Change call below would return before listing the folder.
    // The text was copied first because this step clears it.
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

// The line edit's signals are blocked so that putting the old text back is not taken for a new
// edit.
void TShComboBox::RestoreEdit() {
  QSignalBlocker blocker(lineEdit());
  lineEdit()->setText(FSavedText);
  // With "/home", start 1 and length 4, a saved caret of 1 gives setSelection(5, -4), which leaves
  // the caret at 1; a caret of 5 gives setSelection(1, 4).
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
  // Adding items to an empty combo box selects the first one and writes it into the edit; both are
  // undone here and by RestoreEdit.
  setCurrentIndex(-1);
  RestoreEdit();
  setUpdatesEnabled(true);
  FCandidateModel->setStringList(items);
}

void TShComboBox::Change() {
  ShellComboBox::Change();
  if (currentIndex() != -1)
    return;
  SaveEdit();
  const QStringList candidates = AddressCompletion::Candidates(FSavedText, ShowFile, DriveList);
  // An equal list is left alone, so the models are not reset for nothing.
  if (candidates != Items())
    ReplaceItems(candidates);
  if (count() > 0)
    ShowCandidates();
  else
    HideCandidates();
}

void TShComboBox::keyPressEvent(QKeyEvent* event) {
  const QString text = lineEdit()->text();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Enter works in two steps: with a row picked it fills the edit and stops, and the next
      // Enter opens the path. A path that is neither folder nor file emits nothing, yet the key is
      // still consumed.
      const QString picked = PickedCandidate();
      if (!picked.isEmpty()) {
        TakeCandidate(picked);
        event->accept();
        return;
      }
      SaveEdit();
      hidePopup();
      HideCandidates();
      RestoreEdit();
      if (QFileInfo(text).isDir())
        Q_EMIT OnExecEnter(IncludeBackslash(text));
      else if (QFileInfo(text).isFile())
        Q_EMIT OnExecEnter(text);
      event->accept();
      return;
    }
    case Qt::Key_Escape:
      // The first Escape closes the list, the next one drops the edit.
      if (CandidatesShown())
        HideCandidates();
      else
        RestorePath();
      event->accept();
      return;
    case Qt::Key_Down:
    case Qt::Key_Up:
      // Alt with an arrow goes on to the base class.
      if (count() > 0 && !(event->modifiers() & Qt::AltModifier)) {
        SaveEdit();
        {
          QSignalBlocker blocker(this);
          setCurrentIndex(-1);
        }
        ShowCandidates();
        RestoreEdit();
        event->accept();
        return;
      }
      break;
    case Qt::Key_Left:
      if (CandidatesShown()) {
        HideCandidates();
        event->accept();
        return;
      }
      break;
    // With the list closed and five characters typed, a caret at 3 just moves on, while a caret at
    // 5 steps into the folder. An open list steps in wherever the caret stands, taking the picked
    // row first if there is one.
    case Qt::Key_Right: {
      const QString picked = PickedCandidate();
      if (!picked.isEmpty())
        lineEdit()->setText(picked);
      else if (!CandidatesShown() && lineEdit()->cursorPosition() < static_cast<int>(text.size()))
        break;
      StepIntoFolder();
      event->accept();
      return;
    }
    default: break;
  }
  ShellComboBox::keyPressEvent(event);
}
