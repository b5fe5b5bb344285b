#pragma once
// Decodes pictures for the image viewer on a worker thread, so that the
// window never waits for a large photograph. Each request carries the
// viewer's generation; a newer request supersedes the older one (a decode
// still running is stopped between rows and delivers nothing), so quick
// focus changes never pile up work. With a fit box a JPEG may be decoded
// reduced (DCT scaling); the viewer asks for the whole picture later with
// the same generation.
//
// Runs on the platform's Job: construct, Start() and Cancel() on the UI
// thread; Loaded is emitted on the UI thread (posted by the run), only by
// the latest run. Each run has a plug-in host of its own (plug-ins are
// loaded only for formats the built-in readers lack). The destructor stops
// and waits for the runs.

#include "contents/PictureOutcome.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class Job;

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
  void Loaded(quint64 generation, QImage bitmap, QImage drawn, QSize fullSize, PictureOutcome outcome, bool reduced);

private:
  Job* FJob;
};
