// Timing driver for bench/images.sh. Each mode does one job the same way
// the program does (or the way the named peer does) and prints the median
// wall time of its repetitions in milliseconds.
//
//   bench_images preview <file.jpg> <kivo|kivo-dct|qt> <fit|natural> <reps> [boxW boxH]
//   bench_images resample <kivo|qt> <destW> <destH> <reps>
//   bench_images thumbfile <file.jpg> <destW> <destH> <out.jpg>

#include "bench/BenchTiming.h"
#include "contents/BitmapUtils.h"
#include "contents/JpegCodec.h"
#include "contents/TSPlug.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Synthetic picture with diagonal bands plus noise; the fixed seed gives the same pixels on every
// run. x / 3 is the pixel column, so the three channels share a band and differ only in noise.
// Column 100, row 60 gives 160 / 16 * 9 = 90, plus 0 to 23. From column + row = 416 the base is
// 234, and the sum can pass 255 and wrap in the cast.
QImage Photo(int w, int h) {
  QImage image(w, h, QImage::Format_BGR888);
  QRandomGenerator rng(7);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 3 * w; ++x)
      row[x] = static_cast<uchar>((x / 3 + y) / 16 * 9 + rng.bounded(24));
  }
  return image;
}

// Returns the exit status, so that main can return it and the timed lambdas can hand it to
// std::exit.
int Fail(const char* what) {
  std::fprintf(stderr, "bench_images: %s\n", what);
  return 2;
}

}  // namespace

// Dispatches on the first argument; each mode also checks the argument count, where a[0] is the
// program's name, so six entries mean four after the mode.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 2)
    return Fail("usage: see the source");
  // Each timed job adds something from its result to this volatile, so the compiler cannot drop
  // the work as unused.
  volatile qint64 sink = 0;

  if (a[1] == "preview" && a.size() >= 6) {
    const QString file = a[2], peer = a[3];
    const bool fit = a[4] == "fit";
    const int reps = a[5].toInt();
    // The box counts only when both sides are given; with a width alone, 1280 x 960 is used.
    const int boxW = a.size() > 7 ? a[6].toInt() : 1280, boxH = a.size() > 7 ? a[7].toInt() : 960;
    TPlugIn host;
    host.AutoSusie = false;
    // Every repetition reads and decodes the file again, so both are part of the time.
    const double ms = MedianMs(reps, [&] {
      QImage shown;
      if (peer == "kivo") {
        QImage bitmap;
        if (!host.LoadFromFile(file, bitmap))
          std::exit(Fail("load failed"));
        if (fit)
          FitInto(shown, bitmap, boxW, boxH);
        else
          shown = bitmap;
      } else if (peer == "kivo-dct") {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        QSize size;
        JpegCodec::ReadSize(data, size);
        QImage bitmap;
        // The scale is chosen from the size in the header, before decoding, so that fit mode can
        // decode fewer pixels; FitInto does the rest. Natural mode passes 0.
        const int scale = fit ? JpegCodec::ChooseScale(size.width(), size.height(), boxW, boxH) : 0;
        if (!JpegCodec::Decode(data, bitmap, scale))
          std::exit(Fail("decode failed"));
        if (fit)
          FitInto(shown, bitmap, boxW, boxH);
        else
          shown = bitmap;
      } else {
        // Any other peer name ends up here, not just qt.
        QImageReader reader(file);
        QImage bitmap = reader.read();
        if (bitmap.isNull())
          std::exit(Fail("read failed"));
        // scaled() also enlarges a picture that is smaller than the box.
        shown = fit ? bitmap.scaled(boxW, boxH, Qt::KeepAspectRatio, Qt::SmoothTransformation) : bitmap;
      }
      sink = sink + shown.width();
    });
    std::printf("%.2f\n", ms);
    return 0;
  }

  if (a[1] == "resample" && a.size() >= 6) {
    const QString peer = a[2];
    const int w = a[3].toInt(), h = a[4].toInt(), reps = a[5].toInt();
    // Made once, outside the timed job.
    const QImage source = Photo(4000, 3000);
    const double ms = MedianMs(reps, [&] {
      QImage out;
      if (peer == "kivo") {
        // Allocating the destination is timed too, as scaled() also allocates its result.
        out = QImage(w, h, QImage::Format_BGR888);
        Resample(out, 0, 0, w, h, source, 0, 0, source.width(), source.height());
      } else {
        out = source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }
      sink = sink + out.constBits()[0];
    });
    std::printf("%.2f\n", ms);
    return 0;
  }

  // Runs once, untimed, and prints nothing on success: the result is the JPEG written to a[5] at
  // quality 75.
  if (a[1] == "thumbfile" && a.size() >= 6) {
    TPlugIn host;
    host.AutoSusie = false;
    QFile f(a[2]);
    f.open(QIODevice::ReadOnly);
    const QByteArray data = f.readAll();
    QSize size;
    if (!JpegCodec::ReadSize(data, size))
      return Fail("not a JPEG");
    QImage bitmap, thumb;
    const int w = a[3].toInt(), h = a[4].toInt();
    if (!JpegCodec::Decode(data, bitmap, JpegCodec::ChooseScale(size.width(), size.height(), w, h)))
      return Fail("decode failed");
    FitInto(thumb, bitmap, w, h);
    return SaveJpeg(thumb, a[5], 75) ? 0 : Fail("save failed");
  }

  // Writes a synthetic JPEG: a[2] is the output file, a[3] and a[4] are width and height.
  if (a[1] == "makejpeg" && a.size() >= 5) {
    return SaveJpeg(Photo(a[3].toInt(), a[4].toInt()), a[2], 90) ? 0 : Fail("save failed");
  }
  // Reached by an unknown mode and by a known one with too few arguments.
  return Fail("usage: see the source");
}
