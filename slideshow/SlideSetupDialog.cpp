/*
 * Lays out the options dialog at fixed positions and lets the caller read the fields through
 * Interval and Repeat. Nothing is applied here: OK and Cancel merely end the dialog, and the
 * caller reads the values after an accepted result.
 */
#include "slideshow/SlideSetupDialog.h"

#include "slideshow/SlideRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSlideSetupDialog::TSlideSetupDialog(int interval, bool repeat, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("設定"));
  setFixedSize(216, 128);
  auto* group = new QGroupBox(QStringLiteral("スライドショー"), this);
  group->setGeometry(16, 12, 185, 73);
  auto* label = new QLabel(QStringLiteral("切替間隔(&I):          秒"), group);
  label->move(16, 24);
  edtInterval = new QLineEdit(QString::number(interval), group);
  edtInterval->setObjectName(QStringLiteral("edtInterval"));
  // Two characters limit a typed interval to 99 seconds.
  edtInterval->setMaxLength(2);
  edtInterval->setGeometry(80, 20, 33, 20);
  label->setBuddy(edtInterval);
  chkRepeat = new QCheckBox(QStringLiteral("繰り返し再生を行う(&R)"), group);
  chkRepeat->setObjectName(QStringLiteral("chkRepeat"));
  chkRepeat->move(16, 44);
  chkRepeat->setChecked(repeat);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(16, 98, 88, 21);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setGeometry(112, 98, 88, 21);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The text is checked when it is read, so OK closes the dialog even with an unusable entry, and
// old then stays in force.
int TSlideSetupDialog::Interval(int old) const { return SlideRules::ParseInterval(edtInterval->text(), old); }

bool TSlideSetupDialog::Repeat() const { return chkRepeat->isChecked(); }
