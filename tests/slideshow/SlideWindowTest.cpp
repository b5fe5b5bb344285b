// The slide show window driven as a user drives it: files handed over the
// instance bus, keys, tool buttons and menu commands.

#include "slideshow/USlideWindow.h"

#include "contents/BitmapOutput.h"
#include "contents/ImageR.h"
#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"
#include "slideshow/SlideSetupDialog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Says yes to questions, cancels text input and fills each file dialog from name and type. It does
// not install itself: a test passes it to Prompt::SetResponder and must set nullptr again before
// the object goes out of scope.
class Responder : public PromptResponder {
public:
  QString name;
  // Handed back as the dialog's filterIndex; the save test pairs 1 with a .bmp name and 5 with a
  // .png name.
  int type = 5;
  QStringList warnings;
  void ShowWarning(const QString& text) override { warnings << text; }
  bool AskYesNo(const QString&) override { return true; }
  bool InputBox(const QString&, const QString&, QString&) override { return false; }
  bool FileDialog(FileDialogRequest& request) override {
    request.fileName = name;
    request.filterIndex = type;
    return true;
  }
};

QImage Picture(int w, int h, QColor color = Qt::red) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Each test gets a fresh window, bus folder and picture folder. Tests write pictures into dir_,
// hand one over with Open, then act with Press or a menu action and compare Caption, Shown or
// BaseImage.
class SlideWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // A bus of our own: windows of other test processes stay out of it.
    previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    // Must come before the window is made, so that the window and the test's own InstanceBus calls
    // look in the same folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    window_ = std::make_unique<TFSlideWindowEx>();
    window_->AutoPlay = false;
    window_->show();
    // A fatal failure here makes gtest skip the test body but still run TearDown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    // The window goes while the variable still names the test's folder; only then is the old value
    // put back.
    window_.reset();
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
  }

  // The suffix picks the image format, and the name may hold subfolders such as "2002/trip/y.png",
  // which are made first. The returned path is what Open takes.
  QString Write(const QString& name, const QImage& image) {
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // For files that are not pictures, whatever their suffix says. No folder is made, so the name
  // must lie directly in dir_.
  QString WriteBytes(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Hands the file over as another process does, and waits until it shows.
  void Open(const QString& path) {
    // The spy has to exist before the message is sent. wait() sees only signals that come after it
    // starts, so a step finished earlier is caught by the isEmpty() check below.
    QSignalSpy done(window_.get(), &TFSlideWindow::StepDone);
    BusWindow own;
    for (const BusWindow& w : InstanceBus::Windows()) {
      if (w.id == window_->Endpoint()->id())
        own = w;
    }
    // Fatal assertions leave only Open, not the calling test, which goes on with its own checks.
    ASSERT_FALSE(own.isNull());
    ASSERT_TRUE(InstanceBus::Send(own, BusMessage::CopyData(KVCD_OPEN_DEFERRED, path)));
    if (done.isEmpty()) {
      ASSERT_TRUE(done.wait(5000));
    }
  }
  // Presses a key and waits for the step it starts.
  bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The spy is set up before the key, as in Open, because the step may end inside keyClick.
    // False means that no step ended within 5 seconds, so keys that start none are sent with
    // keyClick directly.
    QSignalSpy done(window_.get(), &TFSlideWindow::StepDone);
    QTest::keyClick(window_.get(), Qt::Key(key), modifiers);
    return !done.isEmpty() || done.wait(5000);
  }
  QString Caption() const { return window_->windowTitle(); }
  QString Shown() const {
    // A negative Current() means that nothing is shown and gives an empty name, so the list is not
    // indexed out of range.
    return window_->Current() < 0 ? QString() : QFileInfo(window_->Files().at(window_->Current())).fileName();
  }

  QTemporaryDir runtime_;
  QByteArray previousRuntime_;
  QTemporaryDir dir_;
  std::unique_ptr<TFSlideWindowEx> window_;
};

