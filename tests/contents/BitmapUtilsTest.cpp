/*
 * Checks the picture helpers on small images made in memory, against values worked out by hand or
 * by Qt's own transforms: rotation, scaling, colour effects and reduction, saving, printing,
 * clipboard and wallpaper. Savers and wallpaper files are checked by loading the written file
 * again through TPlugIn. The dialog and clipboard tests need a QApplication to exist before they
 * run. The wallpaper tests change environment variables of the whole process and set them again
 * afterwards, and the print test configures the shared Printer().
 */
#include "contents/BitmapOutput.h"
#include "contents/BitmapUtils.h"
#include "contents/PngCodec.h"
#include "contents/TSPlug.h"
#include "core/Useful_R.h"
#include "platform/KvError.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTransform>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Makes every pixel of a small image distinct, so a misplaced one is noticed: in a 3 x 2 image the
// pixel (2, 1) is (90, 80, 35). On larger images qRgb keeps the low 8 bits of each channel, so red
// at x = 36 is 1450 - 1280 = 170.
QImage Pattern(int w, int h, QImage::Format format) {
  QImage rgb(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      rgb.setPixel(x, y, qRgb(40 * x + 10, 60 * y + 20, 7 * (x + y * w)));
  // Without dithering a pixel's palette entry depends on its own colour and not on its neighbours.
  if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
    return rgb.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
  return rgb.convertToFormat(format);
}

QImage Filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_BGR888);
  image.fill(QColor(colour));
  return image;
}

// The rotation types against Qt's own transforms as an independent oracle.
QImage Expected(const QImage& source, int type) {
  // Qt turns clockwise for positive angles, so type 0 is a quarter turn left and type 1 one to the
  // right. Type 2 is a half turn, 3 swaps left and right, and the rest, type 4 here, swaps top and
  // bottom.
  switch (type) {
    case 0: return source.transformed(QTransform().rotate(270));
    case 1: return source.transformed(QTransform().rotate(90));
    case 2: return source.transformed(QTransform().rotate(180));
    case 3: return source.mirrored(true, false);
    default: return source.mirrored(false, true);
  }
}

}  // namespace

TEST(BitmapUtils, RotateMovesWholePixelsOfEveryDepth) {
  struct Case {
    QImage::Format in;
    QImage::Format out;
  };
  // Most formats are kept. Mono is widened to one byte per pixel, and the 64-bit format comes back
  // as BGR888.
  const Case cases[] = {
      {QImage::Format_Mono, QImage::Format_Indexed8},         {QImage::Format_Indexed8, QImage::Format_Indexed8},
      {QImage::Format_Grayscale8, QImage::Format_Grayscale8}, {QImage::Format_RGB555, QImage::Format_RGB555},
      {QImage::Format_RGB16, QImage::Format_RGB16},           {QImage::Format_BGR888, QImage::Format_BGR888},
      {QImage::Format_RGB32, QImage::Format_RGB32},           {QImage::Format_ARGB32, QImage::Format_ARGB32},
      {QImage::Format_RGBA64, QImage::Format_BGR888},
  };
  for (const Case& c : cases) {
    for (int type = 0; type <= 4; ++type) {
      // Unequal sides reveal a width and height that were not swapped. At 24 bits a row of 3
      // pixels takes 9 bytes and is padded to 12, so code that ignores the padding fails as well.
      const QImage source = Pattern(3, 2, c.in);
      QImage image = source;
      Rotate(image, type);
      SCOPED_TRACE(testing::Message() << "format " << c.in << " type " << type);
      ASSERT_EQ(image.format(), c.out);
      // The source is converted first, so both sides have lost the same colour detail before they
      // are compared.
      const QImage expected = Expected(source.convertToFormat(c.out), type);
      ASSERT_EQ(image.size(), expected.size());
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          EXPECT_EQ(image.pixel(x, y), expected.pixel(x, y));
    }
  }
  QImage image = Pattern(3, 2, QImage::Format_BGR888);
  const QRgb topLeft = image.pixel(0, 0);
  Rotate(image, 1);
  EXPECT_EQ(image.size(), QSize(2, 3));
  // A check by hand beside the oracle: a clockwise turn takes the top left corner to the top
  // right, which is x = 1 in the 2 x 3 result.
  EXPECT_EQ(image.pixel(1, 0), topLeft);
}

