/*
 * Drives the contents pane with real archives and key presses and checks the entry list, the
 * preview below it and the status text. The shared fixture builds the pane in a temporary home; a
 * test writes or damages an archive, shows it and waits for the listing. Listing and previewing
 * finish later through the event loop, so results are awaited with a time limit before they are
 * checked.
 */
#include "archivedriver/ArcListView.h"
#include "archivedriver/ArchiveCtrls.h"
#include "archivedriver/TArchiveView.h"
#include "contents/KvContents.h"
#include "contents/UContentsView.h"
#include "contents/UTextEditor.h"
#include "core/Useful_R.h"
#include "mainwindow/ArchivePanelFactory.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellClipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/RecordingResponder.h"
#include "support/TestSupport.h"

namespace {

// ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on after
// a failure. The file is closed when it goes out of scope.
void WriteText(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// A contents pane in a shown window, wired up for archives. The member order matters: the home
// comes first so that the settings path is asked for after it is set up, and contents comes last
// so that it is destroyed before the window, label and examine object it points to.
struct ArchivePane {
  TestSupport::TempHome home;
  QWidget window;
  QWidget* pnlCont = new QWidget(&window);
  QLabel status;
  TKvExamine examine;
  TKvContents contents{&window, pnlCont};

  ArchivePane() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(pnlCont);
    window.resize(600, 500);
    ProfileFile ini(GetIniPath());
    examine.ReadSettings(ini);
    contents.Examine = &examine;
    contents.StatusPanel = &status;
    // Without this factory the pane has no archive panel to show, as the test with the bare pane
    // demonstrates.
    contents.ArchivePanelFactory = MakeArchivePanel;
    window.show();
  }
  // The cast is unchecked and relies on MakeArchivePanel being the factory in use. A missing panel
  // stays nullptr.
  TArchiveView* Panel() const { return static_cast<TArchiveView*>(contents.ArchivePanel()); }
  // Visibility is asked relative to the window, so the answer does not depend on the window itself
  // being on screen.
  bool PanelShown() const { return Panel() && Panel()->isVisibleTo(&window); }
  // Shows the file and waits for its listing to end; nullptr when no panel shows.
  TArcListView* ShowAndList(const QString& path) {
    contents.ShowFile(path);
    if (!PanelShown())
      return nullptr;
    TArcListView* list = Panel()->ArcList();
    // The wait runs the event loop so that the listing can proceed. A listing still busy after 5
    // seconds also gives nullptr, so callers must check the result before using it.
    return QTest::qWaitFor([&] { return !list->IsListing(); }, 5000) ? list : nullptr;
  }
  bool ViewerShown() {
    TContentsView* viewer = contents.ActiveViewer();
    return viewer && viewer->isVisibleTo(&window);
  }
  // The text the pane previews, empty when no text is shown.
  QString PreviewedText() {
    // The cast gives nullptr both for no viewer and for a viewer of another type, such as one for
    // pictures. An empty result therefore does not prove that the pane is blank.
    auto* editor = dynamic_cast<TFTextEditor*>(contents.ActiveViewer());
    return editor && ViewerShown() ? editor->Text() : QString();
  }
};

}  // namespace

