/*
 * Sends a picture to the clipboard, the desktop wallpaper, a rectangle of a painter or paper.
 * Printing rests on one shared printer object: PrinterSetup lets the user change it,
 * PrintLayoutDialog takes the page orientation from it, and PrintBitmap draws on it, so setup has
 * to run first for the later steps to see its choices. The fit or fill choice passes between them
 * as an argument; none of these functions reads PrintFill.
 */
#include "contents/BitmapOutput.h"

#include "contents/BitmapUtils.h"
#include "core/Useful_R.h"
#include "platform/Desktop.h"
#include "platform/KvError.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

bool PrintFill = false;

void CopyToClipboard(const QImage& bitmap) { QGuiApplication::clipboard()->setImage(bitmap); }

// Only the last part of name is used, so a full source path still lands in the wallpaper folder. A
// failed save throws, while a desktop that refuses the file only logs a warning.
void SetWallpaper(const QImage& bitmap, const QString& name) {
  const QString folder = GetWindowsDir();
  QDir().mkpath(folder);
  const QString path = IncludeBackslash(folder) + QFileInfo(name).fileName();
  if (!SaveBmp(bitmap, path))
    throw KvError(QStringLiteral("Cannot create file \"%1\".").arg(path));
  // The file is the wallpaper's; a desktop without a settings tool we know
  // keeps its own, as on a system without a wallpaper.
  if (!Desktop::SetWallpaper(path))
    qWarning("SetWallpaper: no desktop took %s", qPrintable(path));
}

// Stretches to rect without keeping the aspect; the RGB32 copy drops alpha, so the picture covers
// what lies below it.
void StretchDrawDib(QPainter& canvas, const QRect& rect, const QImage& bitmap) {
  if (bitmap.isNull())
    return;
  canvas.drawImage(rect, bitmap.convertToFormat(QImage::Format_RGB32));
}

// Built on the first call and kept until the process ends, so KIVO_PRINT_TO picks the PDF output
// only if it is set by then.
QPrinter& Printer() {
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
    const QString pdf = qEnvironmentVariable("KIVO_PRINT_TO");
    if (!pdf.isEmpty()) {
      p->setOutputFormat(QPrinter::PdfFormat);
      p->setOutputFileName(pdf);
    }
    return p;
  }();
  return *printer;
}

bool PrinterSetup(QWidget* parent) {
  if (!qEnvironmentVariable("KIVO_PRINT_TO").isEmpty())
    return true;
  QPrintDialog dialog(&Printer(), parent);
  return dialog.exec() == QDialog::Accepted;
}

// The scale leaves a one pixel frame on each side. A 400 x 300 picture on a 69 x 97 page fits at
// 67 / 400, giving 67 x 50 at (1, 23); filling takes 95 / 300, giving 127 x 95 at x = -29, and the
// painter clips the overhang.
QImage PrintLayoutPreview(const QImage& bitmap, int pageWidth, int pageHeight, bool fill) {
  QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  auto outline = [&] {
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, pageWidth - 1, pageHeight - 1);
  };
  outline();
  const int w = bitmap.width();
  const int h = bitmap.height();
  if (w <= 0 || h <= 0)
    return page;
  const double ax = static_cast<double>(pageWidth - 2) / w;
  const double ay = static_cast<double>(pageHeight - 2) / h;
  const double s = fill ? std::max(ax, ay) : std::min(ax, ay);
  QImage scaled(static_cast<int>(w * s + 0.5), static_cast<int>(h * s + 0.5), QImage::Format_BGR888);
  // A very flat picture can round to a height of 0 (1000 x 1 at 0.067), which makes a null image;
  // the empty framed page is returned then.
  if (scaled.isNull())
    return page;
  Resample(scaled, 0, 0, scaled.width(), scaled.height(), bitmap, 0, 0, w, h);
  painter.drawImage((pageWidth - scaled.width()) / 2, (pageHeight - scaled.height()) / 2, scaled);
  // A filling picture has painted over part of the frame, so it is drawn again.
  if (fill)
    outline();
  return page;
}

