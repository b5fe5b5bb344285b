/*
 * Exercises the contents pane, which picks a viewer for a file by its kind, merges the viewer's
 * items into the menu and toolbar, and falls back to a "No Preview" panel. Pane assembles a small
 * main window and hands its parts to TKvContents, and the tests then call ShowFile, ShowAs or
 * ShowChoice. Results are read from the widgets: item counts, enabled actions, status text and
 * which panel is visible. Small files are settled when ShowFile returns, but a large picture may
 * be accepted and still fail later, once the event loop runs.
 */
#include "contents/KvContents.h"
#include "contents/PictureOutcome.h"

#include "contents/BitmapUtils.h"
#include "contents/TSPlug.h"
#include "contents/UContentsView.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QtEndian>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// The parts of the main window the contents pane works with.
struct Pane {
  TestSupport::TempHome home;
  QWidget window;
  QWidget* pnlCont = new QWidget(&window);
  QMenu menu;
  QToolBar toolBar;
  QLabel status;
  QAction save{"上書き保存(&S)"};
  QAction saveAs{"名前をつけて保存(&A)..."};
  QAction print{"印刷(&P)..."};
  TKvExamine examine;
  // Declared last because it is given pointers to the members above, so it is destroyed before
  // them.
  TKvContents contents{&window, pnlCont};

  Pane() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pnlCont);
    window.resize(400, 300);
    // The positions are what ShowChoice takes: 0 goes by extension, 1 shows text, 2 a hex dump.
    // With the separator they make the four fixed menu actions, so a viewer's items start at index
    // 4.
    for (const char* caption : {"拡張子で判別(&C)", "テキストで表示(&T)", "16進ダンプで表示(&D)"})
      menu.addAction(QString::fromUtf8(caption));
    menu.addSeparator();
    toolBar.addAction("戻る");
    ProfileFile ini(GetIniPath());
    examine.ReadSettings(ini);
    contents.Examine = &examine;
    contents.ViewerMenu = &menu;
    contents.ToolBar = &toolBar;
    contents.StatusPanel = &status;
    contents.SetSaveItem(&save);
    contents.SetSaveAsItem(&saveAs);
    contents.SetPrintItem(&print);
    window.show();
  }

  // isVisibleTo asks whether the widget would show if window did, so the answer does not depend on
  // the window really being on screen.
  bool NoPreview() const { return contents.NoPreviewPanel()->isVisibleTo(&window); }
  bool ViewerShown() {
    TContentsView* viewer = contents.ActiveViewer();
    return viewer && viewer->isVisibleTo(&window);
  }
};

class SaveResponder : public PromptResponder {
public:
  QString name;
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

}  // namespace

