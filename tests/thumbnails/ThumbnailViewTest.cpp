// The tiles of the thumbnail and catalog styles: the tile cache's slots,
// one cache file per instance, thumbnails made in the background and kept
// in the catalog, and items that fail not tried again.

#include "thumbnails/KvShellIcon.h"

#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellListView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvThumbnail.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage Tile(int shade) {
  QImage tile(162, 122, QImage::Format_BGR888);
  tile.fill(QColor(shade, shade, shade));
  return tile;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(ThumbCache, FiftyFirstTileReusesTheFirstSlotAndOldTilesAreReadAgain) {
  QTemporaryDir dir;
  ThumbCache cache(dir.path() + "/");
  std::vector<int> positions;
  for (int i = 0; i < 51; ++i)
    positions.push_back(cache.Append(Tile(i)));
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(cache.SlotFor(positions[i]), i);
  EXPECT_EQ(cache.SlotFor(positions[3]), 3);  // still mapped
  EXPECT_EQ(cache.SlotFor(positions[50]), 0);
  EXPECT_EQ(cache.Image(0).pixelColor(5, 5), QColor(50, 50, 50));
  // The first tile was forgotten: it comes back from the file into the next slot.
  EXPECT_EQ(cache.SlotFor(positions[0]), 1);
  EXPECT_EQ(cache.Image(1).pixelColor(5, 5), QColor(0, 0, 0));
  EXPECT_EQ(cache.SlotFor(-1), -1);
  EXPECT_EQ(cache.SlotFor(1 << 30), -1);
  cache.Clear();
  EXPECT_EQ(cache.SlotFor(positions[1]), -1);
}

TEST(ThumbCache, TwoInstancesTakeTwoFilesAndRemoveThemAtTheEnd) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  QString first;
  {
    ThumbCache one(folder);
    ThumbCache two(folder);
    first = one.FileName();
    EXPECT_EQ(one.FileName(), folder + "Thumb1.tmp");
    EXPECT_EQ(two.FileName(), folder + "Thumb2.tmp");
    EXPECT_GE(two.Append(Tile(9)), 0);
  }
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_FALSE(QFile::exists(folder + "Thumb2.tmp"));
}

class ThumbnailView : public ::testing::Test {
protected:
  void SetUp() override {
    ProfileFile ini(home.file("kivo.ini"));
    examine.PlugIn()->AutoSusie = false;
    examine.ReadSettings(ini);
    maker.Examine = &examine;
    catalog.Maker = &maker;
    QImage picture(400, 300, QImage::Format_BGR888);
    picture.fill(Qt::darkBlue);
    for (int i = 0; i < 6; ++i)
      Write(dir.filePath(QString("p%1.jpg").arg(i)), JpegCodec::Encode(picture, 90));
    Write(dir.filePath("broken.jpg"), "\xFF\xD8 not a picture");
    list.resize(900, 700);
    list.show();
    QSignalSpy filled(&list, &ShellListView::OnShListChange);
    ASSERT_TRUE(list.SetFolder(dir.path()));
    ASSERT_TRUE(filled.wait(5000));
  }

  TestSupport::TempHome home;
  QTemporaryDir dir;
  TKvExamine examine;
  TKvThumbnail maker;
  TKvCatalog catalog;
  ShellListView list;
};

TEST_F(ThumbnailView, ThumbnailsAreMadeInTheBackgroundAndFailuresAreNotRetried) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  list.SetStyle(ShellListView::vsTile);
  icons.SetMode(TKvShellIcon::mdCatalog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= 7 && !icons.WorkerRunning(); }, 10000));
  int made = 0;
  for (const auto& call : settled) {
    made += call.at(1).toBool();
    EXPECT_EQ(call.at(1).toBool(), list.ItemName(call.at(0).toInt()) != "broken.jpg")
        << list.ItemName(call.at(0).toInt()).toStdString();
  }
  EXPECT_EQ(made, 6);
  const int broken = list.IndexOfName("broken.jpg");
  ASSERT_GE(broken, 0);
  // Painting the failed item again shows "No Thumbnail" and queues nothing.
  QTest::qWait(50);
  list.RedrawItem(broken);
  QTest::qWait(50);
  EXPECT_FALSE(icons.WorkerRunning());
  EXPECT_EQ(settled.size(), 7);
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_GE(list.ItemThumbPos(i), 0) << i;
  QMutexLocker lock(&icons.Guard());
  EXPECT_EQ(catalog.Items.Count(), 6);
}

TEST_F(ThumbnailView, RefreshMakesTheSelectedThumbnailAgain) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  list.SetStyle(ShellListView::vsTile);
  icons.SetMode(TKvShellIcon::mdThumbnails);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= 7 && !icons.WorkerRunning(); }, 10000));
  const int index = list.IndexOfName("p2.jpg");
  list.ClearSelection();
  list.SetSelected(index, true);
  settled.clear();
  icons.RefreshSelected();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty() && !icons.WorkerRunning(); }, 10000));
  EXPECT_EQ(settled.first().at(0).toInt(), index);
  EXPECT_TRUE(settled.first().at(1).toBool());
  QMutexLocker lock(&icons.Guard());
  EXPECT_EQ(catalog.Items.Count(), 6);  // the old entry went, a new one came
}
