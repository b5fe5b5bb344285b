// A folder of pictures in the file list's thumbnail style, for
// bench/thumbnails.sh: the list, the tile provider, the catalog and the
// maker wired as the main window wires them, on the offscreen platform.
// The window is warmed first on a folder of one picture (fonts, icons and
// the worker as a running program has them), then the folder is opened.
// Ends once every thumbnail is made and prints one line: when the first
// screen of thumbnails was painted and when all were made (both from the
// call that opens the folder), how many the worker delivered, the longest
// event-loop stall meanwhile (a 5 ms tick, as bench/listing measures it)
// (and when it ended) and the peak memory (VmHWM).
//
//   kivo_bench_thumbview <folder>
//
// The catalog lives in KIVO_HOME: a fresh home starts with an empty
// catalog, a second run over the same folder with a filled one.

#include "bench/thumbnails/BenchMaker.h"
#include "contents/KvExamine.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTileDrawer.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvShellIcon.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Passes every paint to the tile provider and, for items not yet seen
// with their thumbnail, paints the tile once more off screen to look at
// it: a thumbnail of the corpus' photographs is dark at the box's top
// left corner, where the placeholder tile is white.
class TileWatcher : public ShellTileDrawer {
public:
  explicit TileWatcher(TKvShellIcon& tiles) : tiles_(tiles) {}

  bool DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index, bool selected,
                bool focused) override {
    const bool drawn = tiles_.DrawItem(view, painter, rect, index, selected, focused);
    if (drawn && index < int(shown_.size()) && !shown_[index]) {
      QImage look(rect.size(), QImage::Format_RGB32);
      QPainter probe(&look);
      probe.translate(-rect.topLeft());
      tiles_.DrawItem(view, &probe, rect, index, false, false);
      const int x = (rect.width() - (ThumbBoxWidth + 2)) / 2 + 8;
      shown_[index] = qGray(look.pixel(x, 2 + 8)) < 200;
    }
    return drawn;
  }
  std::optional<QColor> TextColor(ShellListView* view, int index) override { return tiles_.TextColor(view, index); }

  void Reset(int count) { shown_.assign(size_t(count), false); }
  bool Shown(int index) const { return index >= 0 && index < int(shown_.size()) && shown_[index]; }

private:
  TKvShellIcon& tiles_;
  std::vector<bool> shown_;
};

long PeakKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QStringList pictures = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  QTemporaryDir warm;
  if (pictures.isEmpty() ||
      !QFile::copy(folder + QLatin1Char('/') + pictures.first(), warm.filePath(pictures.first()))) {
    std::fprintf(stderr, "no picture in %s\n", argv[1]);
    return 1;
  }

  ProfileFile ini(GetIniPath());
  TKvExamine examine;
  TKvThumbnail maker;
  SetUpMaker(ini, examine, maker);
  TKvCatalog catalog;
  catalog.ReadSettings(ini);
  catalog.Maker = &maker;

  ShellListView list;
  list.resize(1024, 768);
  list.SetStyle(ShellListView::vsTile);
  TKvShellIcon tiles(&catalog);
  tiles.Attach(&list);
  tiles.SetMode(TKvShellIcon::mdThumbnails);
  TileWatcher watcher(tiles);
  list.SetTileDrawer(&watcher);
  list.show();

  QElapsedTimer clock;
  qint64 longestStall = 0, stallEnd = 0, lastTick = 0, firstScreen = -1;
  int delivered = 0;
  bool warming = true, filled = false;
  QPair<int, int> screen(-1, -1);
  QObject::connect(&tiles, &TKvShellIcon::TileSettled, [&] { ++delivered; });
  QObject::connect(&list, &ShellListView::OnShListChange, [&] {
    // As the window does once the folder is in.
    tiles.Reload();
    watcher.Reset(list.Count());
    filled = true;
  });

  QTimer probe;
  const auto open = [&] {
    warming = filled = false;
    delivered = 0;
    clock.start();
    if (!list.SetFolder(folder)) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      app.exit(1);
    }
    lastTick = clock.elapsed();
  };
  const auto report = [&] {
    probe.stop();
    std::printf(
        "pictures %d, first screen %lld ms, all made %lld ms, delivered by the worker %d, "
        "longest stall %lld ms (ending at %lld ms), peak %ld kB\n",
        list.Count(), firstScreen, clock.elapsed(), delivered, longestStall, stallEnd, PeakKb());
    app.quit();
  };
  // A 5 ms tick: the largest gap between ticks is the longest stall.
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (warming) {
      if (filled && delivered > 0 && !tiles.WorkerRunning())
        open();
      return;
    }
    const qint64 now = clock.elapsed();
    if (now - lastTick > longestStall) {
      longestStall = now - lastTick;
      stallEnd = now;
    }
    lastTick = now;
    if (!filled)
      return;
    if (screen.first < 0)
      screen = list.VisibleRange();
    if (firstScreen < 0) {
      bool all = screen.first >= 0;
      for (int i = screen.first; all && i <= screen.second; ++i)
        all = watcher.Shown(i);
      if (all)
        firstScreen = now;
    }
    if (firstScreen >= 0 && !tiles.WorkerRunning())
      report();
  });
  list.SetFolder(warm.path());
  probe.start();
  const int status = app.exec();
  list.SetTileDrawer(nullptr);
  return status;
}
