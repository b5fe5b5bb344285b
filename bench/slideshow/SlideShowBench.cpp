// The slide show window stepping through 24-megapixel photographs, shrunk
// to fit a 1280 x 960 window (offscreen).
//
//   bench_slideshow makejpeg <file.jpg> <width> <height> [seed]
//   bench_slideshow step <folder> <reps>
//     From the key to the painted picture (ms, medians): the next picture
//     when it has been decoded ahead, and a picture that was not (the
//     first of the folder, reached from the second by F).
//   bench_slideshow floor <file.jpg> <reps>
//     The same file decoded by QImageReader and smoothly scaled to the
//     window: what any viewer pays for a picture it has not decoded yet.
//   bench_slideshow stall <folder>
//     N pressed every 33 ms through the folder: the longest stall of the
//     event loop in ms and the number of stalls over 50 ms.

#include "bench/BenchPhoto.h"
#include "bench/BenchTiming.h"
#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "core/KvInstance.h"
#include "platform/InstanceBus.h"
#include "slideshow/USlideWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

int Fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  return 1;
}

struct Viewer {
  TFSlideWindowEx window;
  Viewer() {
    window.AutoPlay = false;
    window.resize(1280, 960);
    window.mnStretch->trigger();
    window.show();
  }
  void Open(const QString& path) {
    QSignalSpy done(&window, &TFSlideWindow::StepDone);
    for (const BusWindow& w : InstanceBus::Windows())
      if (w.id == window.Endpoint()->id())
        InstanceBus::Send(w, BusMessage::CopyData(KVCD_OPEN_DEFERRED, path));
    if (done.isEmpty())
      done.wait(30000);
  }
  // The key, then the picture on screen.
  double Step(Qt::Key key) {
    QElapsedTimer t;
    t.start();
    QSignalSpy done(&window, &TFSlideWindow::StepDone);
    QTest::keyClick(&window, key);
    if (done.isEmpty())
      done.wait(30000);
    window.ImageBox1->Image()->repaint();
    return t.nsecsElapsed() / 1e6;
  }
};

QStringList Jpegs(const QString& folder) {
  QStringList files;
  for (const QString& name : QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name))
    files << folder + "/" + name;
  return files;
}

int Step(const QString& folder, int reps) {
  const QStringList files = Jpegs(folder);
  if (files.size() < 3)
    return Fail("three pictures needed");
  Viewer v;
  v.Open(files[0]);
  std::vector<double> ahead, cold;
  for (int i = 0; i < reps; ++i) {
    QTest::qWait(1500);  // the next one is decoded ahead meanwhile
    ahead.push_back(v.Step(Qt::Key_N));
    QTest::qWait(1500);
    cold.push_back(v.Step(Qt::Key_F));
  }
  std::sort(ahead.begin(), ahead.end());
  std::sort(cold.begin(), cold.end());
  std::printf("%.1f %.1f\n", ahead[ahead.size() / 2], cold[cold.size() / 2]);
  return 0;
}

int Floor(const QString& file, int reps) {
  const double ms = MedianMs(reps, [&] {
    QImageReader reader(file);
    const QImage image = reader.read();
    const QImage shown = image.scaled(1276, 934, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (shown.isNull())
      std::abort();
  });
  std::printf("%.1f\n", ms);
  return 0;
}

int Stall(const QString& folder) {
  const QStringList files = Jpegs(folder);
  Viewer v;
  v.Open(files[0]);
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed(), longest = 0;
  int over = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    if (now - last > 50)
      ++over;
    last = now;
  });
  probe.start(1);
  for (int i = 1; i < files.size(); ++i) {
    QTest::keyClick(&v.window, Qt::Key_N);
    QTest::qWait(33);
  }
  QSignalSpy done(&v.window, &TFSlideWindow::StepDone);
  done.wait(30000);
  std::printf("%lld %d\n", static_cast<long long>(longest), over);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() >= 5 && a[1] == "makejpeg")
    return SaveJpeg(Photo(a[3].toInt(), a[4].toInt(), a.size() > 5 ? a[5].toInt() : 0), a[2], 90) ? 0
                                                                                                  : Fail("save failed");
  if (a.size() >= 4 && a[1] == "step")
    return Step(a[2], a[3].toInt());
  if (a.size() >= 4 && a[1] == "floor")
    return Floor(a[2], a[3].toInt());
  if (a.size() >= 3 && a[1] == "stall")
    return Stall(a[2]);
  return Fail("usage: see the source");
}
