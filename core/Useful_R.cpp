/*
 * Supplies path, listing, deletion, shell, dialog, key filter and text drawing helpers as free
 * functions that keep no state between calls. Paths are brought to their stored spelling by
 * GetLongPath, which GetTempDir and ResolveLink also use. DeleteTree takes its entries from
 * ListFolder and calls itself for subfolders, so a change to what ListFolder returns changes what
 * gets deleted. The file dialog helpers copy the caller's values into a request and write results
 * back only after the user accepts. Icons, launching and prompts are handed to the platform
 * classes.
 */
#include "Useful_R.h"

#include "platform/FileName.h"

#include "KivoConfig.h"
#include "SaveDialogR.h"
#include "platform/DynamicLibrary.h"
#include "platform/KvError.h"
#include "platform/Launch.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompt.h"
#include "platform/ShellIcons.h"
#include "platform/ShellLink.h"
#include "platform/FileExtension.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Follows symbolic links, so a link to a folder answers true; a missing path answers false.
bool IsFolder(const QString& path) { return QFileInfo(path).isDir(); }

// Adds the owner's write bit: the stand-in for clearing "read-only", which on
// this platform is what stops a folder's entries from being removed.
void ClearReadOnly(const QString& path) {
  // lstat looks at the link itself and links are skipped, because chmod would follow one and
  // change its target. The other permission bits are kept: a folder with 0444 becomes 0744, a file
  // with 0444 becomes 0644.
  struct stat st {};
  const QByteArray native = FileName::Encode(path);
  if (::lstat(native.constData(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
    ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR | (S_ISDIR(st.st_mode) ? S_IXUSR : 0));
}

bool MatchesAttributes(const QFileInfo& info, int attributes) {
  // Zero means no restriction here, the same as faAnyFile, and not "plain files only".
  if (attributes == 0 || attributes == faAnyFile)
    return true;
  // Plain files always match; hidden entries and folders only when asked.
  if (info.isHidden() && !(attributes & faHidden))
    return false;
  // A hidden folder has to pass both tests, so it is listed only when faHidden and faDirectory are
  // both given.
  if (info.isDir() && !(attributes & faDirectory))
    return false;
  return true;
}

QRegularExpression MaskPattern(const QString& mask) {
  // "*.*" matches names without a dot too, as it always has.
  if (mask.isEmpty() || mask == QStringLiteral("*.*") || mask == QStringLiteral("*"))
    return QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
  return QRegularExpression(
      QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion),
      QRegularExpression::CaseInsensitiveOption);
}

// Our own archiver modules answer their version through their export.
struct ModuleVersion {
  // Compared case-sensitively with the file name less its last suffix.
  const char* stem;
  // Put in front of "GetVersion" to form the export's name: "Tar" gives "TarGetVersion".
  const char* prefix;
};
constexpr ModuleVersion kModuleVersions[] = {{"libUnlha32", "Unlha"},  {"libcab32", "Cab"},     {"libTar32", "Tar"},
                                             {"libUnarj32j", "Unarj"}, {"libunrar32", "Unrar"}, {"libUnzip32", "UnZip"},
                                             {"libZip32j", "Zip"},     {"libIsh32", "Ish"}};

// The last two decimal digits are the minor part, padded with a zero: 123 gives "1.23" and 205
// gives "2.05".
QString VersionText(unsigned version) {
  return QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString GetExeDir() { return ProgramPaths::Home(); }

// The file name is appended directly, so the folder from GetExeDir has to end with "/".
QString GetIniPath() { return GetExeDir() + QStringLiteral("kivo.ini"); }

// The result has no trailing slash, since cleanPath removes it; callers add the separator
// themselves, as GetTempDir does.
QString GetWindowsDir() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty())
    data = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(data + QStringLiteral("/kivo/system"));
}

QString GetTempDir() {
  QString temp = QDir::tempPath();
  if (temp.isEmpty())
    temp = GetWindowsDir() + QStringLiteral("/Temp");
  // GetLongPath strips trailing slashes, so the one that callers append file names to is added
  // back only at the end.
  temp = GetLongPath(temp);
  ForceDirs(temp);
  return IncludeBackslash(temp);
}

