#pragma once
// The address box: an editable path box that lists what completes the typed
// text (see AddressCompletion) under the edit while the user types. The list
// never takes the keyboard: typed keys stay in the edit, Up/Down pick a
// candidate, Enter or a click puts it into the edit, Escape closes the list
// and a second Escape shows the current folder again. Enter on an existing
// folder or file raises OnExecEnter; Right at the end of the text steps into
// the typed folder. Replacing the list never disturbs the typed text, caret
// or selection.
// UI thread only.

#include "platform/shell/ShellComboBox.h"

#include <QStringList>

class QAbstractItemView;
class QCompleter;
class QStringListModel;

class TShComboBox : public ShellComboBox {
  Q_OBJECT
public:
  explicit TShComboBox(QWidget* parent = nullptr);

  bool ShowFile = false;
  // The volumes a short text is offered; tests set their own.
  QStringList DriveList;

  QStringList Items() const;
  // The list of candidates shown under the edit while typing.
  QAbstractItemView* CandidateList() const;
  bool CandidatesShown() const;
  void SaveEdit();
  void RestoreEdit();

Q_SIGNALS:
  void OnExecEnter(const QString& text);

protected:
  void Change() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ReplaceItems(const QStringList& items);
  void ShowCandidates();
  void HideCandidates();
  // The candidate the user picked in the list, or "".
  QString PickedCandidate() const;
  void TakeCandidate(const QString& path);
  void StepIntoFolder();

  QStringListModel* FCandidateModel;
  QCompleter* FCandidates;
  QString FSavedText;
  int FSavedCaret = 0;
  int FSavedSelLength = 0;
  int FSavedSelStart = -1;
};