// Follows one pane through a picture entry, a nested archive, and a file without a viewer with the
// panel pinned and unpinned. The steps build on each other, so their order matters.
TEST(ArchivePanel, ListsAnArchiveAndPreviewsTheSelectedEntryBelow) {
  ArchivePane pane;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("src")));
  QFile::copy(TestSupport::Fixture(QStringLiteral("png/basn2c08.png")), dir.filePath(QStringLiteral("src/pic.png")));
  QFile::copy(TestSupport::Fixture(QStringLiteral("archives/zip_la_unzip_test_basic.zip")),
              dir.filePath(QStringLiteral("src/nested.zip")));
  const QString zip = dir.filePath(QStringLiteral("album.zip"));
  {
    // The scope ends the control's life before the pane opens the same archive.
    TArchiveControl control;
    control.SetFileName(zip);
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")),
                               {QStringLiteral("pic.png"), QStringLiteral("nested.zip")}),
              0);
  }

  EXPECT_EQ(pane.contents.KindOf(zip), ckArchive);
  EXPECT_TRUE(pane.contents.ShowFile(zip));
  ASSERT_TRUE(pane.PanelShown());
  EXPECT_EQ(pane.Panel()->Header()->text(), QLatin1Char(' ') + zip);
  EXPECT_EQ(pane.Panel()->height(), 200);
  TArcListView* list = pane.Panel()->ArcList();
  // Both rows must be there before End is pressed, or the key could land on another entry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->ListModel()->rowCount() == 2; }, 5000));

  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);  // pic.png
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.ViewerShown(); }, 3000));
  EXPECT_TRUE(pane.PanelShown());
  // The size shown is that of the 32 by 32 picture, which proves that the entry was really
  // decoded.
  EXPECT_EQ(pane.status.text(), QStringLiteral("X:  32 / Y:  32"));
  EXPECT_FALSE(pane.Panel()->Pinned());

  QTest::keyClick(list, Qt::Key_Home);  // nested.zip: the listing stays, the viewer goes
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.ViewerShown(); }, 3000));
  // Selecting an archive inside the archive must not replace the outer listing, which keeps its
  // two rows.
  EXPECT_TRUE(pane.PanelShown());
  EXPECT_EQ(list->ListModel()->rowCount(), 2);

  // Another file of no kind takes the panel away unless it is pinned.
  const QString other = dir.filePath(QStringLiteral("plain.xyz"));
  QFile(other).open(QIODevice::WriteOnly);
  // While pinned, ShowFile reports success for a file it cannot show, because the panel stays up.
  // The second click releases the pin, and the same call then returns false and hides the panel.
  QTest::mouseClick(pane.Panel()->PinButton(), Qt::LeftButton);
  EXPECT_TRUE(pane.Panel()->Pinned());
  EXPECT_TRUE(pane.contents.ShowFile(other));
  EXPECT_TRUE(pane.PanelShown());
  QTest::mouseClick(pane.Panel()->PinButton(), Qt::LeftButton);
  EXPECT_FALSE(pane.contents.ShowFile(other));
  EXPECT_FALSE(pane.PanelShown());
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));

  // The height can be set and read back even while the panel is hidden.
  pane.contents.SetArchiveHeight(150);
  EXPECT_EQ(pane.contents.ArchiveHeight(), 150);
}

// Covers two ways to end up without a panel: a file with an archive's name but no archive inside,
// and a pane that was given no factory.
TEST(ArchivePanel, WithoutAFactoryOrForAnUnreadableArchiveTheresNoPreview) {
  ArchivePane pane;
  QTemporaryDir dir;
  const QString fake = dir.filePath(QStringLiteral("fake.zip"));
  QFile file(fake);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a zip at all");
  file.close();
  pane.contents.ShowFile(fake);
  // The result of ShowFile is not checked; what counts is that the panel is gone within 5 seconds
  // and that the status text says the archive is damaged and cannot be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.PanelShown(); }, 5000));
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));
  EXPECT_EQ(pane.status.text(), QStringLiteral("書庫が壊れていて読めません"));

  pane.contents.ArchivePanelFactory = nullptr;
  // This pane gets an examine object but no factory, so even a readable archive yields false and
  // no panel. Its inner widget belongs to the window, which outlives it.
  TKvContents bare(&pane.window, new QWidget(&pane.window));
  bare.Examine = &pane.examine;
  EXPECT_FALSE(bare.ShowFile(TestSupport::Fixture(QStringLiteral("archives/zip_la_unzip_test_basic.zip"))));
  EXPECT_EQ(bare.ArchivePanel(), nullptr);
}

TEST(ArchivePanel, ADamagedArchiveListsWhatCanBeReadAndSaysSoInTheStatusBar) {
  ArchivePane pane;
  QTemporaryDir dir;
  QStringList names;
  QRandomGenerator random(3);
  for (int i = 1; i <= 3; ++i) {
    // Noise does not compress, so the three entries take about equal space and the cut below lands
    // at a predictable place. The 30000 bytes are filled as 7500 whole 32-bit numbers.
    QByteArray noise(30000, '\0');
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QString name = QStringLiteral("part%1.bin").arg(i);
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noise);
    names << name;
  }
  const QString lzh = dir.filePath(QStringLiteral("cut.lzh"));
  {
    TArchiveControl control;
    control.SetFileName(lzh);
    ASSERT_EQ(control.AddFiles(dir.path(), names), 0);
  }
  // The last entry is cut off.
  QFile file(lzh);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The archive holds a little over 90000 bytes, so five sixths leave about 75000. The third entry
  // starts near 60000 and loses its end, while the first two stay whole.
  ASSERT_TRUE(file.resize(file.size() * 5 / 6));
  file.close();

  TArcListView* list = pane.ShowAndList(lzh);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ListModel()->rowCount(), 2);
  EXPECT_TRUE(pane.PanelShown());
  // The text says that the archive is damaged and that the 2 readable entries are shown; its count
  // must match the rows.
  EXPECT_EQ(pane.status.text(), QStringLiteral("書庫が壊れています（読めた 2 個を表示）"));
}

