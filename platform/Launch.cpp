/*
 * Turns a path, program or URL into a started process or an opened document. Open sorts a path
 * into desktop entry, program file or plain document, and asks the user before it runs anything
 * whose real location is outside the known folders. What is to happen then becomes a
 * LaunchRequest, and Dispatch is the one place that acts on it, unless an installed interceptor
 * takes the request instead. Names holding bytes that are not UTF-8 take their own routes there,
 * since the ordinary Qt calls would change them.
 */
#include "Launch.h"

#include "FileName.h"
#include "Prompt.h"
#include "RegularFile.h"
#include "ShellLink.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// An Exec value split into its arguments: blanks separate them outside
// double quotes; inside, a backslash takes the next ", `, $ or \ as it is.
QStringList SplitExec(const QString& exec) {
  static const QString escapable = QStringLiteral("\"`$\\");
  QStringList words;
  QString word;
  bool inQuotes = false, hasWord = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (inQuotes) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size() && escapable.contains(exec.at(i + 1)))
        word += exec.at(++i);
      else if (c == QLatin1Char('"'))
        inQuotes = false;
      else
        word += c;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      // A run of blanks adds no empty words, because hasWord is set only once a character or an
      // opening quote has been met.
      if (hasWord)
        words.append(word);
      word.clear();
      hasWord = false;
    } else {
      // Set before the quote test so that "" counts as a word and yields an empty argument.
      hasWord = true;
      if (c == QLatin1Char('"'))
        inQuotes = true;
      else
        word += c;
    }
  }
  // The last word has no blank after it; a quote left open also ends here, with the rest of the
  // text as one word.
  if (hasWord)
    words.append(word);
  return words;
}

// A function-local static is built on first use, so an interceptor can be set before this file's
// own globals would be ready.
std::function<bool(const LaunchRequest&)>& Interceptor() {
  static std::function<bool(const LaunchRequest&)> interceptor;
  return interceptor;
}

// QProcess would pass U+FFFD for bytes that are not UTF-8 and so name
// another file: such a command starts with its own bytes, detached (the
// middle child exits at once, so nothing is left to reap).
bool StartWithRawBytes(const QString& program, const QStringList& arguments, const QString& workingDir) {
  // All encoding happens before the fork: in the child, a lock held by another thread of the
  // parent would stay locked for good, so the child only uses buffers that are ready.
  std::vector<QByteArray> words{FileName::Encode(program)};
  for (const QString& argument : arguments)
    words.push_back(FileName::Encode(argument));
  // Points into the buffers of words, which must stay alive and unchanged until the exec; execvp
  // needs the closing null.
  std::vector<char*> argv;
  for (QByteArray& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const QByteArray folder = FileName::Encode(workingDir);
  const pid_t child = ::fork();
  if (child < 0)
    return false;
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
        ::_exit(127);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  // A signal may interrupt the wait; trying again keeps the middle child from staying behind as a
  // zombie.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HasRawBytes(const LaunchRequest& request) {
  return FileName::HasRawBytes(request.target) || FileName::HasRawBytes(request.workingDir) ||
         std::any_of(request.arguments.begin(), request.arguments.end(),
                     [](const QString& argument) { return FileName::HasRawBytes(argument); });
}
}  // namespace

// Passing an empty function brings back normal launching, as Dispatch tests for a callable one.
void Launch::SetInterceptor(std::function<bool(const LaunchRequest&)> interceptor) {
  Interceptor() = std::move(interceptor);
}

