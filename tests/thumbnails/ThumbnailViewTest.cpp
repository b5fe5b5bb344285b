// The tiles of the thumbnail and catalog styles: the tile cache's slots,
// one cache file per instance, thumbnails made in the background and kept
// in the catalog, and items that fail not tried again.

#include "thumbnails/KvShellIcon.h"

#include "contents/HtmlSnapshot.h"
#include "contents/JpegCodec.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellListView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvThumbnail.h"
#include "MakerFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>

namespace {

// The tile is one flat grey, so a single pixel tells later which tile a slot holds: Tile(50) reads
// back as (50, 50, 50).
QImage Tile(int shade) {
  QImage tile(162, 122, QImage::Format_BGR888);
  tile.fill(QColor(shade, shade, shade));
  return tile;
}

// ASSERT_TRUE leaves only this function: a failed open marks the test as failed, but the caller
// runs on. The bytes are flushed when file goes out of scope, so the file is complete once Write
// returns.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray Jpeg(QColor colour) {
  QImage picture(400, 300, QImage::Format_BGR888);
  picture.fill(colour);
  return JpegCodec::Encode(picture, 90);
}

// Whether the web engine renders here at all.
bool EngineWorks() {
  // A static local runs its initialiser once, so the probe page is rendered at most once per
  // process and later calls reuse the answer.
  static const bool works = [] {
    QTemporaryDir dir;
    Write(dir.filePath("probe.html"), "<p>x</p>");
    QImage bitmap;
    return CaptureHtmlImage(bitmap, dir.filePath("probe.html"));
  }();
  return works;
}

// QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in both
// loops. A band reaching outside the image would yield invalid colours, so callers keep it within.
int CountIn(const QImage& image, const QRect& band, const std::function<bool(QColor)>& test) {
  int count = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x)
      count += test(image.pixelColor(x, y));
  return count;
}

}  // namespace

// Slots are given out in the order tiles are first asked for, and after fifty the count starts
// again at 0. Append alone takes no slot: it returns a position that SlotFor later turns into one.
TEST(ThumbCache, FiftyFirstTileReusesTheFirstSlotAndOldTilesAreReadAgain) {
  QTemporaryDir dir;
  ThumbCache cache(dir.path() + "/");
  std::vector<int> positions;
  for (int i = 0; i < 51; ++i)
    positions.push_back(cache.Append(Tile(i)));
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(cache.SlotFor(positions[i]), i);
  // Asking for a mapped tile must not use up a slot; if it did, the next new tile would not land
  // in slot 0.
  EXPECT_EQ(cache.SlotFor(positions[3]), 3);  // still mapped
  EXPECT_EQ(cache.SlotFor(positions[50]), 0);
  EXPECT_EQ(cache.Image(0).pixelColor(5, 5), QColor(50, 50, 50));
  // The first tile was forgotten: it comes back from the file into the next slot.
  EXPECT_EQ(cache.SlotFor(positions[0]), 1);
  // Shade 0 shows that slot 1 was filled again with the first tile; before this it held the tile
  // of shade 1.
  EXPECT_EQ(cache.Image(1).pixelColor(5, 5), QColor(0, 0, 0));
  // Positions that no Append returned, below zero or far past the data, give -1 instead of a slot.
  EXPECT_EQ(cache.SlotFor(-1), -1);
  EXPECT_EQ(cache.SlotFor(1 << 30), -1);
  // The second tile lost its slot just above, so after Clear neither a mapping nor the file may
  // bring it back.
  cache.Clear();
  EXPECT_EQ(cache.SlotFor(positions[1]), -1);
}

TEST(ThumbCache, TwoInstancesTakeTwoFilesAndRemoveThemAtTheEnd) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  QString first;
  {
    // Both caches must be alive together, since the second takes the next number only because the
    // first name is in use. The inner block ends their lives before the checks that the files are
    // gone.
    ThumbCache one(folder);
    ThumbCache two(folder);
    // The name is kept outside the block because the cache it belongs to no longer exists when it
    // is checked.
    first = one.FileName();
    EXPECT_EQ(one.FileName(), folder + "Thumb1.tmp");
    EXPECT_EQ(two.FileName(), folder + "Thumb2.tmp");
    EXPECT_GE(two.Append(Tile(9)), 0);
  }
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_FALSE(QFile::exists(folder + "Thumb2.tmp"));
}

