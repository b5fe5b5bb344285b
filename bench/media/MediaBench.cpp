// Times the thumbnail captures of the media and HTML viewers.
//   bench_media frame <film> <reps>   CaptureVideoFrame, median ms
//   bench_media html <page> <reps>    CaptureHtmlImage, median ms
// Each prints one number; a failed capture exits 1.

#include "bench/BenchTiming.h"
#include "contents/HtmlSnapshot.h"
#include "contents/VideoFrame.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_media frame|html <file> <reps>\n");
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString file = QString::fromLocal8Bit(argv[2]);
  const int reps = std::atoi(argv[3]);
  bool ok = true;
  const double ms = MedianMs(reps, [&] {
    QImage bitmap;
    ok = ok && (mode == QLatin1String("frame") ? CaptureVideoFrame(bitmap, file) : CaptureHtmlImage(bitmap, file));
  });
  if (!ok)
    return 1;
  std::printf("%.1f\n", ms);
  return 0;
}