TEST_F(SlideWindow, AFileShowsTheFirstOfTheFolderPicturesWithItsCaption) {
  EXPECT_EQ(Caption(), "表示出来るファイルがありません。");
  EXPECT_FALSE(window_->mnEdit->menuAction()->isEnabled());
  const QString a = Write("a.jpg", Picture(64, 48));
  Write("b.png", Picture(30, 20));
  WriteBytes("notes.txt", "text");
  Open(a);
  // Two of the three files count: notes.txt is left out, which makes a.jpg the first of two. The
  // size is that of the picture, 64 x 48.
  EXPECT_EQ(Caption(), "[1/2] - a.jpg (64x48) @ 100%");
  EXPECT_EQ(window_->Files().size(), 2);
  EXPECT_TRUE(window_->mnEdit->menuAction()->isEnabled());
  EXPECT_FALSE(window_->btnFirst->isEnabled());
  EXPECT_TRUE(window_->btnNext->isEnabled());
  // The file-list menu names both, the shown one ticked when the menu opens.
  QStringList items;
  for (QAction* item : window_->mnFileList->actions())
    items << item->text();
  EXPECT_EQ(items, (QStringList{"a.jpg", "b.png"}));
}

TEST_F(SlideWindow, AFolderWithoutPicturesKeepsTheInitialCaption) {
  const QString notes = WriteBytes("notes.txt", "text");
  WriteBytes("broken.png", "not a picture at all");
  // Open waits for StepDone here too, so the step must report its end even when nothing in the
  // folder can be shown. broken.png has a picture's suffix but unreadable content and must not
  // stay in the list.
  Open(notes);
  EXPECT_EQ(Caption(), "表示出来るファイルがありません。");
  EXPECT_TRUE(window_->Files().isEmpty());
  EXPECT_FALSE(window_->mnEdit->menuAction()->isEnabled());
}

TEST_F(SlideWindow, KeysStepThroughTheListAndUnreadableFilesDropOut) {
  const QString a = Write("a.png", Picture(10, 10));
  WriteBytes("b.png", "broken");
  Write("c.png", Picture(12, 10));
  const QString d = Write("d.png", Picture(14, 10));
  Open(a);
  // From a.png the next file is b.png, which cannot be read and drops out. The step goes on to
  // c.png, now second of three.
  ASSERT_TRUE(Press(Qt::Key_N));
  EXPECT_EQ(Shown(), "c.png");
  EXPECT_EQ(Caption(), "[2/3] - c.png (12x10) @ 100%");
  EXPECT_EQ(window_->mnFileList->actions().size(), 3);
  // Deleted while the show runs: dropped when met.
  QFile::remove(d);
  // The last file is the deleted d.png. It drops out as well and c.png becomes the last of two,
  // which is why btnNext is off.
  ASSERT_TRUE(Press(Qt::Key_L));
  EXPECT_EQ(Shown(), "c.png");
  EXPECT_EQ(window_->Files().size(), 2);
  EXPECT_FALSE(window_->btnNext->isEnabled());
  ASSERT_TRUE(Press(Qt::Key_F));
  EXPECT_EQ(Shown(), "a.png");
  ASSERT_TRUE(Press(Qt::Key_Space));
  EXPECT_EQ(Shown(), "c.png");
  ASSERT_TRUE(Press(Qt::Key_B));
  EXPECT_EQ(Shown(), "a.png");
  // Other modifiers do nothing.
  QTest::keyClick(window_.get(), Qt::Key_N, Qt::ShiftModifier);
  // There is no signal to wait for when nothing should happen, so events run for 50 ms before the
  // picture is checked.
  QTest::qWait(50);
  EXPECT_EQ(Shown(), "a.png");
}

TEST_F(SlideWindow, ASecondFileOfTheSameFolderKeepsTheListAndJumps) {
  const QString a = Write("a.png", Picture(10, 10));
  const QString b = Write("b.png", Picture(11, 10));
  Open(a);
  // Added after the list was built. Reading the folder again would give three files, so a size of
  // 2 shows that the second Open reused the list.
  Write("0-new.png", Picture(9, 9));
  Open(b);
  EXPECT_EQ(window_->Files().size(), 2);
  EXPECT_EQ(Caption(), "[2/2] - b.png (11x10) @ 100%");
}

