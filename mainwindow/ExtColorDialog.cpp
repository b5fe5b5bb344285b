/*
 * Lays out a small fixed-size form: three lines of help, a swatch beside an extension field, then
 * OK and cancel. The dialog neither fills nor checks the fields; values pass in and out through
 * the public Shape1 and Edit1. The buttons only end it as accepted or rejected.
 */
#include "mainwindow/ExtColorDialog.h"

#include "mainwindow/ColorSwatch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TExtColorDialog::TExtColorDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("拡張子別カラー設定"));
  setFixedSize(281, 141);
  // Given the dialog as parent, this becomes its main layout; the rows are handed over later by
  // addLayout.
  auto* column = new QVBoxLayout(this);
  for (const char* line :
       {"複数の拡張子を同じ色に指定したい場合は、", "; で区切って入力して下さい。", "（例） .txt;.ini;.inf;.bak"})
    column->addWidget(new QLabel(QString::fromUtf8(line), this));
  auto* row = new QHBoxLayout;
  Shape1 = new TColorSwatch(this);
  Edit1 = new QLineEdit(this);
  Edit1->setFixedWidth(177);
  row->addWidget(Shape1);
  row->addWidget(Edit1);
  row->addStretch();
  column->addLayout(row);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  // Enter in the text field then presses OK.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
