#pragma once
// Decodes pictures for the image viewer on a worker thread, so that the
// window never waits for a large photograph. Each request carries a
// generation; a newer request supersedes the older one (a decode still
// running is stopped between rows, one still queued is dropped), so quick
// focus changes never pile up work. With a fit box a JPEG may be decoded
// reduced (DCT scaling); the viewer asks for the whole picture later with
// the same generation.
//
// Threading: construct, Start() and Cancel() on the UI thread; Loaded is
// emitted on the UI thread (queued from the worker), only for the latest
// generation. The worker owns its own plug-in host. The destructor stops
// and waits for the worker.

#include "contents/PictureOutcome.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

class PictureLoader : public QObject {
  Q_OBJECT

public:
  struct Request {
    QString path;
    quint64 generation = 0;
    QSize fitBox;        // invalid: decode whole at once
    QString pluginPath;  // the shared host's plug-in folder
    bool autoSusie = true;
    // When set, the smooth reduction the image control would draw for a
    // control of this size and stretch mode is made here too.
    QSize control;
    int stretch = 0;  // TStretchOption
  };

  explicit PictureLoader(QObject* parent = nullptr);
  ~PictureLoader() override;

  void Start(const Request& request);
  // Drops whatever was asked; nothing more is emitted for it.
  void Cancel();

Q_SIGNALS:
  // reduced: a DCT-reduced decode. fullSize is the picture's whole size as
  // shown. drawn: the smooth reduction of bitmap for the control, or null.
  void Loaded(quint64 generation, QImage bitmap, QImage drawn, QSize fullSize, PictureOutcome outcome,
              bool reduced);

private:
  void Run();

  std::unique_ptr<QThread> FThread;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::optional<Request> FPending;  // guarded by FMutex
  bool FStopping = false;           // guarded by FMutex
  std::atomic<quint64> FLatest{0};
};
