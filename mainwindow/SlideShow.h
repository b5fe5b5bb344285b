#pragma once
// The slide show inside the explorer window: every tick the list moves on
// to the next file that has a viewer. This class keeps the timer and picks
// the next item; the window moves the list's focus. UI thread only.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class TSlideShow : public QObject {
  Q_OBJECT
public:
  // showable(index): whether the item at index has a viewer.
  using Showable = std::function<bool(int index)>;
  // step(): moves to the next slide; false when there is none, which ends the show.
  using Step = std::function<bool()>;

  explicit TSlideShow(Step step, QObject* parent = nullptr);

  // The item after focused (wrapping, focused itself last) that is showable;
  // -1 when none is. focused may be -1 (nothing focused).
  static int NextSlide(int focused, int count, const Showable& showable);

  // Takes the first step at once, then one every tick.
  void Start(std::chrono::milliseconds tick);
  void Stop();
  bool IsRunning() const { return FRunning; }

private:
  void Advance();

  Step FStep;
  QTimer FTimer;
  bool FRunning = false;
};