TEST(KvContents, ShowsEachPictureFormat) {
  Pane pane;
  QTemporaryDir dir;
  QImage picture(48, 36, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  for (const char* format : {"tif", "webp"}) {
    QImageWriter writer(dir.filePath(QString("picture.") + format), format);
    ASSERT_TRUE(writer.write(picture)) << format;
  }
  const struct {
    QString path;
    const char* status;
  } cases[] = {
      {TestSupport::Fixture("jpeg/pil_hopper.jpg"), "X: 128 / Y: 128"},
      {TestSupport::Fixture("png/basn2c08.png"), "X:  32 / Y:  32"},
      {TestSupport::Fixture("bmp/g_rgb24.bmp"), "X: 127 / Y:  64"},
      {TestSupport::Fixture("gif/pil_hopper.gif"), "X: 128 / Y: 128"},
      {dir.filePath("picture.tif"), "X:  48 / Y:  36"},
      {dir.filePath("picture.webp"), "X:  48 / Y:  36"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pane.contents.KindOf(c.path), ckImage) << c.path.toStdString();
    EXPECT_TRUE(pane.contents.ShowFile(c.path)) << c.path.toStdString();
    EXPECT_TRUE(pane.ViewerShown());
    EXPECT_FALSE(pane.NoPreview());
    EXPECT_EQ(pane.status.text(), c.status);
  }
}

TEST(KvContents, MergesTheViewerOnceAndFallsBackToNoPreview) {
  Pane pane;
  EXPECT_TRUE(pane.NoPreview());
  EXPECT_EQ(pane.contents.NoPreviewPanel()->text(), "No Preview");

  ASSERT_TRUE(pane.contents.ShowFile(TestSupport::Fixture("jpeg/pil_hopper.jpg")));
  ASSERT_TRUE(pane.contents.ShowFile(TestSupport::Fixture("png/basn2c08.png")));
  // Shown again (a window mode change does that): the size stays in the status bar.
  ASSERT_TRUE(pane.contents.ShowFile(TestSupport::Fixture("png/basn2c08.png")));
  EXPECT_EQ(pane.status.text(), "X:  32 / Y:  32");
  // ShowFile has succeeded three times, yet the twelve picture items and five buttons are there
  // once. The separator at index 3 is visible while items follow it and hidden, but not removed,
  // when they go.
  EXPECT_EQ(pane.menu.actions().size(), 4 + 12);
  EXPECT_EQ(pane.menu.actions()[4]->text(), "通常サイズ(&N)");
  EXPECT_TRUE(pane.menu.actions()[3]->isVisible());
  EXPECT_EQ(pane.toolBar.actions().size(), 1 + 5);
  EXPECT_EQ(pane.toolBar.actions().last()->text(), "壁紙");
  EXPECT_FALSE(pane.save.isEnabled());
  EXPECT_TRUE(pane.saveAs.isEnabled());
  EXPECT_TRUE(pane.print.isEnabled());

  // What cannot be shown says why in the status panel.
  const QString broken = PictureOutcome(PictureStatus::Broken).Reason();
  const struct {
    const char* fixture;
    QString reason;
  } damaged[] = {{"jpeg/jd_missing-sos.jpg", broken},
                 {"png/xcrn0g04.png", broken},
                 {"bmp/b_shortfile.bmp", broken},
                 {"gif/pil_zero_width.gif", broken},
                 {"gif/pil_decompression_bomb.gif", broken}};
  // Each failure must undo the whole merge, though CurrentFile() still names the failed file. The
  // good picture at the end of the pass shows that the pane recovers, and gives the next failure
  // something to undo.
  for (const auto& d : damaged) {
    EXPECT_FALSE(pane.contents.ShowFile(TestSupport::Fixture(d.fixture))) << d.fixture;
    EXPECT_TRUE(pane.NoPreview());
    EXPECT_FALSE(pane.ViewerShown());
    EXPECT_EQ(pane.contents.CurrentKind(), ckNone);
    EXPECT_EQ(pane.menu.actions().size(), 4);
    EXPECT_FALSE(pane.menu.actions()[3]->isVisible());
    EXPECT_EQ(pane.toolBar.actions().size(), 1);
    EXPECT_FALSE(pane.saveAs.isEnabled());
    EXPECT_FALSE(pane.print.isEnabled());
    EXPECT_EQ(pane.status.text(), d.reason) << d.fixture;
    EXPECT_EQ(pane.contents.CurrentFile(), TestSupport::Fixture(d.fixture));
    ASSERT_TRUE(pane.contents.ShowFile(TestSupport::Fixture("jpeg/pil_hopper.jpg")));
    EXPECT_EQ(pane.menu.actions().size(), 4 + 12);
  }
}

TEST(KvContents, FilesNoViewerCanShowAndFixedDisplay) {
  Pane pane;
  QTemporaryDir dir;
  // A media file that is not there: its viewer cannot show it.
  QFile song(dir.filePath("song.mp3"));
  const QString jpeg = TestSupport::Fixture("jpeg/pil_hopper.jpg");

  EXPECT_FALSE(pane.contents.ShowFile(song.fileName()));
  EXPECT_TRUE(pane.NoPreview());
  EXPECT_TRUE(pane.contents.ShowChoice(jpeg, 0));
  EXPECT_FALSE(pane.NoPreview());

  // Fixed display: a file of no kind keeps the picture, a named kind does not.
  pane.contents.ShowFix = true;
  // Only the path moves on: CurrentFile() becomes README while the jpeg stays visible. Naming a
  // kind, as ShowAs does with ckMedia, gives up the picture even in this mode.
  EXPECT_TRUE(pane.contents.ShowFile(dir.filePath("README")));
  EXPECT_TRUE(pane.ViewerShown());
  EXPECT_EQ(pane.contents.CurrentFile(), dir.filePath("README"));
  EXPECT_FALSE(pane.contents.ShowAs(song.fileName(), ckMedia));
  EXPECT_TRUE(pane.NoPreview());
}

TEST(KvContents, TextFilesPreviewAndAnyFileShowsAsTextOrDump) {
  Pane pane;
  QTemporaryDir dir;
  const QString notes = dir.filePath("notes.txt");
  QFile file(notes);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("hello\n");
  file.close();
  const QString jpeg = TestSupport::Fixture("jpeg/pil_hopper.jpg");

  ASSERT_TRUE(pane.contents.ShowFile(notes));
  EXPECT_EQ(pane.contents.CurrentKind(), ckText);
  EXPECT_TRUE(pane.ViewerShown());
  ASSERT_TRUE(pane.contents.ShowFile(notes));  // shown again: the status stays
  EXPECT_EQ(pane.status.text(), "   1:  1  UTF-8 LF");
  // The counts tell the viewers apart: text adds 6 menu items and 4 buttons, the dump 5 and 3, a
  // picture 12 and 5. Items left over from the previous viewer would make these sums too large.
  EXPECT_EQ(pane.menu.actions().size(), 4 + 6);
  EXPECT_EQ(pane.menu.actions()[4]->text(), "検索(&F)...");
  EXPECT_EQ(pane.toolBar.actions().size(), 1 + 4);
  EXPECT_TRUE(pane.save.isEnabled());
  EXPECT_TRUE(pane.saveAs.isEnabled());
  EXPECT_TRUE(pane.print.isEnabled());

  ASSERT_TRUE(pane.contents.ShowChoice(jpeg, 2));  // as a dump
  EXPECT_EQ(pane.contents.CurrentKind(), ckDump);
  ASSERT_TRUE(pane.contents.ShowChoice(jpeg, 2));
  EXPECT_EQ(pane.status.text(), "0, 0");
  EXPECT_EQ(pane.menu.actions().size(), 4 + 5);
  EXPECT_EQ(pane.menu.actions()[6]->text(), "アドレスを検索(&A)...");
  EXPECT_EQ(pane.toolBar.actions().size(), 1 + 3);
  EXPECT_TRUE(pane.save.isEnabled());
  EXPECT_FALSE(pane.print.isEnabled());

  // A picture shown as text holds zero bytes: read-only.
  ASSERT_TRUE(pane.contents.ShowChoice(jpeg, 1));
  EXPECT_EQ(pane.contents.CurrentKind(), ckText);
  EXPECT_EQ(pane.menu.actions().size(), 4 + 6);

  // Leaving modified text for another kind asks whether to save it.
  ASSERT_TRUE(pane.contents.ShowFile(notes));
  auto* memo = pane.contents.ActiveViewer()->findChild<QPlainTextEdit*>();
  ASSERT_NE(memo, nullptr);
  memo->setFocus();
  QTest::keyClicks(memo, "Hi ");
  SaveResponder responder;
  Prompt::SetResponder(&responder);
  // The responder says yes to the question, and the save goes to notes.txt itself. It has to be
  // installed before this call, since leaving the text is what raises the question.
  EXPECT_TRUE(pane.contents.ShowFile(jpeg));
  Prompt::SetResponder(nullptr);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "Hi hello\n");
  EXPECT_EQ(pane.menu.actions().size(), 4 + 12);
}

