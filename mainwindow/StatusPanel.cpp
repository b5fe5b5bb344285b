/*
 * Draws a framed label whose text is cut to the room it has. Measuring, painting and the tooltip
 * all go through TextArea, so they agree on where the text is cut, while text() keeps the whole
 * string.
 */
#include "mainwindow/StatusPanel.h"

#include <QPainter>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace {
// Room for a few characters and the ellipsis.
constexpr int kNarrowest = 24;
}  // namespace

TStatusPanel::TStatusPanel(int designedWidth, QWidget* parent) : QLabel(parent), FDesignedWidth(designedWidth) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TStatusPanel::SetKeepsWholeText(bool on) {
  FKeepsWholeText = on;
  // Layouts cache the size hints; this makes them ask again under the new rule.
  updateGeometry();
}

int TStatusPanel::TextWidth() const {
  // The frame and the padding around the text, then the text itself; one
  // pixel more keeps the metrics' rounding from eliding it.
  return width() - TextArea().width() + fontMetrics().horizontalAdvance(text()) + 1;
}

QSize TStatusPanel::sizeHint() const {
  const int width = FKeepsWholeText ? qMax(FDesignedWidth, TextWidth()) : FDesignedWidth;
  return {width, QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  // Without the whole-text rule a designed width of 80 gives a minimum of 24, and one of 10 gives
  // 10, so the minimum never exceeds the designed width.
  const int width = FKeepsWholeText ? qMax(kNarrowest, TextWidth()) : qMin(kNarrowest, FDesignedWidth);
  return {width, QLabel::minimumSizeHint().height()};
}

QRect TStatusPanel::TextArea() const { return contentsRect().adjusted(2 + margin(), 0, -2 - margin(), 0); }

QString TStatusPanel::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, TextArea().width()); }

bool TStatusPanel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (ShownText() != text())
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    // The tooltip is settled here, so QLabel's own handling does not run.
    return true;
  }
  return QLabel::event(event);
}

void TStatusPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextArea(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}