// Lists a folder of seven files in a visible view, with an empty catalog for each test. A test
// then creates its own TKvShellIcon; being a local of the test body, it is destroyed before the
// catalog and list it works on.
class ThumbnailView : public MakerFixture {
protected:
  void SetUp() override {
    MakerFixture::SetUp();
    catalog.Maker = &maker;
    // The files must exist before SetFolder lists them. The call comes from SetUp, not from a
    // constructor, so it reaches the override of a derived fixture.
    WriteFiles();
    list.resize(900, 700);
    list.show();
    // wait() counts only signals that arrive while it waits, so this relies on the listing being
    // finished after SetFolder has returned.
    QSignalSpy filled(&list, &ShellListView::OnShListChange);
    ASSERT_TRUE(list.SetFolder(dir.path()));
    ASSERT_TRUE(filled.wait(5000));
  }

  virtual void WriteFiles() {
    for (int i = 0; i < 6; ++i)
      Write(dir.filePath(QString("p%1.jpg").arg(i)), Jpeg(Qt::darkBlue));
    // The bytes open with the JPEG start marker but hold no picture, so the item fails in decoding
    // and not because of its name.
    Write(dir.filePath("broken.jpg"), "\xFF\xD8 not a picture");
  }

  TKvCatalog catalog;
  ShellListView list;
};

TEST_F(ThumbnailView, ThumbnailsAreMadeInTheBackgroundAndFailuresAreNotRetried) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  list.SetStyle(ShellListView::vsTile);
  icons.SetMode(TKvShellIcon::mdCatalog);
  // Seven items settle: six pictures and the broken one. The worker is awaited too, because the
  // last signal may arrive while it is still running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= 7 && !icons.WorkerRunning(); }, 10000));
  int made = 0;
  for (const auto& call : settled) {
    // Argument 0 of TileSettled is the item's index, argument 1 whether a thumbnail was made.
    made += call.at(1).toBool();
    EXPECT_EQ(call.at(1).toBool(), list.ItemName(call.at(0).toInt()) != "broken.jpg")
        << list.ItemName(call.at(0).toInt()).toStdString();
  }
  EXPECT_EQ(made, 6);
  const int broken = list.IndexOfName("broken.jpg");
  ASSERT_GE(broken, 0);
  // Painting the failed item again shows "No Thumbnail" and queues nothing.
  QTest::qWait(50);
  // The redraw only takes effect in the event loop, so the wait after it gives the paint, and a
  // worker wrongly started by it, time to show.
  list.RedrawItem(broken);
  QTest::qWait(50);
  EXPECT_FALSE(icons.WorkerRunning());
  EXPECT_EQ(settled.size(), 7);
  // The broken item is included: its failure tile has a place in the cache like a thumbnail has.
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_GE(list.ItemThumbPos(i), 0) << i;
  // The catalog is shared with the worker thread and read only under this lock. Declared after
  // icons, the lock is released before icons is destroyed. The failed item leaves no entry, hence
  // 6 and not 7.
  QMutexLocker lock(&icons.Guard());
  EXPECT_EQ(catalog.Items.Count(), 6);
}

TEST_F(ThumbnailView, RefreshMakesTheSelectedThumbnailAgain) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  list.SetStyle(ShellListView::vsTile);
  icons.SetMode(TKvShellIcon::mdThumbnails);
  // The first round has to be over, or its signals would mix with those of the refresh.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= 7 && !icons.WorkerRunning(); }, 10000));
  const int index = list.IndexOfName("p2.jpg");
  list.ClearSelection();
  list.SetSelected(index, true);
  // From here the spy holds only what the refresh causes, so first() must be the selected item.
  // Clearing the selection beforehand made p2.jpg the only one selected.
  settled.clear();
  icons.RefreshSelected();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty() && !icons.WorkerRunning(); }, 10000));
  EXPECT_EQ(settled.first().at(0).toInt(), index);
  EXPECT_TRUE(settled.first().at(1).toBool());
  QMutexLocker lock(&icons.Guard());
  EXPECT_EQ(catalog.Items.Count(), 6);  // the old entry went, a new one came
}

