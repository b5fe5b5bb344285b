/*
 * Turns each valid frame from the video sink into an image, keeps the latest, and paints it over
 * the whole widget, which takes on the frame's size.
 */
#include "contents/VideoPicture.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

TVideoPicture::TVideoPicture(QWidget* parent) : QWidget(parent), FSink(new QVideoSink(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The sink reports from the decoder's thread; this object's context
  // makes the call queued.
  connect(FSink, &QVideoSink::videoFrameChanged, this, &TVideoPicture::ShowFrame);
}

void TVideoPicture::Clear() {
  FFrame = QImage();
  hide();
}

void TVideoPicture::ShowFrame(const QVideoFrame& frame) {
  if (!frame.isValid())
    return;
  const QImage image = frame.toImage();
  if (image.isNull())
    return;
  // After Clear the stored size is 0 by 0, so the next frame always counts as resized and shows
  // the widget again.
  const bool resized = image.size() != FFrame.size();
  FFrame = image;
  if (resized) {
    setFixedSize(FFrame.size());
    show();
    Q_EMIT SizeChanged(FFrame.size());
  }
  update();
}

void TVideoPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (FFrame.isNull())
    painter.fillRect(rect(), Qt::black);
  else
    painter.drawImage(rect(), FFrame);
}
