// Opens a folder in our file list (details view) and ends once every row
// is in and the list has painted. With --report it also prints when the
// first screen was painted (from the start, and from the call that opens
// the folder) and the longest time the event loop was busy while the
// folder loaded (how responsive the list stays).

#include "platform/shell/ShellListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: %s folder [--report]\n", argv[0]);
    return 2;
  }
  const bool report = args.contains(QStringLiteral("--report"));
  QElapsedTimer clock;
  clock.start();

  ShellListView list;
  list.resize(1024, 768);
  list.show();

  // A 5 ms tick: the largest gap between ticks is the longest stall.
  QTimer probe;
  probe.setInterval(5);
  qint64 lastTick = clock.elapsed();
  qint64 longestStall = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestStall = qMax(longestStall, now - lastTick);
    lastTick = now;
  });

  QElapsedTimer opened;
  qint64 firstScreen = -1;
  qint64 firstScreenOpened = -1;
  QObject::connect(list.Model(), &QAbstractItemModel::rowsInserted, [&] {
    if (firstScreen < 0) {
      list.CurrentView()->viewport()->repaint();
      firstScreen = clock.elapsed();
      firstScreenOpened = opened.elapsed();
    }
  });
  QObject::connect(&list, &ShellListView::OnShListChange, [&] {
    list.CurrentView()->viewport()->repaint();
    if (report)
      std::printf(
          "rows %d, first screen painted %lld ms (%lld ms after opening the folder), filled and painted "
          "%lld ms, longest stall %lld ms\n",
          list.Count(), firstScreen, firstScreenOpened, clock.elapsed(), longestStall);
    app.quit();
  });
  opened.start();
  if (!list.SetFolder(args.at(1))) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  probe.start();
  lastTick = clock.elapsed();
  return app.exec();
}
