#pragma once
// Decodes the slide show's pictures on workers: the one asked to be shown,
// and the one expected next, decoded ahead while the current one is on
// screen. Asking to show the picture decoded ahead takes its result (at
// once when it is ready, else as soon as it is), so stepping through a
// folder rarely waits for a decoder. A picture decoded ahead whose file has
// gone since is delivered as unreadable.
//
// Threading: UI thread only; the decoding runs on the two loaders' own
// workers. Decoded is emitted on the UI thread, only for the latest Show.

#include "contents/PictureLoader.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class TSlideDecoder : public QObject {
  Q_OBJECT

public:
  explicit TSlideDecoder(QObject* parent = nullptr);

  bool AutoSusie = true;
  // The smooth reduction for a control of this size and stretch mode is
  // made on the worker too (an invalid size: none).
  void SetControl(QSize control, int stretch);

  // Decodes path for showing; supersedes an earlier Show.
  void Show(const QString& path);
  // Decodes path ahead; a picture decoded ahead is kept until another is asked.
  void Ahead(const QString& path);
  // Drops the Show under way (nothing is emitted for it) and what was decoded ahead.
  void Cancel();
  bool Busy() const { return !FShowPath.isEmpty(); }

Q_SIGNALS:
  void Decoded(QString path, QImage bitmap, QImage drawn, PictureOutcome outcome);

private:
  struct Result {
    QImage bitmap, drawn;
    PictureOutcome outcome;
  };
  PictureLoader::Request RequestFor(const QString& path, quint64 generation) const;
  // By value: delivering clears what was decoded ahead.
  void Deliver(Result result);

  PictureLoader FShowLoader;
  PictureLoader FAheadLoader;
  QSize FControl;
  int FStretch = 0;
  quint64 FGeneration = 0;
  quint64 FAheadGeneration = 0;
  QString FShowPath;  // the Show waiting for a picture
  bool FShowFromAhead = false;
  QString FAheadPath;
  bool FAheadDone = false;
  Result FAhead;
};
