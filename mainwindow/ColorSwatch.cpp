/*
 * Shows one colour as a framed rectangle and lets a left click replace it. The value is kept as a
 * plain number and turned into a QColor for painting and for the dialog. An accepted choice comes
 * back through SetColor, which also asks for the repaint.
 */
#include "mainwindow/ColorSwatch.h"

#include "mainwindow/KvExtColor.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

TColorSwatch::TColorSwatch(QWidget* parent) : QFrame(parent) {
  setFixedSize(49, 17);
  setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(quint32 value) {
  FColor = value;
  update();
}

quint32 TColorSwatch::FromQColor(const QColor& color) {
  // Red is the low byte: red 255, green 128, blue 0 gives 0x000080FF.
  return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(TKvExtColor::ToQColor(FColor));
  // The outline is drawn one pixel beyond the given width and height, so the rectangle is shrunk
  // to keep it visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Dragging off the swatch before releasing cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
    return;
  const QColor chosen = QColorDialog::getColor(TKvExtColor::ToQColor(FColor), this);
  if (chosen.isValid())
    SetColor(FromQColor(chosen));
}