TEST_F(SlideWindow, WithoutRepeatPlayingStopsAtTheLastAndWithRepeatGoesOnToTheFirst) {
  const QString a = Write("a.png", Picture(10, 10));
  Write("b.png", Picture(11, 10));
  Write("c.png", Picture(12, 10));
  window_->Interval = 1;
  for (bool repeat : {false, true}) {
    SCOPED_TRACE(repeat);
    window_->RepeatPlay = repeat;
    Open(a);
    ASSERT_TRUE(Press(Qt::Key_N));
    ASSERT_EQ(Shown(), "b.png");
    // Playing from b.png steps to c.png, the last. Without repeat the show ends there and btnPlay
    // pops out; with repeat both stay on.
    ASSERT_TRUE(Press(Qt::Key_P));
    EXPECT_EQ(Shown(), "c.png");
    EXPECT_TRUE(window_->btnPlay->isChecked() == repeat);
    EXPECT_EQ(window_->Playing(), repeat);
    if (repeat) {
      // Created after the step to c.png has ended, so it catches only the step that the running
      // show makes by itself, from the last file round to the first.
      QSignalSpy done(window_.get(), &TFSlideWindow::StepDone);
      ASSERT_TRUE(done.wait(3000));
      EXPECT_EQ(Shown(), "a.png");
      QTest::keyClick(window_.get(), Qt::Key_S);
      EXPECT_FALSE(window_->Playing());
      EXPECT_TRUE(window_->btnStop->isChecked());
    }
    // Goes back to a.png before the next round.
    Press(Qt::Key_F);
  }
}

