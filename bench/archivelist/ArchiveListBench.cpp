// Opens an archive in the contents pane's entry list and ends once the
// list is filled and painted. With --report it prints the time from the
// call that opens the archive to the end of the first paint of its rows
// (in this process: Qt's start and the list's creation are not counted)
// and the longest time the event loop was busy meanwhile; with --sort it
// then sorts by each column (a header click) and prints the median times.
// With --after <archive> that archive is shown first, untimed: fonts,
// icons, the MIME database and its module are then loaded, as they are in
// the program once it has shown a file list and one archive.

#include "BenchTiming.h"
#include "archivedriver/ArcListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: %s archive [--report] [--sort] [--after archive]\n", argv[0]);
    return 2;
  }
  const int after = int(args.indexOf(QStringLiteral("--after")));
  const QString first = after > 0 && after + 1 < args.size() ? args.at(after + 1) : QString();
  QElapsedTimer clock;
  clock.start();
  TArcListView list;
  list.resize(1024, 768);
  list.show();

  // A 5 ms tick: the largest gap between ticks is the longest stall.
  QTimer probe;
  probe.setInterval(5);
  qint64 lastTick = 0, longestStall = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestStall = qMax(longestStall, now - lastTick);
    lastTick = now;
  });

  // The archive is read on a worker; the list is painted once it is in.
  QElapsedTimer focus;
  std::function<void()> painted;
  QObject::connect(&list, &TArcListView::Listed, [&] {
    list.viewport()->repaint();
    QTimer::singleShot(0, painted);
  });
  auto measure = [&] {
    painted = [&] {
      const double ms = focus.nsecsElapsed() / 1e6;
      longestStall = qMax(longestStall, clock.elapsed() - lastTick);
      if (args.contains(QStringLiteral("--report")))
        std::printf("rows %d, focus to painted %.1f ms, longest stall %lld ms\n", list.ListModel()->rowCount(), ms,
                    longestStall);
      if (args.contains(QStringLiteral("--sort"))) {
        for (int column = 0; column < TArcListRules::ColumnCount; ++column) {
          const double sorted = MedianMs(5, [&] { list.ColumnClick(column); });
          std::printf("sort by column %d: %.1f ms\n", column, sorted);
        }
      }
      app.quit();
    };
    probe.start();
    lastTick = clock.elapsed();
    longestStall = 0;
    focus.start();
    list.OpenArchive(args.at(1));
  };
  QTimer::singleShot(0, [&] {
    if (first.isEmpty()) {
      measure();
      return;
    }
    painted = [&] { QTimer::singleShot(0, measure); };
    list.OpenArchive(first);
  });
  return app.exec();
}
