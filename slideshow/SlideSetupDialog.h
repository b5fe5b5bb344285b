#pragma once
// The slide show's options dialog "設定": the interval between slides and
// whether the show starts over at the end. Built at run time. UI thread only.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TSlideSetupDialog : public QDialog {
  Q_OBJECT

public:
  TSlideSetupDialog(int interval, bool repeat, QWidget* parent = nullptr);

  // The interval typed when it is a positive whole number, else old.
  int Interval(int old) const;
  bool Repeat() const;

  QLineEdit* edtInterval;
  QCheckBox* chkRepeat;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