TEST_F(ThumbnailView, LargeIconTilesShowTheIconNameAndDetailsAndMakeNoThumbnails) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  const QString named = "p1.jpg";
  // An empty optional leaves an item in its normal colour; only p1.jpg is drawn in red.
  icons.Colors = [&](ShellListView* view, int index) -> std::optional<QColor> {
    if (view->ItemName(index) == named)
      return QColor(200, 0, 0);
    return std::nullopt;
  };
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  // No SetStyle comes before this call, so the style checked next is the work of SetMode.
  icons.SetMode(TKvShellIcon::mdLargeIcons);
  EXPECT_EQ(list.Style(), ShellListView::vsTile);
  const int line = list.fontMetrics().height() + 2;
  // Four text lines, the name and three details, plus 6 pixels of margin. With a font height of
  // 14, line is 16, the tile 162 by 70 and the spacing 180 by 94.
  const QSize tile(162, 4 * line + 6);
  ASSERT_EQ(list.TileSize(), tile);
  EXPECT_EQ(list.IconSpacing(), tile + QSize(18, 24));
  const int index = list.IndexOfName(named);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.ItemThumbPos(index) >= 0 && !icons.WorkerRunning(); }));

  const QImage shown = list.CurrentView()->viewport()->grab().toImage();
  const QRect cell = list.ItemRect(index);
  // The tile is centred across its cell and starts 2 pixels down; in a cell 180 wide it is inset
  // by (180 - 162) / 2 = 9.
  const QPoint origin(cell.left() + (cell.width() - tile.width()) / 2, cell.top() + 2);
  const QColor fill = list.palette().color(QPalette::Base);
  // Text starts 46 pixels in, right of the icon, and is 162 - 50 = 112 wide, which leaves 4 pixels
  // at the right edge.
  const auto band = [&](int top, int height) {
    return QRect(origin + QPoint(46, top), QSize(tile.width() - 50, height));
  };
  EXPECT_EQ(shown.pixelColor(origin + QPoint(tile.width() - 3, 2)), fill);
  EXPECT_GT(CountIn(shown, QRect(origin + QPoint(4, 4), QSize(32, 32)), [&](QColor c) { return c != fill; }), 50)
      << "icon";
  // The limits are loose because smoothed glyph edges blend the red with the background; few
  // pixels have the exact colour.
  EXPECT_GT(CountIn(shown, band(4, line), [](QColor c) { return c.red() > 120 && c.green() < 60 && c.blue() < 60; }),
            10)
      << "name in the item's colour";
  const auto gray = [&](QColor c) {
    return c != fill && std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
  };
  const int rows[] = {4 + line + 1, 4 + 2 * line + 1, 4 + 3 * line + 1};
  for (int top : rows)
    EXPECT_GT(CountIn(shown, band(top, line - 2), gray), 5) << "detail row at " << top;

  // Large icons are tiles as well, yet they must neither report a thumbnail nor add one to the
  // catalog.
  EXPECT_TRUE(settled.isEmpty());
  QMutexLocker lock(&icons.Guard());
  EXPECT_EQ(catalog.Items.Count(), 0);
}

// Web pages beside pictures: "a.html" comes first in the list, before the picture.
class WebPageThumbnails : public ThumbnailView {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the folder is not
    // even listed.
    if (!EngineWorks())
      GTEST_SKIP() << "the web engine does not render here: page snapshots not tested";
    ThumbnailView::SetUp();
  }
  void WriteFiles() override {
    for (const QString& name : Pages())
      Write(dir.filePath(name), "<html><body style='background:#0000ff'><h1>" + name.toUtf8() + "</h1></body></html>");
    Write(dir.filePath("b.jpg"), Jpeg(Qt::darkRed));
  }
  QStringList Pages() const { return {"a.html", "c1.html", "c2.html", "c3.html"}; }
  // Renders here take seconds each when several run at once; the tests
  // judge the order and the count, not the engine's speed.
  static constexpr int PatientMs = 60000;
};