// A tar.gz cut in half shows the entries inflated before the cut, and says
// that the archive is damaged rather than passing it as whole.
TEST(ArchivePanel, ATarGzCutInHalfSaysItIsDamaged) {
  ArchivePane pane;
  QTemporaryDir dir;
  QFile sound(TestSupport::Fixture(QStringLiteral("archives/tar_la_compat_gzip_1.tgz")));
  ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
  const QByteArray bytes = sound.readAll();
  const QString cut = dir.filePath(QStringLiteral("cut.tgz"));
  QFile file(cut);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.left(bytes.size() / 2));
  file.close();

  TArcListView* list = pane.ShowAndList(cut);
  ASSERT_TRUE(list);
  // The count belongs to this fixture cut at exactly half; another fixture or cut needs another
  // number here and in the status text.
  EXPECT_EQ(list->ListModel()->rowCount(), 3);
  EXPECT_EQ(pane.status.text(), QStringLiteral("書庫が壊れています（読めた 3 個を表示）"));
}

// Changes the archive through the list's own paste and delete keys and checks that the preview
// never keeps showing the replaced or deleted entry.
TEST(ArchivePanel, ThePreviewFollowsEntriesThatTheListingReplacesOrDeletes) {
  ArchivePane pane;
  RecordingResponder answers;
  QTemporaryDir dir;
  const QString note = dir.filePath(QStringLiteral("src/note.txt"));
  WriteText(note, "first");
  WriteText(dir.filePath(QStringLiteral("src/other.txt")), "other");
  const QString zip = dir.filePath(QStringLiteral("notes.zip"));
  {
    TArchiveControl control;
    control.SetFileName(zip);
    ASSERT_EQ(control.AddFiles(dir.filePath(QStringLiteral("src")),
                               {QStringLiteral("note.txt"), QStringLiteral("other.txt")}),
              0);
  }
  pane.contents.ShowFile(zip);
  TArcListView* list = pane.Panel()->ArcList();
  // The row count alone is not enough, since a listing or archive operation may still be running
  // when it already matches. All three conditions must hold at once.
  auto settledWith = [&](int rows) {
    return QTest::qWaitFor(
        [&] {
          return !list->IsListing() && !list->ArchiveControl()->OperationRunning() &&
                 list->ListModel()->rowCount() == rows;
        },
        5000);
  };
  ASSERT_TRUE(settledWith(2));
  list->setFocus();
  // Going to the last row first makes Home a real change of row, even if the first row was already
  // current.
  QTest::keyClick(list, Qt::Key_End);
  QTest::keyClick(list, Qt::Key_Home);  // note.txt
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.PreviewedText() == QStringLiteral("first"); }, 3000));

  // A newer note.txt pasted over the entry: the old preview goes, and the entry shows what it now holds.
  WriteText(note, "second");
  ShellClipboard::Put({note}, false);
  // The archive has two rows both before and after the paste, so settledWith(2) could already hold
  // for the old listing. Waiting for the signal makes sure that a new listing came in between.
  QSignalSpy listed(list, &TArcListView::Listed);
  QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(listed.wait(5000));
  ASSERT_TRUE(settledWith(2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pane.ViewerShown(); }, 3000));
  // Selecting the entry again asks for a fresh preview, which must hold the new text and not the
  // earlier "first".
  QTest::keyClick(list, Qt::Key_End);
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane.PreviewedText() == QStringLiteral("second"); }, 3000))
      << pane.PreviewedText().toStdString();

  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_TRUE(settledWith(1));
  EXPECT_EQ(list->ListModel()->Item(0)->FileName(), QStringLiteral("other.txt"));
  // The preview of the deleted entry must go, although the panel stays with the one entry left.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pane.ViewerShown(); }, 3000));
  EXPECT_TRUE(pane.PanelShown());
  EXPECT_TRUE(answers.warnings.isEmpty());
}