TEST(KvContents, KindOfAnimatedGifsAndLargeArchives) {
  Pane pane;
  ProfileFile ini(GetIniPath());
  ini.WriteInteger("Custom", "ArcMaxSize", 1);
  // Pane did not read these settings into contents, so the new limit takes effect only here.
  // AnimeGif was not stored by this test and comes out true.
  pane.contents.ReadSettings(ini);
  EXPECT_TRUE(pane.contents.AnimeGif);
  EXPECT_EQ(pane.contents.ArcMaxSize, 1);

  // The kind depends on the content as well as the extension: both files are .gif, but only the
  // animated one becomes ckHtml, and only while AnimeGif is set.
  EXPECT_EQ(pane.contents.KindOf(TestSupport::Fixture("gif/pil_chi.gif")), ckHtml);
  EXPECT_EQ(pane.contents.KindOf(TestSupport::Fixture("gif/pil_hopper.gif")), ckImage);
  pane.contents.AnimeGif = false;
  EXPECT_EQ(pane.contents.KindOf(TestSupport::Fixture("gif/pil_chi.gif")), ckImage);

  QTemporaryDir dir;
  QFile archive(dir.filePath("big.zip"));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  // ArcMaxSize counts in units of 1048576 bytes. A file of exactly that size is still an archive
  // and one byte more is ckNone. A missing file has no size to exceed the limit, so it keeps the
  // kind of its name and fails only when shown.
  ASSERT_TRUE(archive.resize(1048576));
  EXPECT_EQ(pane.contents.KindOf(archive.fileName()), ckArchive);
  ASSERT_TRUE(archive.resize(1048577));
  EXPECT_EQ(pane.contents.KindOf(archive.fileName()), ckNone);
  EXPECT_EQ(pane.contents.KindOf(dir.filePath("missing.zip")), ckArchive);
  EXPECT_FALSE(pane.contents.ShowFile(dir.filePath("missing.zip")));
  EXPECT_TRUE(pane.NoPreview());
}