// The interceptor comes first, so it sees requests of both kinds, raw bytes included, and its
// answer is returned as the result.
bool Launch::Dispatch(const LaunchRequest& request) {
  if (Interceptor())
    return Interceptor()(request);
  if (request.kind == LaunchRequest::Program && HasRawBytes(request))
    return StartWithRawBytes(request.target, request.arguments, request.workingDir);
  if (request.kind == LaunchRequest::Program)
    return QProcess::startDetached(request.target, request.arguments, request.workingDir);
  // The desktop's opener gets such a name as a URL that keeps its bytes.
  if (FileName::HasRawBytes(request.target))
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QString::fromLatin1(FileName::FileUrl(request.target))});
  // Without "://" or a leading "mailto:" the target is a local path: "notes:1.txt" becomes a file
  // URL rather than a URL with the scheme "notes".
  const QUrl url =
      request.target.contains(QStringLiteral("://")) || request.target.startsWith(QStringLiteral("mailto:"))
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
  // Splitting comes before the files are put in, so a file name with blanks stays one argument.
  // With files a and b, `view "50%%" %F` gives view, 50%, a, b.
  for (const QString& word : SplitExec(exec)) {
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

bool Launch::InSystemFolders(const QString& path, bool desktopEntry) {
  // Links are resolved first, so a link in /usr/bin to /opt/x/run is judged by /opt/x. The result
  // is empty when the path does not exist.
  const QString real = QFileInfo(path).canonicalFilePath();
  if (real.isEmpty())
    return false;
  const QString folder = QFileInfo(real).absolutePath();
  if (desktopEntry)
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation).contains(folder);
  static const QStringList programFolders = {QStringLiteral("/bin"),           QStringLiteral("/sbin"),
                                             QStringLiteral("/usr/bin"),       QStringLiteral("/usr/sbin"),
                                             QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
                                             QStringLiteral("/usr/games"),     QStringLiteral("/usr/local/games")};
  // The folder must match exactly; a file in a subfolder of a listed one does not count.
  return programFolders.contains(folder);
}

bool Launch::IsProgramFile(const QString& path) {
  if (!IsExecutableFile(path))
    return false;
  // The execute bit alone says nothing: archives keep it on text files and pictures.
  const QByteArray head = ReadRegularFilePrefix(path, 4).data;
  // The literal is in two parts because a hex escape takes every hex digit that follows, and the E
  // of ELF is one.
  return head.startsWith(
             "\x7f"
             "ELF") ||
         head.startsWith("#!");
}

bool Launch::IsExecutableFile(const QString& path) {
  const QByteArray native = FileName::Encode(path);
  struct stat st {};
  // The regular-file test matters because folders usually carry the execute bit too, where it
  // means search permission.
  return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.constData(), X_OK) == 0;
}

bool Launch::Open(const QString& path, const QString& parameters, const QString& workingDir) {
  const QFileInfo info(path);
  const QString dir = workingDir.isEmpty() ? info.absolutePath() : workingDir;
  struct stat st {};
  // A folder whose name ends in .desktop fails this test and ends up opened as a document.
  const bool isFile = ::stat(FileName::Encode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
  if (info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0 && isFile) {
    const bool trusted = InSystemFolders(path, true);
    // An entry that is not marked executable is a document to look at, not a launcher.
    if (!trusted && !IsExecutableFile(path))
      return OpenDocument(path);
    const std::optional<ShellLinkInfo> entry = ShellLink::Read(path);
    if (!entry)
      return OpenDocument(path);
    if (entry->kind == ShellLinkInfo::DesktopLink)
      return OpenDocument(entry->url);
    // The parameters take the place of the files, so they reach the program only through a field
    // code in the Exec value.
    QStringList args = DesktopExecArguments(entry->exec, QProcess::splitCommand(parameters));
    // An empty Exec value leaves nothing to run, and takeFirst below needs at least one element.
    if (args.isEmpty())
      return false;
    const QString name = entry->name.isEmpty() ? info.fileName() : entry->name;
    // Asked while args still holds the program, so the user sees the whole command.
    if (!trusted && !Prompt::AskYesNo(RunQuestion(name, args)))
      return false;
    const QString program = args.takeFirst();
    return StartProgram(program, args, entry->workingDir.isEmpty() ? dir : entry->workingDir);
  }
  if (IsProgramFile(path)) {
    const QStringList args = QProcess::splitCommand(parameters);
    if (!InSystemFolders(path, false) &&
        !Prompt::AskYesNo(RunQuestion(info.fileName(), QStringList(info.absoluteFilePath()) + args)))
      return false;
    // The absolute path keeps a bare name such as "tool" from being looked up in PATH, and is the
    // same path the question showed.
    return StartProgram(info.absoluteFilePath(), args, dir);
  }
  return OpenDocument(path);
}

QString Launch::RunQuestion(const QString& name, const QStringList& command) {
  QStringList shown;
  for (const QString& word : command)
    shown.append(word.contains(QLatin1Char(' ')) ? QLatin1Char('"') + word + QLatin1Char('"') : word);
  // Both values go into one arg call, so a "%2" inside the name is not taken for the second
  // placeholder.
  return QStringLiteral("「%1」を実行しますか？\n\n%2")
      .arg(FileName::Display(name), FileName::Display(shown.join(QLatin1Char(' '))));
}
