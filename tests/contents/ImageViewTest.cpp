/*
 * Drives the image view through its menu items, tool buttons and LoadFile, and checks the picture,
 * status text, settings and files that result. The View fixture writes PNGs into a temporary
 * folder, loads them and triggers commands by their index in MenuItems(). Tests that save give
 * Prompt a SaveResponder before SaveAs, so the file dialog is answered in code, and take it out
 * afterwards. Small pictures can be checked as soon as LoadFile returns, while the large ones in
 * the last test need the event loop to run first.
 */
#include "contents/UImageView.h"

#include "contents/BitmapOutput.h"
#include "contents/BitmapUtils.h"
#include "contents/TSPlug.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// Answers the prompts of a save with the name and type a test has set. FileDialog copies the
// filter index before overwriting it, so preselected holds the type the view offered and not the
// one chosen here.
class SaveResponder : public PromptResponder {
public:
  QString name;
  int type = 1;
  int preselected = 0;
  QStringList warnings;
  void ShowWarning(const QString& text) override { warnings << text; }
  bool AskYesNo(const QString&) override { return true; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest& request) override {
    preselected = request.filterIndex;
    request.fileName = name;
    request.filterIndex = type;
    return true;
  }
};

// A picture whose every pixel differs, so any turn or flip shows.
QImage Pattern(int w, int h) {
  // Red steps by 40 and green by 60, modulo 256, so x = 7 gives 280 - 256 = 24. Red repeats after
  // 32 columns and green after 64 rows, so pixels are distinct only up to a size of 32 x 64.
  QImage image(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixelColor(x, y, QColor(40 * x % 256, 60 * y % 256, 200));
  return image;
}

// The order of the members matters. The view is built last because it takes the addresses of
// status and loader, and it is destroyed first, while both still exist.
struct View {
  TestSupport::TempHome home;
  QTemporaryDir dir;
  QLabel status;
  TPlugIn loader;
  std::unique_ptr<TFImageView> view = std::make_unique<TFImageView>(nullptr, &status, &loader);

  QString Write(const QString& name, const QImage& image) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(SavePng(image, path));
    return path;
  }
  QImage Shown() const { return view->ImageBox1->Image()->Bitmap(); }
  void Click(int tag) { view->MenuItems()[tag]->trigger(); }
};

// QImage's == also compares the pixel format, so both sides are converted to RGB32 before their
// pixels are compared.
QImage AsRgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(ImageView, LoadingTheSamePathAgainDoesNotReread) {
  View v;
  const QString a = v.Write("a.png", Pattern(4, 3));
  const QString b = v.Write("b.png", Pattern(2, 2));
  ASSERT_TRUE(v.view->LoadFile(a));
  EXPECT_EQ(v.status.text(), "X:   4 / Y:   3");
  // The file now holds a 6 x 5 picture, yet loading the shown path again succeeds and keeps the 4
  // x 3 one. Going to b and back is what gets the file read again.
  v.Write("a.png", Pattern(6, 5));
  EXPECT_TRUE(v.view->LoadFile(a));
  EXPECT_EQ(v.Shown().size(), QSize(4, 3));
  ASSERT_TRUE(v.view->LoadFile(b));
  ASSERT_TRUE(v.view->LoadFile(a));
  EXPECT_EQ(v.Shown().size(), QSize(6, 5));

  EXPECT_FALSE(v.view->LoadFile(v.dir.filePath("missing.png")));
  EXPECT_TRUE(v.Shown().isNull());
  EXPECT_FALSE(v.view->LoadFile(""));
}

