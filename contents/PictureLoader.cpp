/*
 * Runs each request as a job: a fresh host loads the file, a smooth reduction is made if the
 * request names a control size, and the result is posted back as the Loaded signal. The request is
 * captured by value, so the run does not depend on the caller's copy. Cancellation is looked at
 * during the load, through the stop callback, and once more after it.
 */
#include "contents/PictureLoader.h"

#include "contents/BitmapUtils.h"
#include "contents/ImageR.h"
#include "contents/TSPlug.h"
#include "platform/Job.h"

#include <new>

PictureLoader::PictureLoader(QObject* parent) : QObject(parent), FJob(new Job(QStringLiteral("PictureLoader"), this)) {}

// The job is also a child object, but its runs use this object, so it is deleted here while the
// PictureLoader is still whole.
PictureLoader::~PictureLoader() { delete FJob; }

void PictureLoader::Start(const Request& request) {
  FJob->Start([this, request](const Job::Context& context) {
    TPlugIn host;
    host.SetPluginPath(request.pluginPath);
    host.AutoSusie = request.autoSusie;
    const auto stop = [&context] { return context.Cancelled(); };
    QImage bitmap;
    QSize fullSize;
    PictureOutcome outcome;
    // The edge of the worker thread: nothing may leave it. Memory running
    // out while reading or decoding is the one failure that throws.
    try {
      outcome = host.Load(request.path, bitmap, {request.fitBox, stop}, &fullSize);
    } catch (const std::bad_alloc&) {
      qWarning("PictureLoader: out of memory reading %s", qPrintable(request.path));
      bitmap = QImage();
      outcome = PictureStatus::TooLarge;
    }
    if (context.Cancelled())
      return;
    QImage drawn;
    const auto stretch = TStretchOption(request.stretch);
    if (outcome && request.control.isValid() && TImageR::ReducesFor(bitmap.size(), request.control, stretch)) {
      const QRect dest = TImageR::DestRectFor(bitmap.size(), request.control, stretch, true);
      drawn = QImage(dest.size(), QImage::Format_BGR888);
      Resample(drawn, 0, 0, dest.width(), dest.height(), bitmap, 0, 0, bitmap.width(), bitmap.height());
    }
    // A reduced decode is recognised by its size: 1000 by 750 pixels for a picture of 4000 by 3000
    // counts as reduced.
    const bool reduced = outcome && bitmap.size() != fullSize;
    context.Post([this, generation = request.generation, bitmap, drawn, fullSize, outcome, reduced] {
      Q_EMIT Loaded(generation, bitmap, drawn, fullSize, outcome, reduced);
    });
  });
}

void PictureLoader::Cancel() { FJob->Abandon(); }