QString IncludeBackslash(const QString& path) {
  return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString GetLongPath(const QString& path) {
  if (path == QStringLiteral("/") || path.isEmpty())
    return path;
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
    trimmed.chop(1);
  // A relative path is returned without any lookup, only with its trailing slashes removed.
  if (!trimmed.startsWith(QLatin1Char('/')))
    return trimmed;
  // Walk the components, spelling each as stored; a component that matches
  // only case-insensitively takes the stored spelling.
  const QStringList parts = trimmed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString result;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString parent = result.isEmpty() ? QStringLiteral("/") : result;
    QString name = parts[i];
    // The folder is read only when the exact spelling does not exist, so an exact match always
    // wins over one that differs in case. "." and ".." are kept as they are and not resolved.
    if (name != QStringLiteral(".") && name != QStringLiteral("..") &&
        !QFileInfo::exists(parent + QLatin1Char('/') + name)) {
      const QStringList entries =
          QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
        return entry.compare(name, Qt::CaseInsensitive) == 0;
      });
      // One component without a match gives up the whole walk: the path comes back as typed,
      // without the corrections already made to earlier components.
      if (match == entries.end())
        return trimmed;
      name = *match;
    }
    result = (result.isEmpty() ? QString() : result) + QLatin1Char('/') + name;
  }
  return result;
}

// Paths that are not shortcuts come back unchanged. An unreadable shortcut throws KvError, while
// one that names no target or no program that can be found gives an empty string, so callers must
// handle both.
QString ResolveLink(const QString& path) {
  const QString ext = LowerExtension(path);
  if (ext != QStringLiteral(".lnk") && ext != QStringLiteral(".desktop"))
    return path;
  const std::optional<ShellLinkInfo> link = ShellLink::Read(path);
  if (!link)
    throw KvError(QStringLiteral("ショートカットを読み込めません: ") + path);
  if (link->kind == ShellLinkInfo::DesktopApplication) {
    const QStringList args = Launch::DesktopExecArguments(link->exec, {});
    if (args.isEmpty())
      return QString();
    const QString program = QStandardPaths::findExecutable(args.first());
    return program.isEmpty() ? QString() : GetLongPath(program);
  }
  return link->target.isEmpty() ? QString() : GetLongPath(link->target);
}

bool ForceDirs(const QString& path) {
  if (path.isEmpty())
    return false;
  // The result of mkpath is not used; the check afterwards decides. A folder that was already
  // there counts as success, and a plain file in the way as failure.
  QDir().mkpath(path);
  return IsFolder(path);
}

bool DeleteTree(const QString& path, bool removeRoot) {
  const QFileInfo info(path);
  // Links are tested first because isFile and isDir look through them: a link to a folder is
  // removed as a link and the folder behind it keeps its contents. Removing an entry needs write
  // permission on its parent, hence the parent's bit.
  if (info.isSymLink() || info.isFile()) {
    ClearReadOnly(info.absolutePath());
    return QFile::remove(path);
  }
  // A path where nothing exists counts as already deleted.
  if (!info.isDir())
    return true;
  // Without the owner's write bit on this folder, none of its entries could be removed.
  ClearReadOnly(path);
  QStringList entries;
  ListFolder(path, QStringLiteral("*.*"), faAnyFile, entries, true);
  bool ok = true;
  for (const QString& entry : entries) {
    ClearReadOnly(entry);
    // After the first failure nothing more is deleted, but the remaining entries still have their
    // write bit set.
    if (!ok)
      continue;
    const QFileInfo child(entry);
    // Only real folders are descended into. A link to a folder goes to the branch below, which
    // removes just the link.
    if (child.isDir() && !child.isSymLink())
      ok = DeleteTree(entry, true);
    else if (child.isFile() || child.isSymLink())
      ok = QFile::remove(entry);
    else
      ok = ::remove(FileName::Encode(entry).constData()) == 0;
  }
  if (ok && removeRoot) {
    // rmdir changes the parent folder, so that one must be writable too.
    ClearReadOnly(info.absolutePath());
    ok = QDir().rmdir(path);
  }
  return ok;
}

bool FolderHasEntries(const QString& path) {
  // Stops at the first entry instead of reading the whole folder. A folder that does not exist
  // counts as empty.
  QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  return it.hasNext();
}

int ListFolder(const QString& folder, const QString& mask, int attributes, QStringList& list, bool fullPaths) {
  const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
  const QRegularExpression pattern = MaskPattern(mask);
  QStringList folders, files;
  // Hidden and System bring in dot files, broken links, sockets and pipes. DeleteTree depends on
  // seeing them, because rmdir fails on a folder that still holds anything.
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (!pattern.match(info.fileName()).hasMatch() || !MatchesAttributes(info, attributes))
      continue;
    (info.isDir() ? folders : files).append(info.fileName());
  }
  const auto byName = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // Earlier contents of list are replaced, not added to. Folders come first, and each group is
  // sorted without regard to case.
  list = folders + files;
  if (fullPaths) {
    // The prefix is the folder as the caller gave it, so a relative folder yields relative paths.
    const QString prefix = IncludeBackslash(dir);
    for (QString& entry : list)
      entry.prepend(prefix);
  }
  return static_cast<int>(list.size());
}

QString ReplaceAll(const QString& find, const QString& replacement, const QString& text) {
  // QString::replace with an empty search text would insert the replacement between all
  // characters.
  if (find.isEmpty())
    return text;
  QString result = text;
  return result.replace(find, replacement, Qt::CaseSensitive);
}