TEST(BitmapUtils, RotateRaisesTheDesignedErrors) {
  // If nothing is thrown the result is an empty string, which matches none of the expected
  // messages.
  auto message = [](QImage image, int type) {
    try {
      Rotate(image, type);
    } catch (const KvError& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(message(QImage(), 0), "Bitmap Size Error");
  EXPECT_EQ(message(QImage(0, 5, QImage::Format_BGR888), 1), "Bitmap Size Error");
  // Types 0 to 4 are valid, so 5 and -1 are the nearest values outside on either side.
  EXPECT_EQ(message(Pattern(2, 2, QImage::Format_BGR888), 5), "Error RotateType");
  EXPECT_EQ(message(Pattern(2, 2, QImage::Format_BGR888), -1), "Error RotateType");
}

TEST(BitmapUtils, ReductionTakesBoundedSamples) {
  // 2:1 averages the whole 2 x 2 block, rounding halves up.
  QImage src(2, 2, QImage::Format_BGR888);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  src.setPixel(1, 0, qRgb(1, 0, 3));
  src.setPixel(0, 1, qRgb(1, 0, 3));
  src.setPixel(1, 1, qRgb(0, 1, 6));
  QImage dest(1, 1, QImage::Format_BGR888);
  // The first rectangle lies in the destination, the second in the source, each as x, y, width and
  // height.
  Resample(dest, 0, 0, 1, 1, src, 0, 0, 2, 2);
  EXPECT_EQ(dest.pixel(0, 0), qRgb(1, 0, 3));  // 0.5 -> 1, 0.25 -> 0, 3 -> 3

  // 10:1 takes the 16 pixels at columns and rows 0, 2, 4, 6 of the 100.
  QImage sampled(10, 10, QImage::Format_BGR888);
  // The exact opposite of sampled. The first image proves that only the marked pixels count; this
  // one gives black if no other pixel has a share.
  QImage others(10, 10, QImage::Format_BGR888);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool taken = x % 2 == 0 && x <= 6 && y % 2 == 0 && y <= 6;
      sampled.setPixel(x, y, taken ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      others.setPixel(x, y, taken ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  Resample(dest, 0, 0, 1, 1, sampled, 0, 0, 10, 10);
  EXPECT_EQ(dest.pixel(0, 0), qRgb(255, 255, 255));
  Resample(dest, 0, 0, 1, 1, others, 0, 0, 10, 10);
  EXPECT_EQ(dest.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(BitmapUtils, WhiteStaysWhiteAndEnlargingStretches) {
  QImage shrunk;
  // The ratios, about 10.7 and 8.03, are not whole numbers, so source blocks may differ in size.
  // Dividing by anything but the number of pixels really added would turn white grey.
  FitInto(shrunk, Filled(397, 233, qRgb(255, 255, 255)), 37, 29);
  ASSERT_EQ(shrunk.format(), QImage::Format_BGR888);
  for (int y = 0; y < shrunk.height(); ++y)
    for (int x = 0; x < shrunk.width(); ++x)
      ASSERT_EQ(shrunk.pixel(x, y), qRgb(255, 255, 255));

  QImage two(2, 1, QImage::Format_BGR888);
  two.setPixel(0, 0, qRgb(255, 0, 0));
  two.setPixel(1, 0, qRgb(0, 0, 255));
  QImage big(4, 2, QImage::Format_BGR888);
  // Each source pixel becomes a 2 x 2 block, so columns 0 and 1 are red and 2 and 3 blue. The
  // pixels checked lie on both sides of the edge, where no blending may show.
  Resample(big, 0, 0, 4, 2, two, 0, 0, 2, 1);
  EXPECT_EQ(big.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(big.pixel(2, 0), qRgb(0, 0, 255));
}

TEST(BitmapUtils, FitIntoAndScaleBySizes) {
  struct Case {
    QSize source;
    QSize box;      // FitInto when valid
    float percent;  // ScaleBy otherwise
    QSize result;
  };
  // FitInto uses the smaller ratio and also enlarges: 100 x 50 allows 1.6 and 2.4, so it becomes
  // 160 x 80. ScaleBy rounds halves up: 101 x 3 at 50 percent is 50.5 x 1.5, so 51 x 2.
  const Case cases[] = {
      {{100, 50}, {160, 120}, 0, {160, 80}},
      {{4000, 3000}, {160, 120}, 0, {160, 120}},
      {{50, 100}, {160, 120}, 0, {60, 120}},
      {{101, 3}, {}, 50, {51, 2}},
      {{3, 3}, {}, 200, {6, 6}},
      {{640, 480}, {}, 12.5f, {80, 60}},
  };
  for (const Case& c : cases) {
    QImage dest;
    const QImage src = Filled(c.source.width(), c.source.height(), qRgb(1, 2, 3));
    // A default QSize is -1 x -1 and therefore invalid, which sends the row to ScaleBy.
    if (c.box.isValid())
      FitInto(dest, src, c.box.width(), c.box.height());
    else
      ScaleBy(dest, src, c.percent);
    EXPECT_EQ(dest.size(), c.result) << c.source.width() << "x" << c.source.height();
  }
}

TEST(BitmapUtils, PixelEffects) {
  // Applies an effect to a single pixel. The input is RGB32 on purpose, to show that each effect
  // converts the image to BGR888.
  auto after = [](QRgb colour, void (*effect)(QImage&)) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, colour);
    effect(image);
    EXPECT_EQ(image.format(), QImage::Format_BGR888);
    return image.pixel(0, 0);
  };
  EXPECT_EQ(after(qRgb(255, 255, 255), Sepia), qRgb(253, 253, 253));
  EXPECT_EQ(after(qRgb(100, 100, 100), Sepia), qRgb(122, 91, 83));
  EXPECT_EQ(after(qRgb(0, 0, 0), Sepia), qRgb(0, 0, 0));
  EXPECT_EQ(after(qRgb(200, 150, 130), Sepia), qRgb(179, 149, 142));  // g = 160: light tones blend to white
  // This colour and the next differ by one step of blue, which pins the threshold from both sides.
  EXPECT_EQ(after(qRgb(100, 50, 7), Monochrome), qRgb(255, 255, 255));
  EXPECT_EQ(after(qRgb(100, 50, 6), Monochrome), qRgb(0, 0, 0));
  // 23 is the plain mean, 70 / 3 without the fraction; the usual luma weights would give about 25.
  EXPECT_EQ(after(qRgb(40, 20, 10), Grayscale), qRgb(23, 23, 23));
  EXPECT_EQ(after(qRgb(0, 100, 255), Negative), qRgb(255, 155, 0));
}

TEST(BitmapUtils, ReduceColorsToEachDepth) {
  QImage photo(64, 48, QImage::Format_BGR888);
  // Red and green encode x and y without wrapping, so all 3072 pixels differ and even 256 colours
  // force a real reduction.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      photo.setPixel(x, y, qRgb(4 * x, 5 * y, (x * y) % 256));
  struct Case {
    int depth;
    QImage::Format format;
    int maxColours;
  };
  // The depth is a code and not a bit count: 0, 1 and 2 stand for at most 2, 16 and 256 colours.
  for (const Case& c :
       {Case{0, QImage::Format_Mono, 2}, Case{1, QImage::Format_Indexed8, 16}, Case{2, QImage::Format_Indexed8, 256}}) {
    QImage image = photo;
    ReduceColors(image, c.depth);
    EXPECT_EQ(image.format(), c.format) << c.depth;
    EXPECT_EQ(image.size(), photo.size());
    EXPECT_GE(image.colorCount(), 2);
    EXPECT_LE(image.colorCount(), c.maxColours);
  }
  // Eight colours survive 256-colour reduction unchanged.
  QImage few(16, 16, QImage::Format_BGR888);
  // Red changes by column, green by row and blue between the halves, which gives 2 x 2 x 2 = 8
  // colours.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      few.setPixel(x, y, qRgb((x % 2) * 255, (y % 2) * 255, (x / 8) * 255));
  QImage reduced = few;
  ReduceColors(reduced, 2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(reduced.pixel(x, y), few.pixel(x, y));
}

TEST(BitmapUtils, SaversRoundTripThroughTheLoader) {
  QTemporaryDir dir;
  TPlugIn host;
  host.AutoSusie = false;
  // A width of 37 needs 111 bytes per row at 24 bits, which BMP pads to 112, so a padding mistake
  // would shift the rows.
  const QImage picture = Pattern(37, 21, QImage::Format_BGR888);
  QImage loaded;

  // ReduceColors changes its argument, so each reduction works on its own copy.
  QImage reduced = picture;
  ReduceColors(reduced, 2);
  QImage mono = picture;
  ReduceColors(mono, 0);
  for (const QImage& image : {picture, picture.convertToFormat(QImage::Format_Grayscale8), reduced, mono}) {
    ASSERT_TRUE(SaveBmp(image, dir.filePath("a.bmp"))) << image.format();
    ASSERT_TRUE(host.LoadFromFile(dir.filePath("a.bmp"), loaded)) << image.format();
    // The loader may return another pixel format than was saved, so both are compared as RGB32.
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32))
        << image.format();
  }
  // BMP keeps no alpha: a translucent pixel is stored as it shows on white.
  QImage translucent = picture.convertToFormat(QImage::Format_ARGB32);
  translucent.setPixel(3, 3, qRgba(10, 20, 30, 40));
  ASSERT_TRUE(SaveBmp(translucent, dir.filePath("t.bmp")));
  ASSERT_TRUE(host.LoadFromFile(dir.filePath("t.bmp"), loaded));
  EXPECT_EQ(loaded.pixel(4, 3), picture.pixel(4, 3));
  // Alpha 40 leaves 215 parts of white: 10 * 40 / 255 + 215 is about 217 for red, and 30 gives
  // about 220 for blue. One step is allowed for rounding.
  EXPECT_NEAR(qRed(loaded.pixel(3, 3)), 217, 1);
  EXPECT_NEAR(qBlue(loaded.pixel(3, 3)), 220, 1);

  ASSERT_TRUE(SavePng(picture, dir.filePath("a.png")));
  ASSERT_TRUE(host.LoadFromFile(dir.filePath("a.png"), loaded));
  // Compared without conversion, so size and pixel format must survive as well.
  EXPECT_EQ(loaded, picture);

  QImage palette = Pattern(9, 5, QImage::Format_BGR888);
  ReduceColors(palette, 0);
  ASSERT_TRUE(SavePng(palette, dir.filePath("mono.png")));
  ASSERT_TRUE(host.LoadFromFile(dir.filePath("mono.png"), loaded));
  EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), palette.convertToFormat(QImage::Format_RGB32));

  // JPEG is lossy; one flat colour has no edges to distort, so a tolerance of 3 is enough.
  const QImage smooth = Filled(64, 32, qRgb(90, 140, 200));
  ASSERT_TRUE(SaveJpeg(smooth, dir.filePath("a.jpg"), 95));
  ASSERT_TRUE(host.LoadFromFile(dir.filePath("a.jpg"), loaded));
  ASSERT_EQ(loaded.size(), smooth.size());
  const QRgb p = loaded.pixel(10, 10);
  EXPECT_NEAR(qRed(p), 90, 3);
  EXPECT_NEAR(qGreen(p), 140, 3);
  EXPECT_NEAR(qBlue(p), 200, 3);
  // Shows that the quality value reaches the encoder.
  EXPECT_LT(EncodeJpeg(Pattern(64, 64, QImage::Format_BGR888), 10).size(),
            EncodeJpeg(Pattern(64, 64, QImage::Format_BGR888), 100).size());
}

TEST(BitmapUtils, FailedSaveLeavesTheFileAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.png");
  {
    // The inner block closes the file, so the old contents are on disk before the savers run.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old contents");
  }
  EXPECT_FALSE(SavePng(QImage(), path));
  EXPECT_FALSE(SaveJpeg(QImage(), path, 90));
  EXPECT_FALSE(SaveBmp(QImage(), path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "old contents");
  EXPECT_FALSE(SavePng(Filled(4, 4, qRgb(0, 0, 0)), dir.filePath("missing/folder/x.png")));
  // An exact listing also shows that no temporary file stays behind after a failure.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.png"});
}

TEST(BitmapUtils, LayoutPreviews) {
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), red = qRgb(255, 0, 0);
  for (bool fill : {false, true}) {
    // Without a picture the preview is an empty page: a black border around white.
    const QImage blank = PrintLayoutPreview(QImage(), 69, 97, fill);
    EXPECT_EQ(blank.pixel(0, 0), black);
    EXPECT_EQ(blank.pixel(68, 96), black);
    EXPECT_EQ(blank.pixel(34, 48), white);
  }
  // 200 x 100 on a portrait page: fitted 67 x 34 centred, or 190 x 95 cut at the sides.
  const QImage wide = Filled(200, 100, red);
  // Inside the 1 pixel border 67 x 95 remain. The picture becomes 67 x 34, leaving 61 rows: 30
  // above and 31 below. It therefore covers rows 31 to 64, and the checks sit on both sides of
  // each edge.
  const QImage fit = PrintLayoutPreview(wide, 69, 97, false);
  EXPECT_EQ(fit.pixel(34, 48), red);
  EXPECT_EQ(fit.pixel(34, 30), white);
  EXPECT_EQ(fit.pixel(34, 31), red);
  EXPECT_EQ(fit.pixel(34, 64), red);
  EXPECT_EQ(fit.pixel(34, 65), white);
  const QImage filled = PrintLayoutPreview(wide, 69, 97, true);
  EXPECT_EQ(filled.pixel(34, 2), red);
  EXPECT_EQ(filled.pixel(1, 48), red);
  // The enlarged picture is wider than the page, but must not paint over the border in column 0.
  EXPECT_EQ(filled.pixel(0, 48), black);
}

TEST(BitmapUtils, LayoutDialogReturnsTheChoice) {
  auto answer = [](const char* radio, const char* button, bool& fill) {
    // PrintLayoutDialog blocks until it is closed, so the clicks are queued beforehand; the timer
    // fires once the dialog's own event loop runs.
    QTimer::singleShot(0, [=] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "印刷方法の設定");
      EXPECT_EQ(dialog->size(), QSize(370, 247));
      dialog->findChild<QRadioButton*>(radio)->click();
      dialog->findChild<QPushButton*>(button)->click();
    });
    return PrintLayoutDialog(QImage(), fill);
  };
  bool fill = false;
  EXPECT_TRUE(answer("rbFill", "btnOK", fill));
  EXPECT_TRUE(fill);
  // Cancel must discard the newly chosen option, so fill keeps the true from the call before.
  EXPECT_FALSE(answer("rbFit", "btnCancel", fill));
  EXPECT_TRUE(fill);
  EXPECT_TRUE(answer("rbFit", "btnOK", fill));
  EXPECT_FALSE(fill);
}

