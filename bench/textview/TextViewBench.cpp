// Timing driver for bench/textview.sh: from opening a file to its first
// screen painted in a 1280 x 960 contents pane.
//
//   bench_textview text <file> <ours|qt> <reps>   text viewer, or the peer:
//       the file read whole, decoded (QString::fromUtf8, or iconv for other
//       encodings) and handed to QPlainTextEdit::setPlainText
//   bench_textview textall <file> <reps>          ours until the whole text is in
//       (the first screen shows after the first slice; the rest follows)
//   bench_textview dump <file> <reps>             dump viewer
//   bench_textview idle <reps>                    dump viewer shown empty (memory floor)
// Prints the median wall time of the repetitions in ms.
#include "bench/BenchTiming.h"
#include "contents/UDumpEditor.h"
#include "contents/UTextEditor.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>
#include <iconv.h>
#include <string>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "bench_textview: %s\n", what);
  return 2;
}

// The peer's decoding: what a program built on Qt and iconv would do.
QString PeerDecode(const QByteArray& data, const char* encoding) {
  if (!encoding)
    return QString::fromUtf8(data);
  iconv_t cd = iconv_open("UTF-16LE", encoding);
  std::u16string out(size_t(data.size()) + 16, u'\0');
  char* in = const_cast<char*>(data.constData());
  size_t inLeft = size_t(data.size());
  char* outPtr = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size() * 2;
  iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  return QString(reinterpret_cast<const QChar*>(out.data()),
                 qsizetype(reinterpret_cast<char16_t*>(outPtr) - out.data()));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 3)
    return Fail("usage: see the source");
  const QString mode = a[1];
  const QString file = a[2];
  const int reps = a.last().toInt();
  QWidget window;
  window.resize(1280, 960);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString other = QStringLiteral("/nonexistent");
  double ms = 0;

  if (mode == "text" && a[3] == "qt") {
    QPlainTextEdit edit;
    layout->addWidget(&edit);
    window.show();
    const char* encoding = qEnvironmentVariableIsSet("BENCH_ENCODING") ? getenv("BENCH_ENCODING") : nullptr;
    ms = MedianMs(reps, [&] {
      edit.clear();
      QFile f(file);
      if (!f.open(QIODevice::ReadOnly))
        std::exit(Fail("open failed"));
      edit.setPlainText(PeerDecode(f.readAll(), encoding));
      window.grab();  // paints every widget now, as the first screen would
    });
  } else if (mode == "text" || mode == "textall") {
    TFTextEditor view(&window, nullptr);
    layout->addWidget(&view);
    window.show();
    ms = MedianMs(reps, [&] {
      view.LoadFile(other);
      if (!view.LoadFile(file))
        std::exit(Fail("load failed"));
      // Large files arrive from the loader thread: wait for the first slice.
      while (view.Loading() && view.Memo1->document()->characterCount() <= 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      window.grab();  // paints every widget now, as the first screen would
      if (mode == "textall")
        while (view.Loading())
          QCoreApplication::processEvents();
    });
  } else if (mode == "dump") {
    TFDumpEditor view(&window, nullptr);
    layout->addWidget(&view);
    window.show();
    ms = MedianMs(reps, [&] {
      view.LoadFile(other);
      if (!view.LoadFile(file))
        std::exit(Fail("load failed"));
      window.grab();  // paints every widget now, as the first screen would
    });
  } else if (mode == "idle") {
    TFDumpEditor view(&window, nullptr);
    layout->addWidget(&view);
    window.show();
    window.repaint();
  } else {
    return Fail("unknown mode");
  }
  std::printf("%.2f\n", ms);
  return 0;
}
