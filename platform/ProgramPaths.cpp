/*
 * Works out folders from the environment and from where the executable lies, asking afresh on each
 * call and creating nothing. Home() takes the first choice that applies, while the library and
 * data folders are fixed relative to the executable.
 */
#include "ProgramPaths.h"

#include "KivoConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString WithSlash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

QString ExecutableDir() {
  QString dir = QCoreApplication::applicationDirPath();
  // Qt gives an empty path before the application object exists. The kernel's link then serves,
  // with its last part cut off: "/opt/app/bin/app" gives "/opt/app/bin".
  if (dir.isEmpty())
    dir = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2);
  return dir;
}
}  // namespace

QString ProgramPaths::Home() {
  // Taken as given, with no check that the folder exists or is writable.
  const QString env = qEnvironmentVariable("KIVO_HOME");
  if (!env.isEmpty())
    return WithSlash(QDir::cleanPath(env));
  const QString exeDir = ExecutableDir();
  if (!exeDir.isEmpty() && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0)
    return WithSlash(exeDir);
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty())
    data = QDir::homePath() + QStringLiteral("/.local/share");
  return WithSlash(QDir::cleanPath(data + QStringLiteral("/kivo")));
}

QString ProgramPaths::LibDir() {
  return QDir::cleanPath(ExecutableDir() + QLatin1Char('/') + QStringLiteral(KIVO_LIB_RELATIVE));
}

QString ProgramPaths::ModuleDir(const QString& kind) { return LibDir() + QLatin1Char('/') + kind; }

QString ProgramPaths::DataDir() {
  return QDir::cleanPath(ExecutableDir() + QLatin1Char('/') + QStringLiteral(KIVO_DATA_RELATIVE));
}

QString ProgramPaths::ExecutablePath() {
  const QString path = QCoreApplication::applicationFilePath();
  return path.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget() : path;
}
