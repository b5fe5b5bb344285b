#pragma once
// The address box: an editable path box whose drop-down offers what
// completes the typed text (see AddressCompletion). Enter on an existing
// folder or file raises OnExecEnter; Right at the end of the text steps
// into the typed folder. Replacing the list never disturbs the typed text,
// caret or selection.
// UI thread only.

#include "platform/shell/ShellComboBox.h"

#include <QStringList>

class TShComboBox : public ShellComboBox {
  Q_OBJECT
public:
  explicit TShComboBox(QWidget* parent = nullptr);

  bool ShowFile = false;
  // The volumes a short text is offered; tests set their own.
  QStringList DriveList;

  QStringList Items() const;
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
  void StepIntoFolder();

  QString FSavedText;
  int FSavedCaret = 0;
  int FSavedSelLength = 0;
  int FSavedSelStart = -1;
};
