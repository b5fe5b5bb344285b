#pragma once
// One extension group of the list colours: its colour and its extensions
// separated by ";". UI thread only.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TColorSwatch;

class TExtColorDialog : public QDialog {
  Q_OBJECT
public:
  explicit TExtColorDialog(QWidget* parent = nullptr);

  TColorSwatch* Shape1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};