TEST_F(WebPageThumbnails, PagesAreSnapshotFourAtATimeWithoutHoldingUpThePictures) {
  Write(dir.filePath("junk.html"), QByteArray("\x00\x01\xFE\xFF\x00garbage\x00", 15).repeated(200));
  Write(dir.filePath("gone.html"), "<p>here when listed</p>");
  // gone.html has to stay in the list after its file is removed, so that its snapshot is asked for
  // and fails.
  list.SuspendWatching();
  list.Refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.IndexOfName("gone.html") >= 0 && !list.IsLoading(); }));
  ASSERT_TRUE(QFile::remove(dir.filePath("gone.html")));

  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  icons.HtmlQueue().TimeoutMs = PatientMs;
  int most = 0;
  // InFlight is sampled at each start, the moment it can rise, so most ends as the highest number
  // running together.
  QObject::connect(&icons.HtmlQueue(), &THtmlThumbList::Started, &icons,
                   [&] { most = std::max(most, icons.HtmlQueue().InFlight()); });
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  icons.SetMode(TKvShellIcon::mdCatalog);
  // Six pages at four a time need two rounds, each bounded by the page timeout: hence twice
  // PatientMs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= list.Count(); }, 2 * PatientMs));
  EXPECT_EQ(most, THtmlThumbList::MaxSnapshots);

  std::map<QString, int> times;
  std::map<QString, bool> made;
  for (const auto& call : settled) {
    const QString name = list.ItemName(call.at(0).toInt());
    ++times[name];
    made[name] = call.at(1).toBool();
  }
  // a.html precedes b.jpg in the list, so the picture can settle first only if pages do not block
  // it.
  EXPECT_EQ(list.ItemName(settled.first().at(0).toInt()), "b.jpg") << "the picture waited for a page";
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_EQ(times[list.ItemName(i)], 1) << list.ItemName(i).toStdString();
  for (const QString& page : Pages())
    EXPECT_TRUE(made[page]) << page.toStdString();
  EXPECT_FALSE(made["gone.html"]);

  // A page seen again is settled: painting it queues nothing new.
  list.RedrawItem(list.IndexOfName("gone.html"));
  QTest::qWait(50);
  EXPECT_EQ(settled.size(), list.Count());
  EXPECT_FALSE(icons.WorkerRunning());
  EXPECT_EQ(icons.HtmlQueue().Queued() + icons.HtmlQueue().InFlight(), 0);

  // The snapshots went into the catalog, so the next visit shows them at once.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The lock is taken anew at each poll, which lets the worker in between. The junk page may
    // render or not, so its result is part of the sum: 4 pages + 1 picture + 0 or 1.
    QMutexLocker lock(&icons.Guard());
    return catalog.Items.Count() == Pages().size() + 1 + made["junk.html"];
  }));
}

TEST_F(WebPageThumbnails, ReloadStopsTheSnapshotsInFlight) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  icons.HtmlQueue().TimeoutMs = PatientMs;
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  icons.SetMode(TKvShellIcon::mdThumbnails);
  ASSERT_TRUE(QTest::qWaitFor([&] { return icons.HtmlQueue().InFlight() > 0; }, 30000));
  icons.Reload();
  // No events run between Reload and these checks, so Reload itself must have emptied the queue
  // and stopped the running snapshots.
  EXPECT_EQ(icons.HtmlQueue().InFlight(), 0);
  EXPECT_EQ(icons.HtmlQueue().Queued(), 0);
  settled.clear();
  std::map<int, int> times;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The tally is rebuilt from the whole spy at each poll. Its size counts different items,
        // so a page that settles twice cannot stand in for one still due.
        times.clear();
        for (const auto& call : settled)
          ++times[call.at(0).toInt()];
        return int(times.size()) == list.Count() && !icons.WorkerRunning();
      },
      2 * PatientMs));
  // Had the snapshots of before the reload gone on, their pages would settle twice.
  for (const auto& [index, count] : times)
    EXPECT_EQ(count, 1) << list.ItemName(index).toStdString();
}

