#include "contents/PictureLoader.h"

#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "contents/TSPlug.h"

#include <QThread>

PictureLoader::PictureLoader(QObject* parent) : QObject(parent) {
  FThread.reset(QThread::create([this] { Run(); }));
  FThread->setObjectName(QStringLiteral("PictureLoader"));
  FThread->start();
}

PictureLoader::~PictureLoader() {
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
    FPending.reset();
  }
  FLatest = ~quint64(0);
  FWake.notify_one();
  FThread->wait();
}

void PictureLoader::Start(const Request& request) {
  FLatest = request.generation;
  {
    std::lock_guard lock(FMutex);
    FPending = request;
  }
  FWake.notify_one();
}

void PictureLoader::Cancel() {
  std::lock_guard lock(FMutex);
  FPending.reset();
  FLatest = FLatest + 1;
}

void PictureLoader::Run() {
  TPlugIn host;
  QString hostFolder;
  for (;;) {
    Request request;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FStopping || FPending; });
      if (FStopping) return;
      request = std::move(*FPending);
      FPending.reset();
    }
    if (request.pluginPath != hostFolder) {
      host.FreePlugins();
      host.SetPluginPath(request.pluginPath);
      hostFolder = request.pluginPath;
    }
    host.AutoSusie = request.autoSusie;

    const quint64 generation = request.generation;
    const auto stale = [this, generation] { return FLatest.load() != generation; };
    QImage bitmap;
    QSize fullSize;
    const PictureOutcome outcome = host.Load(request.path, bitmap, {request.fitBox, stale}, &fullSize);
    if (stale()) continue;
    QImage drawn;
    if (outcome && request.control.isValid() &&
        TImageR::ReducesFor(bitmap.size(), request.control, TStretchOption(request.stretch))) {
      const QRect dest = TImageR::DestRectFor(bitmap.size(), request.control, TStretchOption(request.stretch), true);
      drawn = QImage(dest.size(), QImage::Format_BGR888);
      Resample(drawn, 0, 0, dest.width(), dest.height(), bitmap, 0, 0, bitmap.width(), bitmap.height());
      if (stale()) continue;
    }
    const bool reduced = outcome && bitmap.size() != fullSize;
    QMetaObject::invokeMethod(
        this,
        [this, generation, bitmap, drawn, fullSize, outcome, reduced] {
          if (FLatest.load() == generation) Q_EMIT Loaded(generation, bitmap, drawn, fullSize, outcome, reduced);
        },
        Qt::QueuedConnection);
  }
}
