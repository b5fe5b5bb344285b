#pragma once
// Scratch folders and files for the driver's tests.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TArchiveControl;

// A fresh folder with a copy of a fixture archive (under its own name or newName).
class ScratchArchive {
public:
  explicit ScratchArchive(const QString& fixture, const QString& newName = {});
  QString path() const { return path_; }
  QString folder() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

private:
  QTemporaryDir dir_;
  QString path_;
};

void WriteText(const QString& path, const QByteArray& content);
QByteArray ReadBytes(const QString& path);
QStringList EntryNames(const TArchiveControl& control);
// The build's module folder and helper, which tests may have redirected.
void UseBuiltModules();
