#pragma once
// The scratch folders an archive listing extracts entries into:
// <temp>/Kivo/NN, the first free number from 01 up. A folder made before
// today (a copy of the program that ended, or crashed, on an earlier day)
// is removed and reused; one of today may belong to a running copy and is
// skipped. Every folder made here is removed when the object goes.
// Threading: UI thread.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TArcTempFolders {
public:
  TArcTempFolders() = default;
  ~TArcTempFolders() { RemoveAll(); }
  TArcTempFolders(const TArcTempFolders&) = delete;
  TArcTempFolders& operator=(const TArcTempFolders&) = delete;

  // GetTempDir() + "Kivo/".
  static QString Base();
  // Makes the next folder below base (ending in '/'); empty when it cannot
  // be made. now decides what "before today" is.
  QString Make(const QString& base = Base(), const QDateTime& now = QDateTime::currentDateTime());
  QStringList Folders() const { return FFolders; }
  void RemoveAll();

private:
  QStringList FFolders;
};