TEST_F(SlideWindow, ZoomStopsAt1000And10PercentAndUndoReturnsThePicture) {
  Open(Write("a.png", Picture(20, 10)));
  // Zooming happens within the key press, so no step is awaited. Seven presses reach the upper
  // limit, where 20 x 10 is displayed as 200 x 100, and thirteen the other way reach 10%.
  for (int i = 0; i < 7; ++i)
    QTest::keyClick(window_.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(Caption(), "[1/1] - a.png (20x10) @ 1000%");
  EXPECT_EQ(window_->Displayed().size(), QSize(200, 100));
  for (int i = 0; i < 13; ++i)
    QTest::keyClick(window_.get(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(Caption(), "[1/1] - a.png (20x10) @ 10%");
  // The turn swaps width and height in the caption and leaves the zoom at 10%.
  window_->mn90turn->trigger();
  EXPECT_EQ(Caption(), "[1/1] - a.png (10x20) @ 10%");
  window_->mnNega->trigger();
  // The negative of red (255, 0, 0) is (0, 255, 255).
  EXPECT_EQ(window_->BaseImage.pixelColor(0, 0), QColor(0, 255, 255));
  // One undo takes back the turn and the negative together, and the zoom returns to 100%.
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Caption(), "[1/1] - a.png (20x10) @ 100%");
  EXPECT_EQ(window_->BaseImage.pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(SlideWindow, TrimmingCropsTheSelectionAndAnEmptyOneLeavesThePicture) {
  // The green block covers x 30 to 59 and y 20 to 39, so it is 30 x 20. Selecting exactly this
  // block makes a crop that is off by one pixel show blue at a corner.
  QImage picture = Picture(100, 80, Qt::blue);
  for (int y = 20; y < 40; ++y)
    for (int x = 30; x < 60; ++x)
      picture.setPixelColor(x, y, Qt::green);
  Open(Write("a.png", picture));
  window_->resize(400, 300);
  // Lets the resize take effect before DestRect is read; the mouse positions below depend on it.
  QApplication::processEvents();
  window_->mnTliming->trigger();
  ASSERT_TRUE(window_->Trimming());
  TImageR* image = window_->ImageBox1->Image();
  // Where the picture's top left corner lies in the widget. At 100%, adding a picture coordinate
  // to it gives the widget position to click.
  const QPoint origin = image->DestRect().topLeft();
  // Double-click without a selection would close; with a selection outside the point nothing happens.
  QTest::mousePress(image, Qt::LeftButton, {}, origin + QPoint(30, 20));
  QTest::mouseMove(image, origin + QPoint(45, 30));
  QTest::mouseMove(image, origin + QPoint(59, 39));
  QTest::mouseRelease(image, Qt::LeftButton, {}, origin + QPoint(59, 39));
  // A QRect made from two points includes both corners: 30 to 59 is 30 wide and 20 to 39 is 20
  // high.
  ASSERT_EQ(window_->Selection(), QRect(origin + QPoint(30, 20), origin + QPoint(59, 39)));
  QTest::mouseDClick(image, Qt::LeftButton, {}, origin + QPoint(90, 70));
  EXPECT_EQ(window_->BaseImage.size(), QSize(100, 80));
  EXPECT_TRUE(window_->isVisible());
  // A double-click inside the selection crops to it. The two pixel checks look at opposite
  // corners, (0, 0) and (29, 19), and the caption takes over the new size.
  QTest::mouseDClick(image, Qt::LeftButton, {}, origin + QPoint(40, 30));
  EXPECT_EQ(window_->BaseImage.size(), QSize(30, 20));
  EXPECT_EQ(window_->BaseImage.pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(window_->BaseImage.pixelColor(29, 19), QColor(Qt::green));
  EXPECT_EQ(Caption(), "[1/1] - a.png (30x20) @ 100%");
}

TEST_F(SlideWindow, SaveAsWritesTheChosenTypeAndAFailedSaveKeepsTheFile) {
  Open(Write("a.png", Picture(20, 10)));
  Responder responder;
  // The responder is a local object, so it is taken out again below once both saves are through.
  Prompt::SetResponder(&responder);
  responder.name = dir_.filePath("out.bmp");
  responder.type = 1;
  QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(QImage(responder.name).size(), QSize(20, 10));
  EXPECT_TRUE(responder.warnings.isEmpty());
  // A folder in the way of the name: the save fails and says so.
  QDir().mkpath(dir_.filePath("taken.png"));
  responder.name = dir_.filePath("taken.png");
  responder.type = 5;
  window_->mnSaveAs->trigger();
  Prompt::SetResponder(nullptr);
  // The list has exactly one entry: the first save added no warning, and the failed one warns
  // once.
  EXPECT_EQ(responder.warnings, QStringList{"保存に失敗しました。"});
  EXPECT_TRUE(QFileInfo(dir_.filePath("taken.png")).isDir());
}

TEST_F(SlideWindow, PrintsIntoThePdfTarget) {
  Open(Write("a.png", Picture(20, 10)));
  const QString pdf = dir_.filePath("print.pdf");
  qputenv("KIVO_PRINT_TO", QFile::encodeName(pdf));
  Printer().setOutputFormat(QPrinter::PdfFormat);
  Printer().setOutputFileName(pdf);
  // Queued before the key press because the print dialog runs its own event loop inside keyClick.
  // The timer fires in that loop and presses OK; without it the call would not return.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("btnOK")->click();
  });
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  qunsetenv("KIVO_PRINT_TO");
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // PDF files start with this signature, which tells a real document from an empty or foreign
  // file.
  EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

TEST_F(SlideWindow, TheOptionsDialogKeepsAnInvalidInterval) {
  const struct {
    const char* typed;
    // "0" and "a" are refused and leave the interval of 2 set before each round; "5" is taken
    // over.
    int interval;
  } cases[] = {{"0", 2}, {"a", 2}, {"5", 5}};
  for (const auto& c : cases) {
    window_->Interval = 2;
    // The dialog is modal, so the callback runs while trigger() below is still on the stack. That
    // keeps c, captured by reference, alive.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TSlideSetupDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->edtInterval->setText(c.typed);
      dialog->chkRepeat->setChecked(false);
      dialog->btnOK->click();
    });
    window_->mnSetup->trigger();
    EXPECT_EQ(window_->Interval, c.interval) << c.typed;
    EXPECT_FALSE(window_->RepeatPlay);
    // Set back to true so that the next round again proves that the dialog's unticked box arrives,
    // even alongside a refused interval.
    window_->RepeatPlay = true;
  }
}

TEST_F(SlideWindow, SettingsAreReadAtOnceAndWrittenWhenTheWindowGoes) {
  const QString ini = dir_.filePath("kivo.ini");
  {
    // The block ends this object before the window opens the same file.
    ProfileFile file(ini);
    file.WriteInteger("SlideShow.Custom", "Time", 7);
    file.WriteBool("SlideShow.Custom", "Repeat", false);
    file.WriteBool("SlideShow.Custom", "Stretch", true);
    file.WriteBool("SlideShow.Custom", "SubDir", true);
  }
  // A second window beside the fixture's, so the test can end it and look at what it wrote.
  auto window = std::make_unique<TFSlideWindow>();
  window->SetSettingsFile(ini);
  EXPECT_EQ(window->Interval, 7);
  EXPECT_FALSE(window->RepeatPlay);
  EXPECT_TRUE(window->SubDir);
  EXPECT_TRUE(window->mnStretch->isChecked());
  EXPECT_EQ(window->ImageBox1->Stretch(), soReduceFix);
  window->mnFit->trigger();
  EXPECT_FALSE(window->mnSize->menuAction()->isEnabled());
  window->Interval = 4;
  // Destroying the window writes the settings. Time must then be the changed 4, not the 7 read at
  // the start.
  window.reset();
  ProfileFile file(ini);
  EXPECT_EQ(file.ReadInteger("SlideShow.Custom", "Time", 0), 4);
  // Read as text with an empty default, so a missing key fails the check. Switches are stored as
  // "1" and "0".
  EXPECT_EQ(file.ReadString("SlideShow.Custom", "Fit", ""), "1");
  EXPECT_EQ(file.ReadString("SlideShow.Custom", "Repeat", ""), "0");
  EXPECT_EQ(file.ReadString("SlideShow.Custom", "FullScreen", ""), "0");
  EXPECT_TRUE(file.ValueExists("SlideShow.Window", "Width"));
}

TEST_F(SlideWindow, SubFoldersGetSubMenusAndAFileItemShowsItsFile) {
  window_->SubDir = true;
  const QString top = Write("top.png", Picture(10, 10));
  Write("2002/x.png", Picture(11, 10));
  Write("2002/trip/y.png", Picture(12, 10));
  Open(top);
  // Files in subfolders come before those of the folder itself, deepest first: y.png, x.png,
  // top.png. The opened file is therefore third of three.
  EXPECT_EQ(Caption(), "[3/3] - top.png (10x10) @ 100%");
  QStringList items;
  for (QAction* item : window_->mnFileList->actions())
    items << item->text();
  EXPECT_EQ(items, (QStringList{"2002/trip", "2002", "top.png"}));
  // Folder entries carry a submenu, while menu() is null for a plain file entry. The first entry
  // is "2002/trip", whose only file, y.png, is first in the list.
  QMenu* trip = window_->mnFileList->actions().first()->menu();
  ASSERT_NE(trip, nullptr);
  QSignalSpy done(window_.get(), &TFSlideWindow::StepDone);
  trip->actions().first()->trigger();
  ASSERT_TRUE(done.wait(5000));
  EXPECT_EQ(Caption(), "[1/3] - y.png (12x10) @ 100%");
}

TEST_F(SlideWindow, PlayingBackwardsWrapsAndFullScreenShowsTheToolBarAtTheTopEdge) {
  const QString a = Write("a.png", Picture(10, 10));
  Write("b.png", Picture(11, 10));
  Open(a);
  // One step back from the first of two files wraps round to the last, and the show keeps playing
  // in reverse.
  ASSERT_TRUE(Press(Qt::Key_R));
  EXPECT_EQ(Shown(), "b.png");
  EXPECT_TRUE(window_->Reverse);
  EXPECT_TRUE(window_->btnRevers->isChecked());
  EXPECT_TRUE(window_->Playing());
  QTest::keyClick(window_.get(), Qt::Key_S);
  EXPECT_FALSE(window_->Playing());

  window_->mnFullScreen->trigger();
  ASSERT_TRUE(window_->FullScreen());
  EXPECT_FALSE(window_->Panel1->isVisible());
  EXPECT_FALSE(window_->mnFit->isEnabled());
  EXPECT_FALSE(window_->mnSize->menuAction()->isEnabled());
  // The pointer moving over the box (events as the window system delivers them).
  const auto moveTo = [this](QPoint at) {
    QWidget* viewport = window_->ImageBox1->viewport();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the tool bar's visibility can be checked right after each
    // move: at y = 5 it is shown, at y = 60 hidden again.
    QApplication::sendEvent(viewport, &move);
  };
  moveTo({50, 5});
  EXPECT_TRUE(window_->Panel1->isVisible());
  moveTo({50, 60});
  EXPECT_FALSE(window_->Panel1->isVisible());
  // The same command leaves full screen and brings back the tool bar and the Fit command.
  window_->mnFullScreen->trigger();
  EXPECT_FALSE(window_->FullScreen());
  EXPECT_TRUE(window_->Panel1->isVisible());
  EXPECT_TRUE(window_->mnFit->isEnabled());
}

TEST_F(SlideWindow, APhotographTurnedByItsExifOrientationIsShownUpright) {
  const QString fixture = TestSupport::Fixture("jpeg/pil_hopper_orientation_6.jpg");
  // Reads the fixture once as stored and once with its orientation applied, giving the two
  // pictures to compare with. RGB32 puts all of them in the same pixel format.
  const auto read = [&](bool upright) {
    QImageReader reader(fixture);
    reader.setAutoTransform(upright);
    return reader.read().convertToFormat(QImage::Format_RGB32);
  };
  const QImage stored = read(false), upright = read(true);
  ASSERT_FALSE(stored.isNull());
  const QString copy = dir_.filePath("hopper.jpg");
  // The copy is the only file in dir_, so the folder's list holds nothing else.
  ASSERT_TRUE(QFile::copy(fixture, copy));
  Open(copy);
  const QImage shown = window_->BaseImage.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), upright.size());
  // Mean difference per channel: small against the upright picture, large against it as stored.
  const auto difference = [&](const QImage& other) {
    qint64 sum = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = other.pixel(x, y);
        sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      }
    // The mean runs from 0 to 255. If every channel of every pixel is off by 2, the result is 2.0.
    return double(sum) / (3.0 * shown.width() * shown.height());
  };
  EXPECT_LT(difference(upright), 4.0);
  // The limit grows with the upright difference: at 1.0 the stored picture must differ by more
  // than 14.
  EXPECT_GT(difference(stored), 4 * difference(upright) + 10);
}

