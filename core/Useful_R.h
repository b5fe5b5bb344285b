#pragma once
// Shared file, path, shell and dialog helpers used across the program.
// Paths are POSIX paths: the delimiter is "/" and the only drive root is "/".
// Functions that answer booleans report failure only through the result.

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>

class QFont;
class QFontMetrics;
class QPainter;
class QWidget;

// File attribute bits as the listing functions take them.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// Virtual-key codes that IsKeyDown answers for.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

// Paths and folders.
QString GetExeDir();
QString GetIniPath();
QString GetWindowsDir();
QString GetTempDir();
QString IncludeBackslash(const QString& path);
QString GetLongPath(const QString& path);
QString ResolveLink(const QString& path);
bool ForceDirs(const QString& path);
bool DeleteTree(const QString& path, bool removeRoot);
bool FolderHasEntries(const QString& path);
int ListFolder(const QString& folder, const QString& mask, int attributes, QStringList& list, bool fullPaths);
QString ReplaceAll(const QString& find, const QString& replacement, const QString& text);

// Shell and system.
bool ShellRun(const QString& file, const QString& parameters);
int GetShellIconIndex(const QString& path, bool large, bool keepUnc);
const QList<QPixmap>& GetSystemImageList(bool large);
QIcon GetShellIcon(const QString& path, bool large, bool keepUnc);
// CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
// OriginalFilename, ProductName, ProductVersion.
std::array<QString, 8> ReadVersionInfo(const QString& file);
bool IsKeyDown(int virtualKey);
bool IsWinNT();
int GetWindowsVersionCode();
QDateTime FileTimeToDateTime(quint64 fileTime);

// Dialogs and input.
void ShowWarning(const QString& text);
bool AskYesNo(const QString& text);
bool BrowseForFolder(const QString& title, QString& path);
bool OpenFileDialog(QString& fileName, const QString& filter, int& filterIndex, bool multiSelect);
bool SaveFileDialog(QString& fileName, const QString& filter, int& filterIndex);
bool SaveFileDialogAll(QString& fileName, const QString& filter);
// Filters one typed character of a numeric field: key becomes QChar() when
// refused. ctrlDown defaults to the keyboard's present state.
void FilterNumericKey(const QString& text, int decimals, QChar& key, bool allowNegative);
void FilterNumericKey(const QString& text, int decimals, QChar& key, bool allowNegative, bool ctrlDown);

// Drawing and controls.
// The text DrawEllipsisText draws: cut with "..." to fit maxWidth pixels.
QString EllipsisText(const QFontMetrics& metrics, const QString& text, int maxWidth);
void DrawEllipsisText(QPainter& canvas, const QRect& rect, int x, const QString& text, int y);
void ForceHandles(QWidget* control);
// The low four bits of a stored font style: 1 bold, 2 italic, 4 underline, 8 strike-out.
int FontStyleFromInt(int value);
void ApplyFontStyle(QFont& font, int style);
// Edges included: a rect's right and bottom edges are left + width and top + height.
bool PointInRect(const QRect& rect, const QPoint& point);