TEST(BitmapUtils, PrintsIntoThePdfTarget) {
  QTemporaryDir dir;
  // Printer() hands out the printer that PrintBitmap uses too, so the target has to be set before
  // printing.
  Printer().setOutputFormat(QPrinter::PdfFormat);
  Printer().setOutputFileName(dir.filePath("out.pdf"));
  for (bool fill : {false, true}) {
    // Made anew in each round because PrintBitmap converts the image it is given, as the format
    // check shows.
    QImage picture = Pattern(40, 30, QImage::Format_RGB32);
    PrintBitmap(picture, "title", fill);
    EXPECT_EQ(picture.format(), QImage::Format_BGR888);
    // The title applies to one job only and must not remain on the shared printer.
    EXPECT_TRUE(Printer().docName().isEmpty());
    QFile pdf(dir.filePath("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
  }
}

TEST(BitmapUtils, WallpaperFileIsWrittenEvenWithoutADesktop) {
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP"), display = qgetenv("DISPLAY");
  qunsetenv("XDG_CURRENT_DESKTOP");
  qunsetenv("DISPLAY");
  const QImage picture = Pattern(5, 4, QImage::Format_BGR888);
  // Only the file name of this path counts: the picture is written as Kivo.bmp in the folder
  // GetWindowsDir returns.
  SetWallpaper(picture, "/some/where/Kivo.bmp");
  qputenv("XDG_CURRENT_DESKTOP", desktop);
  qputenv("DISPLAY", display);
  const QString written = GetWindowsDir() + "/Kivo.bmp";
  TPlugIn host;
  host.AutoSusie = false;
  QImage loaded;
  ASSERT_TRUE(host.LoadFromFile(written, loaded));
  EXPECT_EQ(loaded, picture);
}

TEST(BitmapUtils, CopyToClipboardPutsThePicture) {
  const QImage picture = Pattern(6, 3, QImage::Format_BGR888);
  CopyToClipboard(picture);
  // The clipboard may return another pixel format, so the image is converted before comparing.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888), picture);
}

TEST(BitmapUtils, WallpaperIsHandedToTheRunningDesktop) {
  QTemporaryDir tools;
  const QString log = tools.filePath("calls.txt");
  QFile script(tools.filePath("gsettings"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\necho \"$@\" >> '" + log + "'\n[ \"$3\" = picture-uri ]\n").toUtf8());
  // The script must be closed before it is run: the text has to be on disk, and Linux refuses to
  // execute a file that is open for writing.
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP"), path = qgetenv("PATH");
  qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  // Placed first in the path, the script is found before an installed gsettings.
  qputenv("PATH", tools.path().toUtf8() + ":" + path);
  SetWallpaper(Pattern(4, 4, QImage::Format_BGR888), "wall.bmp");
  qputenv("XDG_CURRENT_DESKTOP", desktop);
  qputenv("PATH", path);
  QFile calls(log);
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  const QString uri = QUrl::fromLocalFile(GetWindowsDir() + "/wall.bmp").toString();
  // The log is read right after SetWallpaper returns, so both calls must have finished by then, in
  // this order.
  EXPECT_EQ(QString::fromUtf8(calls.readAll()), "set org.gnome.desktop.background picture-uri " + uri +
                                                    "\n"
                                                    "set org.gnome.desktop.background picture-uri-dark " +
                                                    uri + "\n");
}

TEST(BitmapUtils, StretchDrawDibFillsTheRectangle) {
  QImage canvas(10, 10, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QImage palette = Filled(1, 1, qRgb(255, 0, 0));
  ReduceColors(palette, 2);
  {
    // The painter ends with this block, before the pixels of the canvas are read.
    QPainter painter(&canvas);
    StretchDrawDib(painter, QRect(2, 3, 4, 5), palette);
  }
  // The rectangle covers columns 2 to 5 and rows 3 to 7. The first two checks are its opposite
  // corners, the last two the pixels just beyond the right and lower edge.
  EXPECT_EQ(canvas.pixel(2, 3), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(5, 7), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(6, 7), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(5, 8), qRgb(255, 255, 255));
}
