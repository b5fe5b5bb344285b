/*
 * Resizes a panel by dragging: a press records the pointer's screen position and the panel's
 * height, and moves with the left button held apply the difference.
 */
#include "contents/PanelSplitter.h"

#include <QMouseEvent>

TPanelSplitter::TPanelSplitter(QWidget* panel, QWidget* parent) : QFrame(parent), FPanel(panel) {
  setFixedHeight(4);
  setCursor(Qt::SizeVerCursor);
}

void TPanelSplitter::mousePressEvent(QMouseEvent* event) {
  FStartY = int(event->globalPosition().y());
  FStartHeight = FPanel ? FPanel->height() : 0;
}

void TPanelSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!FPanel || !(event->buttons() & Qt::LeftButton))
    return;
  // Screen coordinates stay steady while the bar itself moves with the panel. A panel 100 high
  // dragged up by 80 stops at 30, not 20.
  FPanel->setFixedHeight(qMax(MinimumSize(), FStartHeight + int(event->globalPosition().y()) - FStartY));
}
