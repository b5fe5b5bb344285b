#pragma once
// The slide show window's rules that need no window: the caption, the zoom
// table, the interval typed in the options dialog and how the window is
// kept inside the work area. No widgets; any thread.

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace SlideRules {

// Percent by zoom index 1..13; 7 is 100 %.
constexpr int kZoomCount = 13;
constexpr int kZoomNormal = 7;
int ZoomPercent(int zoom);
// The next zoom index in or out, kept within 1..13.
int ZoomStep(int zoom, bool in);

// "[3/12] - photo.jpg (1024x768) @ 100%".
QString Caption(int current, int count, const QString& fileName, QSize picture, int zoomPercent);

// The interval in seconds typed in the options dialog: a positive whole
// number; anything else keeps old.
int ParseInterval(const QString& text, int old);

// A window of bounds wanted (frame coordinates) moved and cut to fit work:
// when the height is cut, widthWhenCut(heightWanted, heightGiven) gives the
// new width.
QRect KeepInWorkArea(QRect wanted, const QRect& work, const std::function<int(int wanted, int given)>& widthWhenCut);

// Bounds of a window fitted to a picture: frame is the extent the frame adds
// to the client, panel the tool bar panel's height. With stretch the width
// follows the shrunken picture when the height is cut, else it grows by a
// scroll bar.
QRect FitBounds(QPoint position, QSize frame, QSize picture, int panel, bool stretch, const QRect& work);

// Bounds for a chosen image area (the size sub-menu).
QRect SizeBounds(QPoint position, QSize frame, QSize area, const QRect& work);

// The size sub-menu's areas by Tag 1..7.
QSize SizeChoice(int tag);

}  // namespace SlideRules

namespace SlideRules {

// Where a point is on a trimming selection, with a tolerance of 3 pixels.
enum class Hit { None, TopLeft, TopRight, BottomLeft, BottomRight, Left, Right, Top, Bottom, Inside };
Hit HitTest(const QRect& selection, QPoint point);
// The selection after dragging hit by delta from start, normalised and
// clipped to the drawn picture.
QRect Dragged(const QRect& start, Hit hit, QPoint delta, const QRect& drawn);

// The part of the edited picture (base, of baseSize) a selection on the
// screen stands for: drawn is where the displayed bitmap (displayedSize,
// base scaled by zoomPercent) is drawn. Empty when the selection misses
// the picture.
QRect CropRect(const QRect& selection, const QRect& drawn, QSize displayedSize, int zoomPercent, QSize baseSize);

}  // namespace SlideRules
