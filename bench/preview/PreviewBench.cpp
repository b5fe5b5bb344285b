// Timing driver for bench/preview.sh: from loading a picture file to the
// picture painted in a 1280 x 960 contents pane, through the image viewer
// (ours), through QImageReader and a smooth QImage::scaled drawn by a plain
// widget (qt), or as a bare DCT-scaled decode of the file at the scale the
// fit mode needs (dct). Prints the median wall time of the repetitions in ms.
// "step" holds the Down key in a list of the folder's pictures, each focus
// change shown by the contents pane, and prints the longest stall of the
// event loop in ms and the number of stalls over 50 ms.
//
//   bench_preview show <file> <ours|qt|dct> <natural|fit> <reps>
//   bench_preview step <folder> <fit|natural>
//   bench_preview makejpeg <file.jpg> <width> <height> [seed]

#include "bench/BenchPhoto.h"
#include "bench/BenchTiming.h"
#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "contents/JpegCodec.h"
#include "contents/KvContents.h"
#include "contents/KvExamine.h"
#include "contents/TSPlug.h"
#include "contents/UImageView.h"
#include "core/Useful_R.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int PaneWidth = 1280;
constexpr int PaneHeight = 960;

// Photograph-like content: smooth gradients plus noise, so the JPEG is of
// realistic size.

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

// Holds Down in a list of the folder's files at the keyboard's repeat rate
// (30 a second); every new current row is shown by the contents pane, as
// the window does on a focus change. A 5 ms timer measures the event loop.
int Step(const QString& folder, bool fit) {
  ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("ImageView.Custom"), QStringLiteral("Stretch"), fit ? 1 : 0);
  QWidget window;
  window.resize(PaneWidth + 300, PaneHeight);
  auto* layout = new QHBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QListWidget;
  auto* pane = new QWidget;
  pane->setMinimumSize(PaneWidth, PaneHeight);
  layout->addWidget(list);
  layout->addWidget(pane);
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  for (const QString& name : names)
    list->addItem(QDir(folder).filePath(name));
  TKvExamine examine;
  ProfileFile ini(GetIniPath());
  examine.ReadSettings(ini);
  TKvContents contents(&window, pane);
  contents.Examine = &examine;
  QObject::connect(list, &QListWidget::currentRowChanged, &contents,
                   [&](int row) { contents.ShowFile(list->item(row)->text()); });
  window.show();
  list->setFocus();
  list->setCurrentRow(0);

  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  int over = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const qint64 gap = now - last - 5;
    longest = std::max(longest, gap);
    over += gap > 50;
    last = now;
  });
  QTimer repeat;
  repeat.setInterval(33);
  QObject::connect(&repeat, &QTimer::timeout, [&] {
    if (list->currentRow() + 1 >= list->count()) {
      repeat.stop();
      QTimer::singleShot(500, qApp, &QCoreApplication::quit);  // the last picture arrives
      return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(list, &press);
  });
  clock.start();
  tick.start();
  repeat.start();
  qApp->exec();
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
    return Step(a[2], a[3] == "fit");
  if (a.size() < 6 || a[1] != "show")
    return Fail("usage: see the source");

  const QString file = a[2];
  const bool fit = a[4] == "fit";
  const int reps = a[5].toInt();

  if (a[3] == "dct") {
    // What the fit mode cannot go below: read the file and decode it at the
    // DCT scale that still covers the pane.
    const double ms = MedianMs(reps, [&] {
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly))
        std::exit(Fail("read failed"));
      const QByteArray data = f.readAll();
      QSize size;
      if (!JpegCodec::ReadSize(data, size))
        std::exit(Fail("not a JPEG"));
      const int scale = fit ? JpegCodec::ChooseScale(size.width(), size.height(), PaneWidth, PaneHeight) : 0;
      QImage bitmap;
      if (!JpegCodec::Decode(data, bitmap, scale))
        std::exit(Fail("decode failed"));
    });
    std::printf("%.2f\n", ms);
    return 0;
  }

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
      if (!view.LoadFile(file))
        std::exit(Fail("load failed"));
      // Large files are decoded on the worker: painted once it delivers.
      while (view.Loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (view.ImageBox1->Image()->Bitmap().isNull())
        std::exit(Fail("load failed"));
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
    if (picture.isNull())
      std::exit(Fail("read failed"));
    if (fit && (picture.width() > pane.width() || picture.height() > pane.height()))
      picture = picture.scaled(pane.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pane.picture = picture;
    window.repaint();
  });
  std::printf("%.2f\n", ms);
  return 0;
}