TEST(KvContents, WithoutExamineThePaneIsLeftAlone) {
  TestSupport::TempHome home;
  QWidget host;
  // No Examine is set, and no menu, toolbar or status label either. The kind cannot be told then,
  // and even an explicit ckImage is refused, but the path is still recorded.
  TKvContents contents(nullptr, &host);
  EXPECT_EQ(contents.KindOf(TestSupport::Fixture("jpeg/pil_hopper.jpg")), ckNone);
  EXPECT_FALSE(contents.ShowAs(TestSupport::Fixture("jpeg/pil_hopper.jpg"), ckImage));
  EXPECT_EQ(contents.ActiveViewer(), nullptr);
  EXPECT_EQ(contents.CurrentFile(), TestSupport::Fixture("jpeg/pil_hopper.jpg"));
}

TEST(KvContents, FileItemsReachTheActiveViewer) {
  Pane pane;
  QTemporaryDir dir;
  SaveResponder responder;
  responder.name = dir.filePath("copy.png");
  Prompt::SetResponder(&responder);
  pane.saveAs.trigger();  // no viewer yet: nothing happens
  EXPECT_FALSE(QFile::exists(responder.name));
  ASSERT_TRUE(pane.contents.ShowFile(TestSupport::Fixture("png/basn2c08.png")));
  pane.save.trigger();
  pane.saveAs.trigger();
  Prompt::SetResponder(nullptr);
  EXPECT_TRUE(responder.warnings.isEmpty());
  QImage copy;
  ASSERT_TRUE(pane.examine.PlugIn()->LoadFromFile(responder.name, copy));
  EXPECT_EQ(copy.size(), QSize(32, 32));
}

TEST(KvContents, EveryFixturePictureIsShownOrGetsNoPreview) {
  Pane pane;
  int shown = 0, refused = 0;
  for (const char* kind : {"jpeg", "png", "bmp", "gif", "ico"}) {
    const QDir folder(TestSupport::Fixture(kind));
    for (const QString& name : folder.entryList(QDir::Files)) {
      // Asking for ckImage bypasses the choice by extension. Whatever the file holds, the return
      // value, the viewer and the panel must agree: either the picture or "No Preview", never both
      // or neither.
      const bool ok = pane.contents.ShowAs(folder.filePath(name), ckImage);
      EXPECT_EQ(pane.NoPreview(), !ok) << name.toStdString();
      EXPECT_EQ(pane.ViewerShown(), ok) << name.toStdString();
      ++(ok ? shown : refused);
    }
  }
  // Lower bounds, because a missing or empty fixture folder would otherwise let the loop pass
  // without testing anything.
  EXPECT_GT(shown, 100);
  EXPECT_GT(refused, 20);
}

// A large picture answers at once and is decoded on the worker; one that
// then turns out unreadable falls back to "No Preview" with its reason, and
// one too large for the memory limit says so.
TEST(KvContents, ALargePictureThatCannotBeShownFallsBackLater) {
  Pane pane;
  QTemporaryDir dir;
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The eight-byte PNG signature is real and 400 KiB of filler follow, so the file is large enough
  // for the worker and breaks only when it is decoded.
  junk.write("\x89PNG\r\n\x1a\n");
  junk.write(QByteArray(400 * 1024, '\x55'));
  junk.close();
  ASSERT_TRUE(pane.contents.ShowFile(junk.fileName()));
  EXPECT_TRUE(pane.ViewerShown());
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.NoPreview(); }));
  EXPECT_EQ(pane.contents.CurrentKind(), ckNone);
  EXPECT_FALSE(pane.saveAs.isEnabled());
  EXPECT_EQ(pane.menu.actions().size(), 4);
  EXPECT_EQ(pane.status.text(), PictureOutcome(PictureStatus::Broken).Reason());

  // 20000 x 20000 pixels: over the limit before anything is allocated.
  QByteArray huge(14 + 40, '\0');
  auto* p = reinterpret_cast<uchar*>(huge.data());
  p[0] = 'B', p[1] = 'M';
  // The fields are little-endian: header size at 14, width at 18, height at 22, planes at 26 and
  // bits per pixel at 28. At 24 bits the pixels would take 20000 * 20000 * 3 = 1.2 billion bytes,
  // yet the file ends after its 54 header bytes. Getting TooLarge and not Broken shows that the
  // size is judged before the absent pixels matter.
  qToLittleEndian<quint32>(40, p + 14);
  qToLittleEndian<qint32>(20000, p + 18);
  qToLittleEndian<qint32>(20000, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(24, p + 28);
  QFile big(dir.filePath("huge.bmp"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(huge);
  big.close();
  EXPECT_FALSE(pane.contents.ShowFile(big.fileName()));
  EXPECT_TRUE(pane.NoPreview());
  EXPECT_EQ(pane.status.text(), PictureOutcome(PictureStatus::TooLarge).Reason());
}