bool ShellRun(const QString& file, const QString& parameters) {
  // The folder holding the file is passed along as the third argument.
  return Launch::Open(file, parameters, QFileInfo(file).absolutePath());
}

int GetShellIconIndex(const QString& path, bool /*large*/, bool keepUnc) {
  // Unless keepUnc is set, "//server/share/a.txt" is looked up as just "a.txt".
  QString name = path;
  if (!keepUnc && name.size() > 2 && name.startsWith(QStringLiteral("//")))
    name = QFileInfo(name).fileName();  // never touch the network for an icon
  return ShellIcons::Instance().IconIndex(name);
}

const QList<QPixmap>& GetSystemImageList(bool large) { return ShellIcons::Instance().ImageList(large); }

QIcon GetShellIcon(const QString& path, bool large, bool keepUnc) {
  return QIcon(ShellIcons::Instance().Pixmap(GetShellIconIndex(path, large, keepUnc), large));
}

std::array<QString, 8> ReadVersionInfo(const QString& file) {
  std::array<QString, 8> info;
  const QFileInfo fileInfo(file);
  // The canonical path of a missing file is empty, and two empty paths would compare equal, so
  // existence is tested as well.
  if (fileInfo.canonicalFilePath() == QFileInfo(ProgramPaths::ExecutablePath()).canonicalFilePath() &&
      fileInfo.exists()) {
    info = {QString(),
            QStringLiteral("Kivo"),
            QStringLiteral(KIVO_VERSION_STRING),
            QStringLiteral("kivo"),
            QString(),
            fileInfo.fileName(),
            QStringLiteral("Kivo"),
            QStringLiteral(KIVO_VERSION_STRING)};
    return info;
  }
  for (const ModuleVersion& module : kModuleVersions) {
    // The name is checked before the library is loaded, so files with other names are never opened
    // as modules.
    if (fileInfo.completeBaseName() != QLatin1String(module.stem) || !fileInfo.exists())
      continue;
    const DynamicLibrary library(fileInfo.absoluteFilePath());
    using GetVersion = unsigned short (*)();
    const auto call = library.ResolveAs<GetVersion>((QByteArray(module.prefix) + "GetVersion").constData());
    // Without the export the fields all stay empty, the same result as for an unknown file.
    if (!call)
      break;
    const QString version = VersionText(call());
    info = {QString(),
            QString(),
            version,
            QLatin1String(module.stem),
            QString(),
            fileInfo.fileName(),
            QStringLiteral("Kivo"),
            version};
    break;
  }
  return info;
}

bool IsKeyDown(int virtualKey) {
  // Asks for the modifier state at this moment, not the state at the last handled event.
  const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
  switch (virtualKey) {
    case VK_SHIFT: return modifiers & Qt::ShiftModifier;
    case VK_CONTROL: return modifiers & Qt::ControlModifier;
    case VK_MENU: return modifiers & Qt::AltModifier;
    default: return false;
  }
}

bool IsWinNT() { return true; }

int GetWindowsVersionCode() { return 12; }

QDateTime FileTimeToDateTime(quint64 fileTime) {
  // A zero in either 32-bit half is taken as "no time" and gives an invalid QDateTime.
  if ((fileTime >> 32) == 0 || (fileTime & 0xFFFFFFFFu) == 0)
    return QDateTime();
  // 100-nanosecond ticks since 1601-01-01 UTC.
  constexpr qint64 kTicksTo1970 = 116444736000000000LL;
  // 10000 ticks make one millisecond: 116444736010000000 leaves 10000000 ticks, which is 1000 ms,
  // or one second after the start of 1970 UTC.
  const qint64 ms = (static_cast<qint64>(fileTime) - kTicksTo1970) / 10000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

void ShowWarning(const QString& text) { Prompt::ShowWarning(text); }

bool AskYesNo(const QString& text) { return Prompt::AskYesNo(text); }

bool BrowseForFolder(const QString& title, QString& path) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Folder;
  request.title = title;
  request.fileName = path.isEmpty() ? QStringLiteral("/") : path;
  if (!Prompt::FileDialog(request))
    return false;
  // Accepting with an empty name still returns true but leaves path as it was.
  if (!request.fileName.isEmpty())
    path = request.fileName;
  return true;
}

bool OpenFileDialog(QString& fileName, const QString& filter, int& filterIndex, bool multiSelect) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Open;
  request.filter = filter;
  request.filterIndex = filterIndex;
  request.fileName = fileName;
  request.initialFolder = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
  request.multiSelect = multiSelect;
  if (!Prompt::FileDialog(request))
    return false;
  filterIndex = request.filterIndex;
  // With multiSelect the one string holds all chosen paths, separated by CR LF, and the caller has
  // to split it.
  fileName = multiSelect ? request.fileNames.join(QStringLiteral("\r\n")) : request.fileName;
  return true;
}

