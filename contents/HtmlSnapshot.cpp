/*
 * Renders a local web page to an image by loading it in an off-screen web view and grabbing the
 * widget. THtmlSnapshot owns one load and reports through its Done signal, where a null image
 * means failure or time-out, then deletes itself. CaptureHtmlImage turns this into a blocking
 * call: on the application's thread it runs a nested event loop, and on another thread it queues
 * the work there and waits. HtmlThumbnail adds a check of the file extension in front.
 */
#include "contents/HtmlSnapshot.h"

#include "contents/PreviewWebProfile.h"
#include "platform/FileExtension.h"
#include "platform/FileName.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

// The engine paints a moment after the load has finished.
constexpr int PaintDelayMs = 200;

bool IsRegularFile(const QString& path) {
  struct stat info {};
  return !path.isEmpty() && ::stat(FileName::Encode(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Carries the result from the UI thread to the waiting one; the mutex guards both done and bitmap.
struct Handover {
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  QImage bitmap;
};

}  // namespace

bool IsHtmlFile(const QString& fileName) {
  static const QStringList extensions{
      QStringLiteral(".eml"),   QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".mht"),
      QStringLiteral(".mhtml"), QStringLiteral(".nws"), QStringLiteral(".shtm"), QStringLiteral(".shtml"),
      QStringLiteral(".txt"),   QStringLiteral(".url"), QStringLiteral(".xml"),
  };
  return extensions.contains(LowerExtension(fileName));
}

THtmlSnapshot::THtmlSnapshot(const QString& fileName, QObject* parent, int timeoutMs) : QObject(parent) {
  FView = new QWebEngineView;
  FView->setAttribute(Qt::WA_DontShowOnScreen);
  auto* page = new QWebEnginePage(PreviewWebProfile::Instance(), FView);
  // A thumbnail needs no scripts, and a hostile page gets none.
  PreviewWebProfile::ApplySettings(page->settings(), false);
  page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  FView->setPage(page);
  FView->resize(Width, Height);
  FView->show();
  connect(FView, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (!ok) {
      Finish(QImage());
      return;
    }
    // The time-out keeps running during this delay, so a load that ends just before it can still
    // yield a null image.
    QTimer::singleShot(PaintDelayMs, this,
                       [this] { Finish(FView->grab().toImage().convertToFormat(QImage::Format_BGR888)); });
  });
  FTimeout.setSingleShot(true);
  connect(&FTimeout, &QTimer::timeout, this, [this] { Finish(QImage()); });
  FTimeout.start(timeoutMs);
  FView->setUrl(QUrl::fromEncoded(FileName::FileUrl(fileName)));
}

// The view has no parent, so it is deleted here; the page is its child and goes with it.
THtmlSnapshot::~THtmlSnapshot() { delete FView; }

// The first outcome wins. FDone is set before the view is stopped, so a signal raised by stopping
// cannot report twice. Deletion is deferred because this runs inside handlers of the view and
// timer that the object owns.
void THtmlSnapshot::Finish(const QImage& bitmap) {
  if (FDone)
    return;
  FDone = true;
  FTimeout.stop();
  FView->stop();
  Q_EMIT Done(bitmap);
  deleteLater();
}

bool CaptureHtmlImage(QImage& bitmap, const QString& fileName) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !IsRegularFile(fileName))
    return false;
  QImage result;
  if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
    QEventLoop loop;
    auto* snapshot = new THtmlSnapshot(fileName);
    QObject::connect(snapshot, &THtmlSnapshot::Done, &loop, [&](const QImage& image) {
      result = image;
      loop.quit();
    });
    loop.exec();
  } else {
    // Shared ownership keeps this alive for the queued snapshot even after the waiting caller has
    // given up.
    auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handover, fileName] {
          auto* snapshot = new THtmlSnapshot(fileName);
          QObject::connect(snapshot, &THtmlSnapshot::Done, [handover](const QImage& image) {
            const std::lock_guard lock(handover->mutex);
            handover->bitmap = image;
            handover->done = true;
            handover->ready.notify_all();
          });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handover->mutex);
    // A little beyond the snapshot's own time-out, for a busy UI thread.
    if (!handover->ready.wait_for(lock, std::chrono::milliseconds(THtmlSnapshot::TimeoutMs + 2000),
                                  [&] { return handover->done; }))
      return false;
    result = handover->bitmap;
  }
  // On failure the caller's bitmap stays untouched.
  if (result.isNull())
    return false;
  bitmap = result;
  return true;
}

bool HtmlThumbnail(QImage& bitmap, const QString& fileName) {
  return IsHtmlFile(fileName) && CaptureHtmlImage(bitmap, fileName);
}