bool PrintLayoutDialog(const QImage& bitmap, bool& fill, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("印刷方法の設定"));
  dialog.setFixedSize(370, 247);
  const bool landscape = Printer().pageLayout().orientation() == QPageLayout::Landscape;
  const int pw = landscape ? 97 : 69;
  const int ph = landscape ? 69 : 97;

  auto* fitPreview = new QLabel(&dialog);
  fitPreview->setObjectName(QStringLiteral("imgFit"));
  fitPreview->setGeometry(16, 16, pw, ph);
  fitPreview->setPixmap(QPixmap::fromImage(PrintLayoutPreview(bitmap, pw, ph, false)));
  auto* fillPreview = new QLabel(&dialog);
  fillPreview->setObjectName(QStringLiteral("imgFill"));
  fillPreview->setGeometry(16, 128, pw, ph);
  fillPreview->setPixmap(QPixmap::fromImage(PrintLayoutPreview(bitmap, pw, ph, true)));

  auto* fitButton = new QRadioButton(QStringLiteral("用紙内に画像が収まるように印刷する(&A)"), &dialog);
  fitButton->setObjectName(QStringLiteral("rbFit"));
  fitButton->setGeometry(120, 32, 233, 17);
  auto* fillButton = new QRadioButton(QStringLiteral("用紙サイズいっぱいに画像を印刷する(&B)"), &dialog);
  fillButton->setObjectName(QStringLiteral("rbFill"));
  fillButton->setGeometry(120, 144, 233, 17);
  auto* note = new QLabel(QStringLiteral("（フチなし印刷は、こちらがお勧めです）"), &dialog);
  note->setGeometry(144, 168, 220, 17);
  (fill ? fillButton : fitButton)->setChecked(true);

  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setGeometry(176, 216, 88, 21);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), &dialog);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setGeometry(272, 216, 88, 21);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  if (QScreen* screen = QGuiApplication::primaryScreen())
    dialog.move(screen->geometry().center() - dialog.rect().center());
  if (dialog.exec() != QDialog::Accepted)
    return false;
  // Written only after OK; on cancel the caller's value stays as it was.
  fill = fillButton->isChecked();
  return true;
}

// The conversion replaces the caller's own image, which comes back as BGR888.
void PrintBitmap(QImage& bitmap, const QString& title, bool fill) {
  if (bitmap.format() != QImage::Format_BGR888)
    bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
  QPrinter& printer = Printer();
  printer.setDocName(title);
  QPainter painter;
  if (painter.begin(&printer)) {
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int pageW = page.width();
    const int pageH = page.height();
    const int w = bitmap.width();
    const int h = bitmap.height();
    if (w > 0 && h > 0 && pageW > 0 && pageH > 0) {
      if (fill) {
        // Crops the centre of the picture to the page's shape, in picture pixels. For 4000 x 3000
        // on a 2000 x 3000 page a is 1, so the region is 2000 x 3000 from x = 1000.
        const double a = std::min(static_cast<double>(h) / pageH, static_cast<double>(w) / pageW);
        const int rw = static_cast<int>(pageW * a);
        const int rh = static_cast<int>(pageH * a);
        const QImage region = bitmap.copy((w - rw) / 2, (h - rh) / 2, rw, rh);
        painter.drawImage(QRect(0, 0, pageW, pageH), region);
      } else {
        // The same picture fitted whole gets a = 0.5 and prints as 2000 x 1500, 750 down from the
        // top.
        const double a = std::min(static_cast<double>(pageH) / h, static_cast<double>(pageW) / w);
        const int tw = static_cast<int>(w * a);
        const int th = static_cast<int>(h * a);
        painter.drawImage(QRect((pageW - tw) / 2, (pageH - th) / 2, tw, th), bitmap);
      }
    }
    painter.end();
  }
  printer.setDocName(QString());
}