bool SaveFileDialog(QString& fileName, const QString& filter, int& filterIndex) {
  TSaveDialogR dialog;
  dialog.Filter = filter;
  dialog.FilterIndex = filterIndex;
  dialog.FileName = fileName;
  dialog.InitialDir = fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
  if (!dialog.Execute())
    return false;
  fileName = dialog.FileName;
  filterIndex = dialog.FilterIndex;
  return true;
}

bool SaveFileDialogAll(QString& fileName, const QString& filter) {
  // The filter index is local, so the filter the user picked is not reported back.
  int index = 1;
  return SaveFileDialog(fileName, filter.isEmpty() ? QStringLiteral("すべてのファイル (*.*)|*.*") : filter, index);
}

void FilterNumericKey(const QString& text, int decimals, QChar& key, bool allowNegative) {
  FilterNumericKey(text, decimals, key, allowNegative, IsKeyDown(VK_CONTROL));
}

void FilterNumericKey(const QString& text, int decimals, QChar& key, bool allowNegative, bool ctrlDown) {
  // Enter, Backspace and Ctrl combinations pass before any other test, so editing and shortcuts
  // keep working in a full field.
  if (key == QLatin1Char('\r') || key == QLatin1Char('\b') || ctrlDown)
    return;
  const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
  if (!digit && key != QLatin1Char('.') && key != QLatin1Char('-')) {
    key = QChar();
    return;
  }
  if (key == QLatin1Char('-') && (!allowNegative || text.contains(QLatin1Char('-')))) {
    key = QChar();
    return;
  }
  if (key == QLatin1Char('.') && (decimals == 0 || text.contains(QLatin1Char('.')))) {
    key = QChar();
    return;
  }
  // text is the content before the key is added. With decimals 2, "3.14" has 4 - 1 - 1 = 2 digits
  // after the point, so a further digit is refused.
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (decimals != 0 && dot >= 0 && text.size() - dot - 1 >= decimals)
    key = QChar();
}

QString EllipsisText(const QFontMetrics& metrics, const QString& text, int maxWidth) {
  if (metrics.horizontalAdvance(text) <= maxWidth)
    return text;
  // Drop two single-width units (one wide character counts as two) for the "...".
  QString body = text;
  // "abcdef" is cut to "abcd" here, while a text ending in a wide character loses only that one.
  int dropped = 0;
  while (!body.isEmpty() && dropped < 2) {
    dropped += body.back().unicode() < 0x80 ? 1 : 2;
    // A low surrogate is removed together with its high half, so no broken character is left.
    body.chop(body.size() >= 2 && body.back().isLowSurrogate() ? 2 : 1);
  }
  const QString ellipsis = QStringLiteral("...");
  // Shortening stops at two code units, so in a very narrow space the result can still be wider
  // than maxWidth.
  while (body.size() > 2 && metrics.horizontalAdvance(body + ellipsis) > maxWidth)
    body.chop(body.size() >= 2 && body.back().isLowSurrogate() ? 2 : 1);
  return body + ellipsis;
}

void DrawEllipsisText(QPainter& canvas, const QRect& rect, int x, const QString& text, int y) {
  // The space from x to the rect's right edge: left 10, width 100 and x 14 leave 96 pixels.
  const int maxWidth = rect.left() + rect.width() - x;
  canvas.save();
  canvas.setClipRect(rect);
  // drawText places the baseline, so the ascent is added to make y the top of the text.
  canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), EllipsisText(canvas.fontMetrics(), text, maxWidth));
  canvas.restore();
}

void ForceHandles(QWidget* control) {
  if (!control)
    return;
  // Native windows exist per top-level here; children are polished so that
  // every one is fully set up before the first message arrives.
  if (control->isWindow())
    control->winId();
  control->ensurePolished();
  // findChildren searches recursively, so nested controls are included.
  for (QWidget* child : control->findChildren<QWidget*>())
    child->ensurePolished();
}

// Higher bits are ignored: 0x13 becomes 3, bold and italic.
int FontStyleFromInt(int value) { return value & 0x0F; }

void ApplyFontStyle(QFont& font, int style) {
  style = FontStyleFromInt(style);
  font.setBold(style & 1);
  font.setItalic(style & 2);
  font.setUnderline(style & 4);
  font.setStrikeOut(style & 8);
}

bool PointInRect(const QRect& rect, const QPoint& point) {
  // QRect::right() is left + width - 1, so the sums are written out. With left 10 and width 20, x
  // = 30 is still inside, though QRect::contains would refuse it.
  return point.x() >= rect.left() && point.x() <= rect.left() + rect.width() && point.y() >= rect.top() &&
         point.y() <= rect.top() + rect.height();
}
