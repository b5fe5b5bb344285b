#pragma once
// The properties dialog of one file or folder: name, type, location,
// size, dates and permissions. UI thread.

#include <QDialog>

class PropertiesDialog : public QDialog {
  Q_OBJECT
public:
  explicit PropertiesDialog(const QString& path, QWidget* parent = nullptr);
  // Text of the labelled field ("種類:", "場所:" ...), for tests.
  QString FieldText(const QString& label) const;
};
