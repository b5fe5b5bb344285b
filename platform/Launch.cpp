#include "Launch.h"

#include "ProfileFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
std::function<bool(const LaunchRequest&)>& Interceptor() {
  static std::function<bool(const LaunchRequest&)> interceptor;
  return interceptor;
}
}  // namespace

void Launch::SetInterceptor(std::function<bool(const LaunchRequest&)> interceptor) {
  Interceptor() = std::move(interceptor);
}

bool Launch::Dispatch(const LaunchRequest& request) {
  if (Interceptor())
    return Interceptor()(request);
  if (request.kind == LaunchRequest::Program)
    return QProcess::startDetached(request.target, request.arguments, request.workingDir);
  const QUrl url = request.target.contains(QStringLiteral("://")) || request.target.startsWith(QStringLiteral("mailto:"))
                       ? QUrl(request.target)
                       : QUrl::fromLocalFile(request.target);
  return QDesktopServices::openUrl(url);
}

bool Launch::StartProgram(const QString& program, const QStringList& arguments, const QString& workingDir) {
  if (program.isEmpty())
    return false;
  return Dispatch({LaunchRequest::Program, program, arguments, workingDir});
}

bool Launch::OpenDocument(const QString& pathOrUrl) {
  if (pathOrUrl.isEmpty())
    return false;
  return Dispatch({LaunchRequest::Document, pathOrUrl, {}, {}});
}

QStringList Launch::DesktopExecArguments(const QString& exec, const QStringList& files) {
  QStringList result;
  for (const QString& word : QProcess::splitCommand(exec)) {
    if (word == QStringLiteral("%f") || word == QStringLiteral("%u")) {
      if (!files.isEmpty())
        result.append(files.first());
    } else if (word == QStringLiteral("%F") || word == QStringLiteral("%U")) {
      result.append(files);
    } else if (word.size() == 2 && word.startsWith(QLatin1Char('%'))) {
      continue;  // %i %c %k and deprecated codes carry nothing we pass
    } else {
      QString plain = word;
      plain.replace(QStringLiteral("%%"), QStringLiteral("%"));
      result.append(plain);
    }
  }
  return result;
}

bool Launch::Open(const QString& path, const QString& parameters, const QString& workingDir) {
  const QFileInfo info(path);
  const QString dir = workingDir.isEmpty() ? info.absolutePath() : workingDir;
  if (info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0 && info.isFile()) {
    ProfileFile entry(path);
    const QString group = QStringLiteral("Desktop Entry");
    const QString type = entry.ReadString(group, QStringLiteral("Type"), QString());
    if (type == QStringLiteral("Link"))
      return OpenDocument(entry.ReadString(group, QStringLiteral("URL"), QString()));
    QStringList args = DesktopExecArguments(entry.ReadString(group, QStringLiteral("Exec"), QString()),
                                            QProcess::splitCommand(parameters));
    if (args.isEmpty())
      return false;
    const QString program = args.takeFirst();
    const QString entryDir = entry.ReadString(group, QStringLiteral("Path"), QString());
    return StartProgram(program, args, entryDir.isEmpty() ? dir : entryDir);
  }
  if (info.isFile() && info.isExecutable())
    return StartProgram(info.absoluteFilePath(), QProcess::splitCommand(parameters), dir);
  return OpenDocument(path);
}
