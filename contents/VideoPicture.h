#pragma once
// The picture of the media player: each decoded frame of the film painted
// by a plain widget at the film's own size. It has no native window or
// graphics context of its own, so it sits beside the browser engine's view
// in the same window without either losing its surface.
//
// Threading: UI thread; frames arrive from the decoder's thread queued.

#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

class TVideoPicture : public QWidget {
  Q_OBJECT

public:
  explicit TVideoPicture(QWidget* parent = nullptr);

  QVideoSink* VideoSink() const { return FSink; }
  // Forgets the last frame (hidden until the next one).
  void Clear();

Q_SIGNALS:
  // The film's size is known or has changed; the widget has taken it.
  void SizeChanged(const QSize& size);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void ShowFrame(const QVideoFrame& frame);

  QVideoSink* FSink = nullptr;
  QImage FFrame;
};