TEST(ImageView, ZoomModeIsKeptForTheNextStart) {
  View v;
  v.Click(2);
  EXPECT_EQ(v.view->ImageBox1->Stretch(), soAllClient);
  EXPECT_TRUE(v.view->ToolButtons()[2]->isChecked());
  v.view->ToolButtons()[1]->trigger();  // buttons share the items' handler
  EXPECT_EQ(v.view->ImageBox1->Stretch(), soReduceFix);
  EXPECT_TRUE(v.view->MenuItems()[1]->isChecked());
  EXPECT_FALSE(v.view->MenuItems()[2]->isChecked());
  v.Click(2);
  // Destroying the view before opening the settings means that a value written as late as its
  // destructor is seen too. The stored number is not the tag: tag 2 is stored as 3.
  v.view.reset();
  ProfileFile ini(GetIniPath());
  EXPECT_EQ(ini.ReadInteger("ImageView.Custom", "Stretch", -1), 3);

  // Stored 3, 1 and 0 select items 2, 1 and 0. The values 2 and 7 fall back to soNone but leave
  // every item unchecked, unlike a stored 0, which checks item 0.
  const struct {
    int stored;
    TStretchOption mode;
    int checked;  // -1: none
  } cases[] = {{3, soAllClient, 2}, {1, soReduceFix, 1}, {0, soNone, 0}, {2, soNone, -1}, {7, soNone, -1}};
  for (const auto& c : cases) {
    ini.WriteInteger("ImageView.Custom", "Stretch", c.stored);
    TFImageView view(nullptr, nullptr, &v.loader);
    EXPECT_EQ(view.ImageBox1->Stretch(), c.mode) << c.stored;
    for (int tag = 0; tag < 3; ++tag)
      EXPECT_EQ(view.MenuItems()[tag]->isChecked(), tag == c.checked) << c.stored;
  }
}

TEST(ImageView, PictureCommandsActOnTheShownPicture) {
  View v;
  const QImage original = Pattern(3, 2);
  ASSERT_TRUE(v.view->LoadFile(v.Write("p.png", original)));
  const QImage start = AsRgb(v.Shown());

  // A clockwise quarter turn moves (x, y) to (height - 1 - y, x). With a height of 2 the corner
  // (0, 0) lands on (1, 0), and 3 x 2 becomes 2 x 3.
  v.Click(4);  // 90 degrees clockwise
  EXPECT_EQ(v.Shown().size(), QSize(2, 3));
  EXPECT_EQ(AsRgb(v.Shown()).pixel(1, 0), start.pixel(0, 0));
  v.Click(6);  // 270 degrees clockwise
  EXPECT_EQ(AsRgb(v.Shown()), start);
  v.Click(7);
  EXPECT_EQ(AsRgb(v.Shown()).pixel(0, 0), start.pixel(2, 0));
  v.Click(7);
  EXPECT_EQ(AsRgb(v.Shown()), start);
  v.Click(5);
  v.Click(8);
  v.Click(7);  // 180 degrees, then both flips: back to the start
  EXPECT_EQ(AsRgb(v.Shown()), start);
  EXPECT_EQ(v.status.text(), "X:   3 / Y:   2");

  v.Click(10);
  EXPECT_EQ(AsRgb(QApplication::clipboard()->image()), start);

  // The wallpaper button writes the picture where the desktop is pointed at.
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP"), display = qgetenv("DISPLAY");
  qunsetenv("XDG_CURRENT_DESKTOP");
  qunsetenv("DISPLAY");
  v.view->ToolButtons().last()->trigger();
  qputenv("XDG_CURRENT_DESKTOP", desktop);
  qputenv("DISPLAY", display);
  QImage wallpaper;
  ASSERT_TRUE(v.loader.LoadFromFile(GetWindowsDir() + "/Kivo.bmp", wallpaper));
  EXPECT_EQ(AsRgb(wallpaper), start);
}

