// Timing driver for bench/preview.sh: from loading a picture file to the
// picture painted in a 1280 x 960 contents pane, through the image viewer
// (ours) or through QImageReader and a smooth QImage::scaled drawn by a plain
// widget (qt). Prints the median wall time of the repetitions in ms.
//
//   bench_preview show <file> <ours|qt> <natural|fit> <reps>
//   bench_preview makejpeg <file.jpg> <width> <height>

#include "bench/BenchTiming.h"
#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "contents/TSPlug.h"
#include "contents/UImageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PaneWidth = 1280;
constexpr int PaneHeight = 960;

// Photograph-like content: smooth gradients plus noise, so the JPEG is of
// realistic size.
QImage Photo(int w, int h) {
  QImage image(w, h, QImage::Format_BGR888);
  QRandomGenerator rng(11);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = static_cast<uchar>((x / 3 + 2 * y) / 24 * 7 + rng.bounded(32));
  }
  return image;
}

// The peer: what a program built on Qt alone would paint, centred.
class PeerPane : public QWidget {
public:
  QImage picture;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
  }
};

int Fail(const char* what) {
  std::fprintf(stderr, "bench_preview: %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList a = app.arguments();

  if (a.size() >= 5 && a[1] == "makejpeg")
    return SaveJpeg(Photo(a[3].toInt(), a[4].toInt()), a[2], 90) ? 0 : Fail("save failed");
  if (a.size() < 6 || a[1] != "show") return Fail("usage: see the source");

  const QString file = a[2];
  const bool fit = a[4] == "fit";
  const int reps = a[5].toInt();
  QWidget window;
  window.resize(PaneWidth, PaneHeight);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);

  if (a[3] == "ours") {
    TPlugIn loader;
    TFImageView view(&window, nullptr, &loader);
    layout->addWidget(&view);
    view.ActionClick(fit ? 1 : 0);
    window.show();
    const QString other = QStringLiteral("/nonexistent");
    const double ms = MedianMs(reps, [&] {
      view.LoadFile(other);  // so that the next call reads the file again
      if (!view.LoadFile(file)) std::exit(Fail("load failed"));
      window.repaint();
    });
    std::printf("%.2f\n", ms);
    return 0;
  }

  PeerPane pane;
  layout->addWidget(&pane);
  window.show();
  const double ms = MedianMs(reps, [&] {
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull()) std::exit(Fail("read failed"));
    if (fit && (picture.width() > pane.width() || picture.height() > pane.height()))
      picture = picture.scaled(pane.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pane.picture = picture;
    window.repaint();
  });
  std::printf("%.2f\n", ms);
  return 0;
}
