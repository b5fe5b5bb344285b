#include "archivedriver/ArcListView.h"
#include "archivedriver/ArchiveCtrls.h"
#include "archivedriver/TArchiveView.h"
#include "contents/KvContents.h"
#include "contents/UContentsView.h"
#include "core/Useful_R.h"
#include "mainwindow/ArchivePanelFactory.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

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
    contents.ArchivePanelFactory = MakeArchivePanel;
    window.show();
  }
  TArchiveView* Panel() const { return static_cast<TArchiveView*>(contents.ArchivePanel()); }
  bool PanelShown() const { return Panel() && Panel()->isVisibleTo(&window); }
  bool ViewerShown() {
    TContentsView* viewer = contents.ActiveViewer();
    return viewer && viewer->isVisibleTo(&window);
  }
};

}  // namespace

TEST(ArchivePanel, ListsAnArchiveAndPreviewsTheSelectedEntryBelow) {
  ArchivePane pane;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("src")));
  QFile::copy(TestSupport::Fixture(QStringLiteral("png/basn2c08.png")), dir.filePath(QStringLiteral("src/pic.png")));
  QFile::copy(TestSupport::Fixture(QStringLiteral("archives/zip_la_unzip_test_basic.zip")),
              dir.filePath(QStringLiteral("src/nested.zip")));
  const QString zip = dir.filePath(QStringLiteral("album.zip"));
  {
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->ListModel()->rowCount() == 2; }, 5000));

  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);  // pic.png
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.ViewerShown(); }, 3000));
  EXPECT_TRUE(pane.PanelShown());
  EXPECT_EQ(pane.status.text(), QStringLiteral("X:  32 / Y:  32"));
  EXPECT_FALSE(pane.Panel()->Pinned());

  QTest::keyClick(list, Qt::Key_Home);  // nested.zip: the listing stays, the viewer goes
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.ViewerShown(); }, 3000));
  EXPECT_TRUE(pane.PanelShown());
  EXPECT_EQ(list->ListModel()->rowCount(), 2);

  // Another file of no kind takes the panel away unless it is pinned.
  const QString other = dir.filePath(QStringLiteral("plain.xyz"));
  QFile(other).open(QIODevice::WriteOnly);
  QTest::mouseClick(pane.Panel()->PinButton(), Qt::LeftButton);
  EXPECT_TRUE(pane.Panel()->Pinned());
  EXPECT_TRUE(pane.contents.ShowFile(other));
  EXPECT_TRUE(pane.PanelShown());
  QTest::mouseClick(pane.Panel()->PinButton(), Qt::LeftButton);
  EXPECT_FALSE(pane.contents.ShowFile(other));
  EXPECT_FALSE(pane.PanelShown());
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));

  pane.contents.SetArchiveHeight(150);
  EXPECT_EQ(pane.contents.ArchiveHeight(), 150);
}

TEST(ArchivePanel, WithoutAFactoryOrForAnUnreadableArchiveTheresNoPreview) {
  ArchivePane pane;
  QTemporaryDir dir;
  const QString fake = dir.filePath(QStringLiteral("fake.zip"));
  QFile file(fake);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a zip at all");
  file.close();
  pane.contents.ShowFile(fake);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.PanelShown(); }, 5000));
  EXPECT_TRUE(pane.contents.NoPreviewPanel()->isVisibleTo(&pane.window));
  EXPECT_EQ(pane.status.text(), QStringLiteral("書庫が壊れているため、内容を表示できません。"));

  pane.contents.ArchivePanelFactory = nullptr;
  TKvContents bare(&pane.window, new QWidget(&pane.window));
  bare.Examine = &pane.examine;
  EXPECT_FALSE(bare.ShowFile(TestSupport::Fixture(QStringLiteral("archives/zip_la_unzip_test_basic.zip"))));
  EXPECT_EQ(bare.ArchivePanel(), nullptr);
}