TEST(ImageView, SaveAsWritesEachType) {
  View v;
  const QImage picture = Pattern(5, 4);
  SaveResponder responder;
  Prompt::SetResponder(&responder);
  ASSERT_TRUE(v.view->LoadFile(v.Write("p.png", picture)));
  const struct {
    int type;
    const char* name;
  } cases[] = {{1, "out.bmp"}, {2, "high.jpg"}, {3, "medium.jpg"}, {4, "low.jpg"}, {5, "out.png"}};
  for (const auto& c : cases) {
    responder.name = v.dir.filePath(c.name);
    responder.type = c.type;
    v.view->SaveAs();
    QImage back;
    ASSERT_TRUE(v.loader.LoadFromFile(responder.name, back)) << c.name;
    EXPECT_EQ(back.size(), picture.size());
    // BMP and PNG are lossless and must return every pixel. The JPEG types 2 to 4 change pixel
    // values, so only their size is compared.
    if (c.type == 1 || c.type == 5) {
      EXPECT_EQ(AsRgb(back), AsRgb(picture)) << c.name;
    }
  }
  Prompt::SetResponder(nullptr);
  EXPECT_TRUE(responder.warnings.isEmpty());
  // A noisy picture shows the three JPEG qualities apart.
  QImage noisy(64, 64, QImage::Format_BGR888);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      noisy.setPixelColor(x, y, QColor((x * 37 + y * 91) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
  const QByteArray high = EncodeJpeg(noisy, TFImageView::HighQuality);
  const QByteArray medium = EncodeJpeg(noisy, TFImageView::MediumQuality);
  const QByteArray low = EncodeJpeg(noisy, TFImageView::LowQuality);
  EXPECT_GT(high.size(), medium.size());
  EXPECT_GT(medium.size(), low.size());
}

TEST(ImageView, SaveAsPreselectsTheTypeOfTheShownFile) {
  // The extension is matched without regard to case. BMP gets type 1, PNG and GIF both get the PNG
  // type 5, and the rest here, even a name without extension, get 2, the first JPEG type.
  const struct {
    const char* name;
    int type;
  } cases[] = {{"a.bmp", 1}, {"a.PNG", 5}, {"a.gif", 5}, {"a.jpg", 2}, {"a.tif", 2}, {"a", 2}};
  for (const auto& c : cases)
    EXPECT_EQ(TFImageView::SaveTypeFor(c.name), c.type) << c.name;

  View v;
  SaveResponder responder;
  responder.name = v.dir.filePath("from-gif.png");
  responder.type = 5;
  Prompt::SetResponder(&responder);
  ASSERT_TRUE(v.view->LoadFile(TestSupport::Fixture("gif/pil_hopper.gif")));
  v.view->SaveAs();
  Prompt::SetResponder(nullptr);
  EXPECT_EQ(responder.preselected, 5);
  EXPECT_TRUE(QFile::exists(responder.name));
}

TEST(ImageView, FailedSaveWarnsAndLeavesTheOldFile) {
  View v;
  // Too wide for a JPEG: the encoder refuses it.
  QImage wide(70000, 1, QImage::Format_BGR888);
  // JPEG stores each side in 16 bits, so 65535 is its ceiling and 70000 cannot be written, while
  // PNG takes it.
  wide.fill(Qt::blue);
  ASSERT_TRUE(v.view->LoadFile(v.Write("wide.png", wide)));
  const QString old = v.dir.filePath("old.jpg");
  QFile file(old);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("the old contents");
  file.close();

  SaveResponder responder;
  responder.name = old;
  responder.type = 2;
  Prompt::SetResponder(&responder);
  v.view->SaveAs();
  Prompt::SetResponder(nullptr);
  EXPECT_EQ(responder.warnings, QStringList{"保存に失敗しました。"});
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "the old contents");
  EXPECT_EQ(QDir(v.dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
  EXPECT_EQ(v.Shown().size(), wide.size());
}

TEST(ImageView, PrintsThePictureIntoThePdfTarget) {
  View v;
  const QString pdf = v.dir.filePath("print.pdf");
  qputenv("KIVO_PRINT_TO", pdf.toUtf8());
  Printer().setOutputFormat(QPrinter::PdfFormat);
  Printer().setOutputFileName(pdf);
  ASSERT_TRUE(v.view->LoadFile(v.Write("p.png", Pattern(30, 20))));
  // Print() does not return while its dialog is open, so the click is queued beforehand. The zero
  // timer fires once the dialog's own event loop runs, finds it as the active modal widget and
  // presses btnOK.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  v.view->Print();
  qunsetenv("KIVO_PRINT_TO");
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.read(5), "%PDF-");
  EXPECT_GT(file.size(), 1000);
}

TEST(ImageView, BackgroundAndSmoothComeFromTheSettings) {
  TestSupport::TempHome home;
  TPlugIn loader;
  const QColor window = TImageBox().palette().color(QPalette::Base);
  // The text is hexadecimal in the order blue, green, red, so 0000FF is red and FF0000 is blue.
  // Text that is not hexadecimal, or has more than six digits as in the last case, leaves the
  // box's default colour.
  const struct {
    const char* stored;
    QColor color;
  } cases[] = {{"0000FF", QColor(255, 0, 0)},
               {"FF0000", QColor(0, 0, 255)},
               {"00FF00", QColor(0, 255, 0)},
               {"", window},
               {"zz", window},
               {"80000005", window}};
  ProfileFile ini(GetIniPath());
  ini.WriteBool("ImageView.Custom", "Smooth", false);
  for (const auto& c : cases) {
    ini.WriteString("ImageView.Custom", "Background", c.stored);
    TFImageView view(nullptr, nullptr, &loader);
    EXPECT_EQ(view.ImageBox1->palette().color(QPalette::Base), c.color) << c.stored;
    EXPECT_FALSE(view.ImageBox1->Image()->Smooth());
  }
}

namespace {

// A photograph-like JPEG (noise keeps it larger than TFImageView::SyncBytes).
QString WritePhoto(const QString& path, int w, int h, int seed) {
  QImage image(w, h, QImage::Format_BGR888);
  quint32 state = 2654435761u * (seed + 1);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 3 * w; ++x) {
      state = state * 1664525u + 1013904223u;
      // A slow diagonal ramp plus 0 to 31 of noise from the top five bits. At the far corner of
      // 1600 x 1200 the ramp is 2798 / 8 = 349, and with 31 added the cast wraps 380 to 124.
      row[x] = static_cast<uchar>((x / 3 + y) / 8 + (state >> 27));
    }
  }
  EXPECT_TRUE(SaveJpeg(image, path, 90));
  EXPECT_GT(QFileInfo(path).size(), TFImageView::SyncBytes);
  return path;
}

}  // namespace

