#pragma once
// A save-file dialog that keeps the typed name's extension in step with the
// chosen file type.

#include <QString>

class QWidget;

class TSaveDialogR {
public:
  QString Filter;
  int FilterIndex = 1;  // 1-based
  QString FileName;
  QString InitialDir;
  QString Title;

  bool Execute(QWidget* parent = nullptr);

  // The name shown for type index (1-based) of filter, given the dialog's
  // current file name: "" for a folder, else the bare name with the type's
  // extension (unchanged when the type has none, such as "*.*").
  static QString NameForType(const QString& filter, int index, const QString& currentName);
  // The extension (".bmp") of the type's first pattern; "" for "*.*" or none.
  static QString TypeExtension(const QString& filter, int index);
  static int PairCount(const QString& filter);
};
