#pragma once
// Pictures of web pages for thumbnails: the page rendered off screen in a
// 640 x 480 view, as a 24-bit bitmap. Snapshots run without JavaScript and,
// like every preview, load nothing from the network for a local page; a page
// that never finishes loading gives up after a time-out.
//
// Threading: CaptureHtmlImage and HtmlThumbnail may be called on any thread;
// from a worker they hand the rendering to the user-interface thread and wait
// at most the time-out. THtmlSnapshot itself is UI thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWebEngineView;

bool IsHtmlFile(const QString& fileName);
bool CaptureHtmlImage(QImage& bitmap, const QString& fileName);
// CaptureHtmlImage for HTML-like files only.
bool HtmlThumbnail(QImage& bitmap, const QString& fileName);

// One snapshot in progress; Done comes once (a null image on failure or
// time-out) and the object deletes itself afterwards.
class THtmlSnapshot : public QObject {
  Q_OBJECT

public:
  static constexpr int Width = 640;
  static constexpr int Height = 480;
  static constexpr int TimeoutMs = 8000;

  explicit THtmlSnapshot(const QString& fileName, QObject* parent = nullptr, int timeoutMs = TimeoutMs);
  ~THtmlSnapshot() override;

Q_SIGNALS:
  void Done(const QImage& bitmap);

private:
  void Finish(const QImage& bitmap);

  QWebEngineView* FView = nullptr;
  QTimer FTimeout;
  bool FDone = false;
};