TEST_F(WebPageThumbnails, APageThatTimesOutShowsNoThumbnailAndIsNotTriedAgain) {
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  // One millisecond is too short for a page to render, so the four pages fail and only the picture
  // succeeds.
  icons.HtmlQueue().TimeoutMs = 1;
  QSignalSpy started(&icons.HtmlQueue(), &THtmlThumbList::Started);
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  icons.SetMode(TKvShellIcon::mdCatalog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() >= list.Count() && !icons.WorkerRunning(); }, 30000));
  EXPECT_EQ(started.size(), Pages().size());
  for (const auto& call : settled)
    EXPECT_EQ(call.at(1).toBool(), list.ItemName(call.at(0).toInt()) == "b.jpg")
        << list.ItemName(call.at(0).toInt()).toStdString();
  const int page = list.IndexOfName("a.html");
  // The failure tile must be in place first; otherwise the redraw would not test an item already
  // settled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.ItemThumbPos(page) >= 0; }));
  list.RedrawItem(page);
  QTest::qWait(50);
  EXPECT_EQ(started.size(), Pages().size());
  EXPECT_EQ(settled.size(), list.Count());
}

TEST_F(ThumbnailView, AWorkerFasterThanTheWindowHandsOverAFewTilesATurn) {
  QTemporaryDir many;
  for (int i = 0; i < 40; ++i)
    Write(many.filePath(QString("q%1.jpg").arg(i)), Jpeg(Qt::darkGreen));
  QSignalSpy filled(&list, &ShellListView::OnShListChange);
  ASSERT_TRUE(list.SetFolder(many.path()));
  ASSERT_TRUE(filled.wait(5000));
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  list.SetStyle(ShellListView::vsTile);
  icons.SetMode(TKvShellIcon::mdThumbnails);
  // This first pass fills the catalog, so that the reload below has no pictures to decode from
  // their files.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !icons.WorkerRunning(); }, 20000));

  // Now every thumbnail comes from the catalog, far faster than a busy
  // window takes them: a long turn must not find them all heaped up.
  QSignalSpy settled(&icons, &TKvShellIcon::TileSettled);
  icons.Reload();
  // The sleep blocks this thread's event loop while the worker keeps running. sendPostedEvents
  // then delivers what has piled up in one turn, which must not be all 40 tiles.
  QThread::msleep(300);  // the window busy with something else
  QCoreApplication::sendPostedEvents();
  EXPECT_LE(settled.size(), TKvShellIcon::MaxUndelivered);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !icons.WorkerRunning(); }, 10000));
  // Going past the limit shows that the worker resumed once its first tiles had been taken.
  EXPECT_GT(settled.size(), TKvShellIcon::MaxUndelivered);
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_NE(list.ItemThumbPos(i), TKvShellIcon::NoTile) << i;
}

TEST_F(WebPageThumbnails, APageScrolledIntoViewIsSnapshotBeforeTheQueuedOnesAboveIt) {
  for (int i = 0; i < 6; ++i)
    Write(dir.filePath(QString("z%1.html").arg(i)), "<p>further down</p>");
  list.Refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.IndexOfName("z5.html") >= 0 && !list.IsLoading(); }));
  // A window of this size cannot show the eleven items at once, so the queue's order and what is
  // in view can differ.
  list.resize(260, 260);
  TKvShellIcon icons(&catalog);
  icons.Attach(&list);
  icons.HtmlQueue().TimeoutMs = PatientMs;
  QStringList order;
  bool shown = false;
  QObject::connect(&icons.HtmlQueue(), &THtmlThumbList::Started, &icons, [&](const QString& path) {
    order.append(QFileInfo(path).fileName());
    // The fifth start is the first made after the scrolling. Visibility is judged inside the
    // handler, against the range shown at that very moment; both of its ends count as visible.
    if (order.size() == THtmlThumbList::MaxSnapshots + 1) {
      const auto [first, last] = list.VisibleRange();
      const int index = list.IndexOfPath(path);
      shown = index >= first && index <= last;
    }
  });
  icons.SetMode(TKvShellIcon::mdCatalog);
  // Ten pages less the four in flight leave six queued. Scrolling now, before a snapshot ends,
  // lets the next start choose by the new view.
  ASSERT_TRUE(QTest::qWaitFor([&] { return icons.HtmlQueue().Queued() == 6; }, PatientMs));
  ASSERT_EQ(order.size(), THtmlThumbList::MaxSnapshots);
  list.MakeVisible(list.IndexOfName("z5.html"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() > THtmlThumbList::MaxSnapshots; }, 2 * PatientMs));
  EXPECT_TRUE(shown) << order.join(' ').toStdString();
}
