/*
 * Runs two loaders, one for the picture to show and one for the next, and ends both paths in
 * Deliver, which emits Decoded. Each loader has its own generation counter, so a result that was
 * superseded is recognised and dropped. SetControl affects only requests started after it.
 */
#include "slideshow/SlideDecoder.h"

#include "platform/FileName.h"

#include <QTimer>

TSlideDecoder::TSlideDecoder(QObject* parent) : QObject(parent) {
  connect(&FShowLoader, &PictureLoader::Loaded, this,
          [this](quint64 generation, QImage bitmap, QImage drawn, QSize, PictureOutcome outcome, bool) {
            // Switching to the ahead picture leaves FGeneration unchanged, so a late result of the
            // cancelled loader can still match; the flag keeps it from being delivered under the
            // new path.
            if (generation == FGeneration && !FShowPath.isEmpty() && !FShowFromAhead)
              Deliver({bitmap, drawn, outcome});
          });
  connect(&FAheadLoader, &PictureLoader::Loaded, this,
          [this](quint64 generation, QImage bitmap, QImage drawn, QSize, PictureOutcome outcome, bool) {
            if (generation != FAheadGeneration)
              return;
            FAheadDone = true;
            FAhead = {bitmap, drawn, outcome};
            if (FShowFromAhead && FShowPath == FAheadPath)
              Deliver(FAhead);
          });
}

void TSlideDecoder::SetControl(QSize control, int stretch) {
  FControl = control;
  FStretch = stretch;
}

PictureLoader::Request TSlideDecoder::RequestFor(const QString& path, quint64 generation) const {
  PictureLoader::Request request;
  request.path = path;
  request.generation = generation;
  request.autoSusie = AutoSusie;
  request.control = FControl;
  request.stretch = FStretch;
  return request;
}

void TSlideDecoder::Show(const QString& path) {
  FShowPath = path;
  if (path == FAheadPath && !FAheadPath.isEmpty()) {
    FShowFromAhead = true;
    FShowLoader.Cancel();
    if (FAheadDone) {
      const quint64 generation = FGeneration;
      // Delivered from the event loop, so Decoded is not emitted inside Show. Another Show or a
      // Cancel may come first, hence the second check.
      QTimer::singleShot(0, this, [this, generation] {
        if (generation == FGeneration && FShowFromAhead && FAheadDone)
          Deliver(FAhead);
      });
    }
    return;
  }
  FShowFromAhead = false;
  FShowLoader.Start(RequestFor(path, ++FGeneration));
}

void TSlideDecoder::Ahead(const QString& path) {
  // Keeps a decode of the same path that is running or finished.
  if (path == FAheadPath)
    return;
  FAheadPath = path;
  FAheadDone = false;
  FAhead = {};
  if (path.isEmpty()) {
    ++FAheadGeneration;
    FAheadLoader.Cancel();
    return;
  }
  FAheadLoader.Start(RequestFor(path, ++FAheadGeneration));
}

void TSlideDecoder::Cancel() {
  ++FGeneration;
  ++FAheadGeneration;
  FShowLoader.Cancel();
  FAheadLoader.Cancel();
  FShowPath.clear();
  FShowFromAhead = false;
  FAheadPath.clear();
  FAheadDone = false;
  FAhead = {};
}

void TSlideDecoder::Deliver(Result result) {
  const QString path = FShowPath;
  // Cleared before the signal, so a slot sees Busy() as false and may call Show or Ahead at once.
  FShowPath.clear();
  if (FShowFromAhead) {
    // Taken: the next Ahead decodes another picture.
    FShowFromAhead = false;
    FAheadPath.clear();
    FAheadDone = false;
    FAhead = {};
    // Deleted since it was decoded ahead: it goes as one met gone would.
    if (!FileName::Exists(path) || FileName::IsFolder(path))
      result = {QImage(), QImage(), PictureStatus::Unreadable};
  }
  Q_EMIT Decoded(path, result.bitmap, result.drawn, result.outcome);
}
