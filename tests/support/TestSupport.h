#pragma once
// Helpers shared by every test binary: where the fixtures and the built
// program are, and a private program home for each test.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable failure messages for the Qt strings the tests compare.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace TestSupport {

// A file of ../shared/fixtures, e.g. Fixture("lnk/pylnk_local_file.lnk").
QString Fixture(const QString& relative);

// The build tree's root; the program is at BuildPath("bin/kivo").
QString BuildPath(const QString& relative);

// Runs a program of the machine with an argument list (no shell) in folder,
// with extra environment on top of the test's; its exit code, or -1 when it
// could not run or did not end within a minute. output gets stdout and
// stderr together.
int RunTool(const QString& program, const QStringList& arguments, const QString& folder = {},
            QByteArray* output = nullptr, const QProcessEnvironment& extra = {});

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

// A tiny tmpfs of its own, to run writers into a full disk. Mounting needs
// root; available() is false (and skipReason() says why) where it is refused.
class SmallDisk {
public:
  explicit SmallDisk(int kilobytes = 256);
  ~SmallDisk();
  bool available() const { return mounted_; }
  QString skipReason() const { return reason_; }
  QString file(const QString& name) const { return dir_.filePath(name); }
  // Fills the disk so that only about leaveBytes stay free.
  void Fill(qint64 leaveBytes = 0);
  // Frees what Fill took.
  void Free();

private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  QString reason_;
};

}  // namespace TestSupport
