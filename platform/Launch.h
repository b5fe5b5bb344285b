#pragma once
// Starting programs and opening documents. Executables start with an
// argument list, never through a shell; documents, folders and URLs open
// with the desktop's default application; .desktop entries start as the
// Desktop Entry rules say. Opening is not running: a desktop entry or a
// program outside the system's folders runs only after a question naming
// it, and a desktop entry without the execute bit is opened as a document.
// Tests install an interceptor that sees each request instead of the desktop.

#include <QString>
#include <QStringList>
#include <functional>

struct LaunchRequest {
  enum Kind { Program, Document };
  Kind kind = Program;
  QString target;         // program path, document path or URL
  QStringList arguments;  // programs only
  QString workingDir;
};

class Launch {
public:
  static bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir = {});
  static bool OpenDocument(const QString& pathOrUrl);
  // What the user opens: programs (ELF or "#!" files with the execute bit)
  // run with parameters split into arguments, .desktop entries run their
  // Exec line, each after asking (through Prompt) unless it lies in the
  // system's folders; anything else opens with its default application.
  static bool Open(const QString& path, const QString& parameters = {}, const QString& workingDir = {});
  // The question asked before running a program the system does not provide.
  static QString RunQuestion(const QString& name, const QStringList& command);
  // A .desktop Exec value split into arguments, field codes expanded for
  // the given files (%f %F %u %U) and dropped otherwise.
  static QStringList DesktopExecArguments(const QString& exec, const QStringList& files);

  static void SetInterceptor(std::function<bool(const LaunchRequest&)> interceptor);

private:
  static bool Dispatch(const LaunchRequest& request);
  // The system's program folders, or for entries its application folders.
  static bool InSystemFolders(const QString& path, bool desktopEntry);
  static bool IsProgramFile(const QString& path);
  static bool IsExecutableFile(const QString& path);
};
