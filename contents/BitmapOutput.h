#pragma once
// The image operations that reach outside the bitmap: the clipboard, the
// desktop wallpaper, printing with its layout dialog, and the process-wide
// PrintFill choice.
//
// Threading: UI thread only (clipboard, dialogs and the printer are the
// window system's); PrintFill is read and written by the UI thread only.

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// The last fill-the-paper choice of the print layout dialog (false at start).
extern bool PrintFill;

// Puts the bitmap on the clipboard.
void CopyToClipboard(const QImage& bitmap);

// Saves bitmap as BMP under GetWindowsDir() + the file name part of name and
// asks the desktop to show it as wallpaper. Throws KvError when the file
// cannot be written; a desktop that does not answer is logged.
void SetWallpaper(const QImage& bitmap, const QString& name);

// Stretch-draws bitmap into rect through a device-independent copy.
void StretchDrawDib(QPainter& canvas, const QRect& rect, const QImage& bitmap);

// The process-wide printer the print functions use. With KIVO_PRINT_TO set
// it prints into that PDF file.
QPrinter& Printer();

// The printer setup dialog; true on OK. With KIVO_PRINT_TO set no dialog is
// shown and the answer is true.
bool PrinterSetup(QWidget* parent = nullptr);

// The layout dialog "印刷方法の設定": fit or fill. On OK fill is set and the
// result is true; on cancel fill is unchanged.
bool PrintLayoutDialog(const QImage& bitmap, bool& fill, QWidget* parent = nullptr);

// One page preview of the layout dialog: a white page of the given size
// with a black outline and the bitmap fitted (or filling, cut at the edges).
QImage PrintLayoutPreview(const QImage& bitmap, int pageWidth, int pageHeight, bool fill);

// Prints bitmap on one page of Printer() (bitmap becomes 24-bit).
void PrintBitmap(QImage& bitmap, const QString& title, bool fill);