TEST_F(SlideWindow, TheMenuKeysOpenTheMenuWithTheShownFileTicked) {
  const QString a = Write("a.png", Picture(10, 10));
  Write("b.png", Picture(11, 10));
  Open(a);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_F, Qt::AltModifier}, {Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}};
  for (const auto& k : keys) {
    QTest::keyClick(window_.get(), k.key, k.modifiers);
    // Waits up to 2 seconds, since the menu need not be visible yet when keyClick returns. a.png
    // is shown, so only the first entry may be ticked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->PopupMenu1->isVisible(); }, 2000)) << k.key;
    EXPECT_TRUE(window_->mnFileList->menuAction()->isEnabled());
    EXPECT_TRUE(window_->mnFileList->actions().at(0)->isChecked());
    EXPECT_FALSE(window_->mnFileList->actions().at(1)->isChecked());
    // Closed again so that the next key has to open it anew.
    window_->PopupMenu1->hide();
  }
}

TEST_F(SlideWindow, FitAndTheSizeMenuSizeTheWindowToThePicture) {
  Open(Write("a.png", Picture(300, 200)));
  window_->mnFit->trigger();
  // The window is 4 wider and 26 higher than the 300 x 200 picture.
  EXPECT_EQ(window_->size(), QSize(304, 226));
  EXPECT_FALSE(window_->mnSize->menuAction()->isEnabled());
  // Switches Fit off again, because the size menu is disabled while it is on.
  window_->mnFit->trigger();
  ASSERT_TRUE(window_->mnSize->menuAction()->isEnabled());
  window_->mnSize->actions().at(2)->trigger();  // 640x480
  // The same margins as with Fit: 640 + 4 and 480 + 26.
  EXPECT_EQ(window_->size(), QSize(644, 506));
}

TEST_F(SlideWindow, EscapeAndADoubleClickOnThePictureClose) {
  Open(Write("a.png", Picture(20, 10)));
  QTest::mouseDClick(window_->ImageBox1->Image(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(window_->isVisible());
  // Closing only hides the window, which window_ still owns, so it can be shown again for the
  // second way to close it.
  window_->show();
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

}  // namespace
