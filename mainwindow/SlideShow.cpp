/*
 * Runs the show as a chain of single shots: each successful step arms the timer for the next one,
 * so a slow step delays the show instead of letting ticks pile up.
 */
#include "mainwindow/SlideShow.h"

TSlideShow::TSlideShow(Step step, QObject* parent) : QObject(parent), FStep(std::move(step)) {
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TSlideShow::Advance);
}

int TSlideShow::NextSlide(int focused, int count, const Showable& showable) {
  int index = focused;
  // With count 3, focused 1 tries 2, 0, 1 and focused -1 tries 0, 1, 2.
  for (int tries = 0; tries < count; ++tries) {
    index = (index + 1) % count;
    if (showable(index))
      return index;
  }
  return -1;
}

void TSlideShow::Start(std::chrono::milliseconds tick) {
  FTimer.setInterval(tick);
  FRunning = true;
  Advance();
}

void TSlideShow::Stop() {
  FRunning = false;
  FTimer.stop();
}

void TSlideShow::Advance() {
  if (!FRunning)
    return;
  if (!FStep()) {
    Stop();
    return;
  }
  // The step may have stopped the show.
  if (FRunning)
    FTimer.start();
}