// A large picture is decoded on the worker: LoadFile answers at once, the
// fit modes show a reduced decode first and the whole picture follows (with
// the turns made meanwhile); a quick step to another file drops the first.
TEST(ImageView, LargePicturesDecodeOnAWorkerReducedFirstInTheFitModes) {
  View v;
  v.view->resize(400, 300);
  v.view->show();
  v.Click(1);  // 縦横比固定(&R)
  const QString first = WritePhoto(v.dir.filePath("first.jpg"), 1600, 1200, 1);
  const QString second = WritePhoto(v.dir.filePath("second.jpg"), 1200, 1600, 2);
  QSignalSpy shown(v.view.get(), &TFImageView::Shown);

  ASSERT_TRUE(v.view->LoadFile(first));
  EXPECT_TRUE(v.view->Loading());
  EXPECT_TRUE(v.Shown().isNull());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v.view->Loading(); }));
  // Loading() turns false as soon as the reduced picture is up. The status already gives the full
  // size, while Shown() is still smaller.
  EXPECT_EQ(v.status.text(), "X:1600 / Y:1200");
  EXPECT_LT(v.Shown().width(), 1600);  // reduced, yet covering the pane
  EXPECT_GE(v.Shown().width(), v.view->ImageBox1->viewport()->width());
  // The turn hits the reduced picture and must also be applied to the whole one, whose 1600 x 1200
  // then arrives as 1200 x 1600.
  v.Click(4);  //  90度回転(&9) on the reduced picture
  ASSERT_TRUE(QTest::qWaitFor([&] { return v.Shown().size() == QSize(1200, 1600); }));

  shown.clear();
  // The failed load of a missing path comes in between because loading the current path again is
  // answered without reading the file.
  ASSERT_TRUE(v.view->LoadFile(first + "x") == false);
  ASSERT_TRUE(v.view->LoadFile(first));
  // Follows without letting the event loop run, so the first file's result cannot have been
  // delivered. It must be dropped silently: one signal, carrying the second path.
  ASSERT_TRUE(v.view->LoadFile(second));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v.view->Loading(); }));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0][0].toString(), second);
  EXPECT_EQ(v.status.text(), "X:1200 / Y:1600");
  // Save As writes every pixel even before the whole picture arrived.
  SaveResponder responder;
  responder.name = v.dir.filePath("saved.bmp");
  responder.type = 1;
  Prompt::SetResponder(&responder);
  v.view->SaveAs();
  Prompt::SetResponder(nullptr);
  QImage saved;
  ASSERT_TRUE(v.loader.LoadFromFile(responder.name, saved));
  EXPECT_EQ(saved.size(), QSize(1200, 1600));
}
