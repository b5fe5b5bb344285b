/*
 * Works out the slide show's numbers and rectangles from plain arguments, keeping no state, so the
 * caller stores what comes back. FitBounds and SizeBounds compute the size a window wants and pass
 * it through KeepInWorkArea, which asks them for another width if the height has to be cut. A
 * trimming selection goes through HitTest when the button is pressed, through Dragged for each
 * move and through CropRect when the picture is cut. Rectangles are QRects, whose right() and
 * bottom() are the last pixel inside.
 */
#include "slideshow/SlideRules.h"

namespace SlideRules {

namespace {
constexpr int kZoomTable[kZoomCount] = {10, 25, 33, 50, 66, 75, 100, 150, 200, 300, 500, 800, 1000};
constexpr QSize kSizes[] = {{320, 240}, {480, 360}, {640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
constexpr int kScrollBar = 16;
}  // namespace

// The table starts at 0 and zoom at 1. A zoom outside the table is clamped, so 0 gives 10 and 20
// gives 1000.
int ZoomPercent(int zoom) { return kZoomTable[qBound(1, zoom, kZoomCount) - 1]; }

int ZoomStep(int zoom, bool in) { return qBound(1, zoom + (in ? 1 : -1), kZoomCount); }

QString Caption(int current, int count, const QString& fileName, QSize picture, int zoomPercent) {
  return QStringLiteral("[%1/%2] - %3 (%4x%5) @ %6%")
      .arg(current + 1)
      .arg(count)
      .arg(fileName)
      .arg(picture.width())
      .arg(picture.height())
      .arg(zoomPercent);
}

int ParseInterval(const QString& text, int old) {
  bool ok = false;
  // toInt fails on empty, non-numeric and overflowing text. " 5 " gives 5, while "0", "-3" and
  // "2.5" keep old.
  const int value = text.trimmed().toInt(&ok);
  return ok && value > 0 ? value : old;
}

QRect KeepInWorkArea(QRect wanted, const QRect& work, const std::function<int(int wanted, int given)>& widthWhenCut) {
  // Both edges lie one past the last pixel, so they compare directly with top + height and left +
  // width.
  const int bottom = work.top() + work.height();
  const int right = work.left() + work.width();
  // Height is settled before width because cutting it can change the width, and the new width must
  // still pass the check against the right edge.
  if (wanted.top() + wanted.height() > bottom) {
    wanted.moveTop(bottom - wanted.height());
    if (wanted.top() < work.top()) {
      const int heightWanted = wanted.height();
      wanted.moveTop(work.top());
      wanted.setHeight(work.height());
      wanted.setWidth(widthWhenCut(heightWanted, work.height()));
    }
  }
  if (wanted.left() + wanted.width() > right) {
    wanted.moveLeft(right - wanted.width());
    if (wanted.left() < work.left()) {
      wanted.moveLeft(work.left());
      wanted.setWidth(work.width());
    }
  }
  return wanted;
}

QRect FitBounds(QPoint position, QSize frame, QSize picture, int panel, bool stretch, const QRect& work) {
  const QRect wanted(position,
                     QSize(frame.width() + picture.width() + 4, frame.height() + picture.height() + panel + 4));
  // Runs only if the height was cut, while wanted still holds the uncut width.
  return KeepInWorkArea(wanted, work, [&](int heightWanted, int heightGiven) {
    if (!stretch || picture.height() <= 0)
      return wanted.width() + kScrollBar;
    const double w = picture.width();
    // The picture loses width in proportion to the lost height. For a picture of 800x1200,
    // heightWanted 1253 and heightGiven 768, the cut is 485 and the width 800 - 323.3, rounded to
    // 477.
    const int shrunk = int(w - w * (heightWanted - heightGiven) / picture.height() + 0.5);
    return frame.width() + shrunk + 4;
  });
}

QRect SizeBounds(QPoint position, QSize frame, QSize area, const QRect& work) {
  const QRect wanted(position, QSize(area.width() + frame.width() + 4, area.height() + frame.height() + 26));
  // With a cut height the window becomes 16 wider than the usual area + frame + 4.
  return KeepInWorkArea(wanted, work, [&](int, int) { return area.width() + frame.width() + 20; });
}

QSize SizeChoice(int tag) {
  // An unknown tag gives a default QSize, which isEmpty() reports as empty.
  if (tag < 1 || tag > int(std::size(kSizes)))
    return {};
  return kSizes[tag - 1];
}

}  // namespace SlideRules

namespace SlideRules {

namespace {
constexpr int kTolerance = 3;
bool Near(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) <= kTolerance && std::abs(a.y() - b.y()) <= kTolerance; }
}  // namespace

// Corners are tested before edges, so a corner wins where the zones overlap on a small selection.
// Edges react only near their midpoint, not along their whole length. With left and top at 100,
// TopLeft covers 100 to 106 on both axes.
Hit HitTest(const QRect& s, QPoint p) {
  if (s.isEmpty())
    return Hit::None;
  // Corner points are taken 3 pixels inside the rectangle.
  const int l = s.left() + kTolerance, r = s.right() - kTolerance;
  const int t = s.top() + kTolerance, b = s.bottom() - kTolerance;
  const int mx = s.left() + s.width() / 2, my = s.top() + s.height() / 2;
  if (Near(p, {l, t}))
    return Hit::TopLeft;
  if (Near(p, {r, t}))
    return Hit::TopRight;
  if (Near(p, {l, b}))
    return Hit::BottomLeft;
  if (Near(p, {r, b}))
    return Hit::BottomRight;
  if (Near(p, {s.left(), my}))
    return Hit::Left;
  if (Near(p, {s.right(), my}))
    return Hit::Right;
  if (Near(p, {mx, s.top()}))
    return Hit::Top;
  if (Near(p, {mx, s.bottom()}))
    return Hit::Bottom;
  if (s.contains(p))
    return Hit::Inside;
  return Hit::None;
}

// d is the whole movement since start, not the step since the last call, so clipping at the
// picture's border does not add up during a drag.
QRect Dragged(const QRect& start, Hit hit, QPoint d, const QRect& drawn) {
  int l = start.left(), t = start.top(), r = start.right(), b = start.bottom();
  switch (hit) {
    case Hit::Inside: {
      // With drawn spanning 0 to 99 and a width of 40, left may reach 60. std::max keeps the
      // limits in order when the selection is larger than drawn, since qBound needs its minimum
      // not to exceed its maximum.
      QRect moved = start.translated(d);
      // A moved selection keeps its size and stays on the picture.
      moved.moveLeft(qBound(drawn.left(), moved.left(), std::max(drawn.left(), drawn.right() - moved.width() + 1)));
      moved.moveTop(qBound(drawn.top(), moved.top(), std::max(drawn.top(), drawn.bottom() - moved.height() + 1)));
      return moved.intersected(drawn);
    }
    case Hit::TopLeft:
      l += d.x();
      t += d.y();
      break;
    case Hit::TopRight:
      r += d.x();
      t += d.y();
      break;
    case Hit::BottomLeft:
      l += d.x();
      b += d.y();
      break;
    case Hit::BottomRight:
      r += d.x();
      b += d.y();
      break;
    case Hit::Left: l += d.x(); break;
    case Hit::Right: r += d.x(); break;
    case Hit::Top: t += d.y(); break;
    case Hit::Bottom: b += d.y(); break;
    case Hit::None: break;
  }
  // An edge pulled past its opposite turns the rectangle over. Left 10 moved by 60 with right at
  // 50 gives 50 to 70.
  return QRect(QPoint(std::min(l, r), std::min(t, b)), QPoint(std::max(l, r), std::max(t, b))).intersected(drawn);
}

QRect CropRect(const QRect& selection, const QRect& drawn, QSize displayed, int zoomPercent, QSize base) {
  // These values become divisors below, so zero must not get through.
  if (selection.isEmpty() || drawn.isEmpty() || displayed.isEmpty() || base.isEmpty() || zoomPercent <= 0)
    return {};
  const QRect on = selection.intersected(drawn);
  if (on.isEmpty())
    return {};
  // Screen pixels per pixel of the edited picture, on each axis.
  const double fx = double(drawn.width()) / displayed.width() * zoomPercent / 100.0;
  const double fy = double(drawn.height()) / displayed.height() * zoomPercent / 100.0;
  // If a base 400 wide is shown at 200 % as an 800 wide bitmap drawn 400 wide, fx is 400 / 800 * 2
  // = 1, so one screen pixel is one base pixel. Both corners are inclusive, so even a tiny
  // selection spans at least one pixel before the final clip to base.
  const QPoint from(int((on.left() - drawn.left()) / fx), int((on.top() - drawn.top()) / fy));
  const QPoint to(int((on.right() - drawn.left()) / fx), int((on.bottom() - drawn.top()) / fy));
  return QRect(from, to).intersected(QRect(QPoint(0, 0), base));
}

}  // namespace SlideRules
