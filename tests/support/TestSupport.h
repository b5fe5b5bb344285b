#pragma once
// Helpers shared by every test binary: where the fixtures and the built
// program are, and a private program home for each test.

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A file of ../shared/fixtures, e.g. Fixture("lnk/pylnk_local_file.lnk").
QString Fixture(const QString& relative);

// The build tree's root; the program is at BuildPath("bin/kivo").
QString BuildPath(const QString& relative);

// Points KIVO_HOME at a fresh temporary folder for the lifetime of the object.
class TempHome {
public:
  TempHome();
  ~TempHome();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

private:
  QTemporaryDir dir_;
  QByteArray previous_;
};

}  // namespace TestSupport
