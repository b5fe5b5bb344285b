/*
 * Replays the records of an enhanced metafile onto a QImage. Render reads the header, derives the
 * picture size and the transform from reference-device pixels to the picture, and gives these to a
 * Player. Play walks the records and One dispatches them: state records change dc_, object records
 * fill a table that Select reads, and drawing records end in Shape, Bitmap, Blit or Text. Between
 * begin-path and end-path records Shape collects outlines in path_ instead of painting, and a
 * later fill, stroke or clip record uses them up. The caller's bitmap is assigned after a complete
 * replay.
 */
#include "contents/EmfPlayer.h"

#include "contents/BmpReader.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <QtMath>

#include <cmath>
#include <variant>
#include <vector>

namespace {

constexpr double ScreenDpi = 96;
// An object index with this bit set names a built-in object and not an entry of the file's own
// table.
constexpr quint32 StockBase = 0x80000000u;
constexpr qint64 MaxPoints = 1 << 20;  // per record
// How far beyond the picture, in output pixels, shapes are drawn as they are.
constexpr qreal GuardReach = 8192;

// Poly depends on the 16-bit point records 85..89 running in the same order as their 32-bit
// counterparts 2..6.
enum Record : quint32 {
  EmrHeader = 1,
  EmrPolyBezier = 2,
  EmrPolygon = 3,
  EmrPolyline = 4,
  EmrPolyBezierTo = 5,
  EmrPolylineTo = 6,
  EmrPolyPolyline = 7,
  EmrPolyPolygon = 8,
  EmrSetWindowExtEx = 9,
  EmrSetWindowOrgEx = 10,
  EmrSetViewportExtEx = 11,
  EmrSetViewportOrgEx = 12,
  EmrEof = 14,
  EmrSetPixelV = 15,
  EmrSetMapMode = 17,
  EmrSetBkMode = 18,
  EmrSetPolyFillMode = 19,
  EmrSetTextAlign = 22,
  EmrSetTextColor = 24,
  EmrSetBkColor = 25,
  EmrMoveToEx = 27,
  EmrExcludeClipRect = 29,
  EmrIntersectClipRect = 30,
  EmrSaveDc = 33,
  EmrRestoreDc = 34,
  EmrSetWorldTransform = 35,
  EmrModifyWorldTransform = 36,
  EmrSelectObject = 37,
  EmrCreatePen = 38,
  EmrCreateBrushIndirect = 39,
  EmrDeleteObject = 40,
  EmrEllipse = 42,
  EmrRectangle = 43,
  EmrRoundRect = 44,
  EmrArc = 45,
  EmrChord = 46,
  EmrPie = 47,
  EmrLineTo = 54,
  EmrArcTo = 55,
  EmrBeginPath = 59,
  EmrEndPath = 60,
  EmrCloseFigure = 61,
  EmrFillPath = 62,
  EmrStrokeAndFillPath = 63,
  EmrStrokePath = 64,
  EmrAbortPath = 68,
  EmrSelectClipPath = 67,
  EmrExtSelectClipRgn = 75,
  EmrBitBlt = 76,
  EmrStretchBlt = 77,
  EmrStretchDiBits = 81,
  EmrExtCreateFontIndirectW = 82,
  EmrExtTextOutW = 84,
  EmrPolyBezier16 = 85,
  EmrPolygon16 = 86,
  EmrPolyline16 = 87,
  EmrPolyBezierTo16 = 88,
  EmrPolylineTo16 = 89,
  EmrPolyPolyline16 = 90,
  EmrPolyPolygon16 = 91,
  EmrExtCreatePen = 95,
};

// Bounds-checked little-endian reads from one record.
class Reader {
public:
  Reader(const uchar* p, qsizetype size) : p_(p), size_(size) {}
  // Subtracting from size_ instead of adding to at keeps large offsets from overflowing the sum.
  // The numeric reads return 0 when the range does not fit.
  bool Has(qsizetype at, qsizetype bytes) const { return at >= 0 && bytes >= 0 && at <= size_ - bytes; }
  quint32 U32(qsizetype at) const { return Has(at, 4) ? qFromLittleEndian<quint32>(p_ + at) : 0; }
  qint32 I32(qsizetype at) const { return static_cast<qint32>(U32(at)); }
  qint16 I16(qsizetype at) const { return Has(at, 2) ? qFromLittleEndian<qint16>(p_ + at) : 0; }
  float F32(qsizetype at) const {
    const quint32 v = U32(at);
    float f;
    std::memcpy(&f, &v, 4);
    // Infinity and NaN from the file become 0, so they cannot enter a transform directly.
    return std::isfinite(f) ? f : 0.0f;
  }
  QPointF Point(qsizetype at) const { return QPointF(I32(at), I32(at + 4)); }
  QRectF Rect(qsizetype at) const {  // RECTL, right and bottom inclusive
    return QRectF(QPointF(I32(at), I32(at + 4)), QPointF(I32(at + 8), I32(at + 12)));
  }
  // Not bounds-checked: callers ask Has for the range first.
  const uchar* Data(qsizetype at) const { return p_ + at; }
  qsizetype Size() const { return size_; }

private:
  const uchar* p_;
  qsizetype size_;
};

// The low byte is red: 0x000000FF is pure red.
QColor ColorRef(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

using GdiObject = std::variant<std::monostate, QPen, QBrush, QFont>;

// What a save record stores and a restore record brings back. The object table and an open path
// live in Player and are not affected by either.
struct DcState {
  QPen pen{Qt::black, 0};
  QBrush brush{Qt::white};
  QFont font;
  // Kept in logical units with the file's sign; Text takes the absolute value and scales it.
  int fontHeight = 12;
  qreal escapement = 0;
  QColor textColor{Qt::black};
  QColor bkColor{Qt::white};
  bool opaqueText = true;
  quint32 textAlign = 0;
  Qt::FillRule fill = Qt::OddEvenFill;
  QTransform world;
  quint32 mapMode = 1;
  // Extents of 1 give a scale of 1 until the file sets its own.
  QPointF winOrg, winExt{1, 1}, vpOrg, vpExt{1, 1};
  QPointF current;
  // Held in output pixels, so later changes of mapping or world transform do not move it. It
  // counts only while clipped is true.
  QPainterPath clip;
  bool clipped = false;
};

// Holds the state of one replay. Device state, objects and the damaged mark carry over between
// records and are not reset by Play, so each replay needs a new Player.
class Player {
public:
  Player(QPainter& painter, const QTransform& toOutput, double pixelsPerMm)
      : painter_(painter), toOutput_(toOutput), pixelsPerMm_(pixelsPerMm) {}

  // False when a record does not fit the data or its own size, or the
  // records end without the end-of-file record.
  bool Play(const QByteArray& data) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype at = 0;
    while (at + 8 <= size && !damaged_) {
      const quint32 type = qFromLittleEndian<quint32>(p + at);
      const quint32 length = qFromLittleEndian<quint32>(p + at + 4);
      // The length includes the 8 bytes of type and length. Requiring at least 8 also guarantees
      // that the loop moves forward.
      if (length < 8 || length % 4 != 0 || length > quint64(size - at))
        return false;
      if (type == EmrEof)
        return true;
      // The Reader covers this one record, so offsets found inside it cannot reach into the next.
      One(type, Reader(p + at, length));
      at += length;
    }
    return false;
  }

private:
  // Builds the step from logical units to reference-device pixels. Each QTransform call goes in
  // front of the earlier ones, so a point is first moved by the window origin, then scaled, then
  // moved by the viewport origin. With window origin 100 and extent 1000, viewport origin 20 and
  // extent 500, x = 300 becomes 200 * 0.5 + 20 = 120.
  QTransform Mapping() const {
    QTransform m;
    switch (dc_.mapMode) {
      case 7:    // anisotropic
      case 8: {  // isotropic
        qreal sx = dc_.winExt.x() ? dc_.vpExt.x() / dc_.winExt.x() : 1;
        qreal sy = dc_.winExt.y() ? dc_.vpExt.y() / dc_.winExt.y() : 1;
        if (dc_.mapMode == 8) {
          // The isotropic mode uses the smaller scale on both axes but keeps each sign, so
          // mirrored axes stay mirrored.
          const qreal s = std::min(std::abs(sx), std::abs(sy));
          sx = std::copysign(s, sx);
          sy = std::copysign(s, sy);
        }
        m.translate(dc_.vpOrg.x(), dc_.vpOrg.y());
        m.scale(sx, sy);
        m.translate(-dc_.winOrg.x(), -dc_.winOrg.y());
        return m;
      }
      case 2:
      case 3:
      case 4:
      case 5:
      case 6: {
        // Millimetres per logical unit, indexed by mapping mode 2..6; the first two entries are
        // fillers. In these modes y grows upwards, hence the negative vertical scale.
        static const qreal mmPerUnit[] = {0, 0, 0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        const qreal s = mmPerUnit[dc_.mapMode] * pixelsPerMm_;
        m.translate(dc_.vpOrg.x(), dc_.vpOrg.y());
        m.scale(s, -s);
        m.translate(-dc_.winOrg.x(), -dc_.winOrg.y());
        return m;
      }
      default: m.translate(dc_.vpOrg.x() - dc_.winOrg.x(), dc_.vpOrg.y() - dc_.winOrg.y()); return m;
    }
  }

  // Qt applies the left factor first: world transform, then mapping mode, then the step onto the
  // picture.
  QTransform Total() const { return dc_.world * Mapping() * toOutput_; }

  // Needed before each draw in logical units, because Text, SetClip and the clipped branch of
  // Shape leave another transform on the painter.
  void Apply() {
    painter_.setTransform(Total());
    painter_.setPen(dc_.pen);
    painter_.setBrush(dc_.brush);
  }

  void Shape(const QPainterPath& shape, bool fill, bool stroke) {
    // Path outlines are kept in logical units; the transform in force when the path is used places
    // them.
    if (inPath_) {
      path_.addPath(shape);
      return;
    }
    const QTransform total = Total();
    const qreal scale = std::hypot(total.m11(), total.m12());
    // An overflowed transform gives infinite or undefined bounds, which the comparisons below
    // could not sort out.
    if (!std::isfinite(scale))
      return;
    const QRectF device(0, 0, painter_.device()->width(), painter_.device()->height());
    // Pens are drawn at most as wide as the band drawn around the picture:
    // a wider stroke reaches far outside, where the rasteriser spends
    // seconds on edges that show nothing.
    const qreal penWidth = dc_.pen.isCosmetic() ? dc_.pen.widthF() : dc_.pen.widthF() * scale;
    const qreal deviceWidth = std::min(penWidth, 2 * GuardReach);
    const qreal reach = deviceWidth + 2;
    // The box of the control points encloses the curves without computing their exact extent;
    // reach adds the pen width and a margin of two pixels.
    const QRectF bounds = total.mapRect(shape.controlPointRect()).adjusted(-reach, -reach, reach, reach);
    if (!bounds.intersects(device))
      return;
    // The band is widened by reach so that a stroke along a cut edge stays outside the picture.
    const QRectF guard =
        device.adjusted(-GuardReach - reach, -GuardReach - reach, GuardReach + reach, GuardReach + reach);
    // The usual case: Qt draws the original curves with the full transform. The second condition
    // fails when the pen width had to be cut down.
    if (guard.contains(bounds) && penWidth == deviceWidth) {
      Apply();
      if (fill)
        painter_.fillPath(shape, dc_.brush);
      if (stroke)
        painter_.strokePath(shape, dc_.pen);
      return;
    }
    // Edges far beyond the picture cost the rasteriser seconds and show
    // nothing: cut the shape to a band around the picture first.
    const QList<QPolygonF> polygons = shape.toSubpathPolygons(total);
    // The polygons already carry the total transform, so the painter must not apply it again.
    painter_.setTransform(QTransform());
    if (fill) {
      QPainterPath clipped;
      clipped.setFillRule(shape.fillRule());
      for (const QPolygonF& polygon : polygons) {
        const QPolygonF inside = ClipPolygon(polygon, guard);
        // Fewer than three corners enclose no area.
        if (inside.size() >= 3)
          clipped.addPolygon(inside);
      }
      painter_.fillPath(clipped, dc_.brush);
    }
    if (stroke) {
      QPen pen = dc_.pen;
      // Under the identity transform the width counts in output pixels, so the scaled and limited
      // value is set. A cosmetic pen's width is in pixels already.
      if (!pen.isCosmetic())
        pen.setWidthF(deviceWidth);
      QPainterPath lines;
      for (const QPolygonF& polygon : polygons)
        ClipPolyline(polygon, guard, lines);
      painter_.strokePath(lines, pen);
    }
  }

  // Sutherland-Hodgman against the four sides; inside the box the clipped
  // polygon covers what the original covers, whatever the fill rule.
  static QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box) {
    QPolygonF current = polygon;
    // Each pass cuts against one side and feeds its result to the next; a polygon wholly outside
    // one side comes out empty and ends the loop.
    for (int side = 0; side < 4 && !current.isEmpty(); ++side) {
      const auto inside = [&](const QPointF& p) {
        switch (side) {
          case 0: return p.x() >= box.left();
          case 1: return p.x() <= box.right();
          case 2: return p.y() >= box.top();
          default: return p.y() <= box.bottom();
        }
      };
      const auto cross = [&](const QPointF& a, const QPointF& b) {
        // Called just for edges whose ends lie on different sides of the line, so the divisor is
        // not 0. With left = 0, an edge from x = -10 to x = 30 gives t = 10 / 40 = 0.25.
        const qreal t = side < 2 ? ((side == 0 ? box.left() : box.right()) - a.x()) / (b.x() - a.x())
                                 : ((side == 2 ? box.top() : box.bottom()) - a.y()) / (b.y() - a.y());
        return a + (b - a) * t;
      };
      QPolygonF next;
      for (qsizetype i = 0; i < current.size(); ++i) {
        const QPointF& a = current[i];
        // The modulo joins the last corner to the first, so the polygon counts as closed.
        const QPointF& b = current[(i + 1) % current.size()];
        if (inside(a)) {
          next.append(a);
          if (!inside(b))
            next.append(cross(a, b));
        } else if (inside(b)) {
          next.append(cross(a, b));
        }
      }
      current = next;
    }
    return current;
  }

  // Each segment cut to the box (Liang-Barsky), added as its own line.
  static void ClipPolyline(const QPolygonF& line, const QRectF& box, QPainterPath& out) {
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
      const QPointF a = line[i], d = line[i + 1] - line[i];
      qreal t0 = 0, t1 = 1;
      const qreal p[4] = {-d.x(), d.x(), -d.y(), d.y()};
      const qreal q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
      bool visible = true;
      for (int k = 0; k < 4 && visible; ++k) {
        // A segment parallel to this side has no crossing; it survives if it lies on the inner
        // side.
        if (p[k] == 0) {
          visible = q[k] >= 0;
        } else {
          const qreal t = q[k] / p[k];
          // A negative p means that the segment enters across this side and raises t0; a positive
          // one means that it leaves and lowers t1. Once t0 passes t1 nothing is left inside.
          if (p[k] < 0)
            t0 = std::max(t0, t);
          else
            t1 = std::min(t1, t);
          visible = t0 <= t1;
        }
      }
      if (visible) {
        out.moveTo(a + d * t0);
        out.lineTo(a + d * t1);
      }
    }
  }

  // Reads points of two 16-bit or two 32-bit values. An empty result means a count of 0 or data
  // that does not fit; the second case also sets damaged_, which makes Play return false.
  std::vector<QPointF> Points(const Reader& r, qsizetype at, quint32 count, bool small) {
    std::vector<QPointF> points;
    const qsizetype step = small ? 4 : 8;
    // Checked before reserve, so a false count cannot cause a large allocation.
    if (count > MaxPoints || !r.Has(at, qsizetype(count) * step)) {
      damaged_ = true;
      return points;
    }
    points.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
      const qsizetype o = at + qsizetype(i) * step;
      points.emplace_back(small ? QPointF(r.I16(o), r.I16(o + 2)) : r.Point(o));
    }
    return points;
  }

  void Poly(quint32 type, const Reader& r) {
    const bool small = type >= EmrPolyBezier16;
    // Turns a 16-bit type into its 32-bit twin by subtracting 83: 86 becomes 3, the polygon
    // record.
    const quint32 base = small ? type - (EmrPolyBezier16 - EmrPolyBezier) : type;
    const auto pts = Points(r, 28, r.U32(24), small);
    if (pts.empty())
      return;
    QPainterPath shape;
    const bool to = base == EmrPolyBezierTo || base == EmrPolylineTo;
    // The "to" records continue from the current position, so their first point is already a new
    // one; the others use it as the start.
    shape.moveTo(to ? dc_.current : pts[0]);
    const size_t first = to ? 0 : 1;
    if (base == EmrPolyBezier || base == EmrPolyBezierTo) {
      // Each curve takes three points, and an incomplete group at the end is ignored. A plain
      // Bezier record with 7 points gives two curves.
      for (size_t i = first; i + 2 < pts.size(); i += 3)
        shape.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    } else {
      for (size_t i = first; i < pts.size(); ++i)
        shape.lineTo(pts[i]);
    }
    // The remaining record types leave the current position alone.
    if (to)
      dc_.current = shape.currentPosition();
    if (base == EmrPolygon) {
      shape.closeSubpath();
      shape.setFillRule(dc_.fill);
      Shape(shape, true, true);
    } else {
      Shape(shape, false, true);
    }
  }

  // The record holds a table of point counts followed by the points of all parts in one list. The
  // parts go into one path, so the fill rule decides whether an inner polygon is a hole.
  void PolyPoly(quint32 type, const Reader& r) {
    const bool small = type == EmrPolyPolyline16 || type == EmrPolyPolygon16;
    const bool polygon = type == EmrPolyPolygon || type == EmrPolyPolygon16;
    const quint32 polys = r.U32(24);
    const quint32 total = r.U32(28);
    if (polys > MaxPoints || !r.Has(32, qsizetype(polys) * 4)) {
      damaged_ = true;
      return;
    }
    const auto pts = Points(r, 32 + qsizetype(polys) * 4, total, small);
    if (pts.empty())
      return;
    QPainterPath shape;
    shape.setFillRule(dc_.fill);
    size_t next = 0;
    for (quint32 k = 0; k < polys; ++k) {
      const quint32 n = r.U32(32 + qsizetype(k) * 4);
      // An empty part or one that asks for more points than remain ends the list; the parts before
      // it are still drawn.
      if (n == 0 || n > pts.size() - next)
        break;
      shape.moveTo(pts[next]);
      for (quint32 i = 1; i < n; ++i)
        shape.lineTo(pts[next + i]);
      if (polygon)
        shape.closeSubpath();
      next += n;
    }
    Shape(shape, polygon, true);
  }

  void ArcLike(quint32 type, const Reader& r) {
    const QRectF box = r.Rect(8).normalized();
    // These points give directions from the centre and need not lie on the ellipse.
    const QPointF start = r.Point(24), end = r.Point(32);
    if (box.isEmpty())
      return;
    const QPointF c = box.center();
    // Angles counter-clockwise from the x axis, in y-up terms as QPainterPath expects.
    const qreal a0 = qRadiansToDegrees(std::atan2(c.y() - start.y(), start.x() - c.x()));
    qreal a1 = qRadiansToDegrees(std::atan2(c.y() - end.y(), end.x() - c.x()));
    qreal sweep = a1 - a0;
    // The arc runs counter-clockwise from start to end: from 90 to -90 degrees the difference of
    // -180 becomes 180. Equal directions give the whole ellipse.
    if (sweep <= 0)
      sweep += 360;
    QPainterPath shape;
    if (type == EmrPie) {
      shape.moveTo(c);
      shape.arcTo(box, a0, sweep);
      shape.closeSubpath();
    } else {
      shape.arcMoveTo(box, a0);
      shape.arcTo(box, a0, sweep);
      if (type == EmrChord)
        shape.closeSubpath();
    }
    // Of the four arc records, this is the one that moves the current position.
    if (type == EmrArcTo)
      dc_.current = shape.currentPosition();
    Shape(shape, type == EmrChord || type == EmrPie, true);
  }

  // Puts a 14-byte file header before the record's bitmap header and bits, so that BmpReader can
  // decode them as a BMP file. A bitmap that does not fit the record or cannot be decoded is
  // skipped, and the replay goes on.
  void Bitmap(const Reader& r, qsizetype offBmi, quint32 cbBmi, qsizetype offBits, quint32 cbBits, const QRectF& dest,
              QRectF src) {
    if (cbBmi < 12 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
      return;
    QByteArray file("BM", 2);
    const quint32 fileSize = 14 + cbBmi + cbBits;
    const quint32 offset = 14 + cbBmi;
    char head[12];
    qToLittleEndian<quint32>(fileSize, head);
    qToLittleEndian<quint32>(0, head + 4);
    qToLittleEndian<quint32>(offset, head + 8);
    file.append(head, 12);
    file.append(reinterpret_cast<const char*>(r.Data(offBmi)), cbBmi);
    file.append(reinterpret_cast<const char*>(r.Data(offBits)), cbBits);
    QImage image;
    if (!BmpReader::Decode(file, image))
      return;
    // Source rows count from the bottom in a bottom-up bitmap.
    if (src.isEmpty())
      src = QRectF(0, 0, image.width(), image.height());
    // Turns a bottom-based source rectangle into QImage's top-based one: in an image 100 high, a
    // strip at 10 with height 20 starts at row 70.
    src.moveTop(image.height() - src.top() - src.height());
    Apply();
    painter_.drawImage(dest, image, src);
  }

  void Blit(quint32 type, const Reader& r) {
    const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
    const quint32 rop = r.U32(40);
    const quint32 cbBmi = r.U32(88);
    // Without a bitmap the record can only fill its rectangle. The raster operations handled are
    // brush, black and white; others draw nothing.
    if (cbBmi == 0) {
      Apply();
      if (rop == 0x00F00021u)
        painter_.fillRect(dest, dc_.brush);  // PATCOPY
      else if (rop == 0x00000042u)
        painter_.fillRect(dest, Qt::black);
      else if (rop == 0x00FF0062u)
        painter_.fillRect(dest, Qt::white);
      return;
    }
    // The plain copy has no source size of its own and takes that of the destination; the
    // stretching record supplies one.
    QRectF src(r.I32(44), r.I32(48), dest.width(), dest.height());
    if (type == EmrStretchBlt)
      src.setSize(QSizeF(r.I32(100), r.I32(104)));
    Bitmap(r, r.U32(84), cbBmi, r.U32(92), r.U32(96), dest, src);
  }

  // Draws in output pixels and not through the logical transform: the reference point is mapped by
  // hand and the font gets its final pixel size, so the measured widths match what is drawn.
  void Text(const Reader& r) {
    const QPointF reference = r.Point(36);
    const quint32 chars = r.U32(44);
    const quint32 offString = r.U32(48);
    // The string offset counts from the start of the record, and each character takes two bytes.
    if (chars == 0 || chars > 65536 || !r.Has(offString, qsizetype(chars) * 2))
      return;
    QString text(static_cast<qsizetype>(chars), Qt::Uninitialized);
    for (quint32 i = 0; i < chars; ++i)
      text[i] = QChar(qFromLittleEndian<quint16>(r.Data(offString + qsizetype(i) * 2)));
    const QTransform total = Total();
    const QPointF at = total.map(reference);
    // The vertical scale of the total transform turns the logical font height into pixels: height
    // -16 at scale 0.5 gives 8.
    const qreal scale = std::hypot(total.m12(), total.m22());
    QFont font = dc_.font;
    const qreal pixels = std::abs(dc_.fontHeight) * scale;
    // Written so that a transform grown to infinity or NaN draws nothing.
    if (!(pixels >= 0.5 && pixels <= 4096) || !std::isfinite(at.x()) || !std::isfinite(at.y()))
      return;
    font.setPixelSize(std::max(1, qRound(pixels)));
    painter_.setTransform(QTransform());
    painter_.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    qreal dx = 0, dy = 0;
    // Two bit fields: 0, 2 and 6 are left, right and centre; 0 and 8 are top and bottom. With both
    // vertical bits set dy stays 0 and the reference point lies on the baseline.
    const quint32 horizontal = dc_.textAlign & 6, vertical = dc_.textAlign & 24;
    if (horizontal == 6)
      dx = -width / 2;  // centre
    else if (horizontal == 2)
      dx = -width;  // right
    if (vertical == 0)
      dy = metrics.ascent();  // top
    else if (vertical == 8)
      dy = -metrics.descent();  // bottom
    // Moving first and rotating second turns the text about its reference point. Qt's positive
    // angles run clockwise on screen, so the counter-clockwise escapement is negated.
    painter_.translate(at);
    painter_.rotate(-dc_.escapement);
    if (dc_.opaqueText)
      painter_.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), dc_.bkColor);
    painter_.setPen(dc_.textColor);
    painter_.drawText(QPointF(dx, dy), text);
  }

  // Copies an object into the device state. An index outside the table, or an entry that was
  // deleted, leaves the current pen, brush and font as they are.
  void Select(quint32 index) {
    if (index & StockBase) {
      switch (index - StockBase) {
        case 0: dc_.brush = QBrush(Qt::white); break;
        case 1: dc_.brush = QBrush(QColor(192, 192, 192)); break;
        case 2: dc_.brush = QBrush(QColor(128, 128, 128)); break;
        case 3: dc_.brush = QBrush(QColor(64, 64, 64)); break;
        case 4: dc_.brush = QBrush(Qt::black); break;
        case 5: dc_.brush = QBrush(Qt::NoBrush); break;
        case 6: dc_.pen = QPen(Qt::white, 0); break;
        case 7: dc_.pen = QPen(Qt::black, 0); break;
        case 8: dc_.pen = QPen(Qt::NoPen); break;
        default:
          if (index - StockBase >= 10 && index - StockBase <= 17)
            dc_.font = QFont();
          break;
      }
      return;
    }
    if (index >= objects_.size())
      return;
    const GdiObject& o = objects_[index];
    if (const auto* pen = std::get_if<QPen>(&o))
      dc_.pen = *pen;
    if (const auto* brush = std::get_if<QBrush>(&o))
      dc_.brush = *brush;
    if (const auto* font = std::get_if<QFont>(&o)) {
      dc_.font = *font;
      // Height and escapement are kept beside the QFont, because the pixel size is not known until
      // Text applies the transform.
      dc_.fontHeight = fontHeights_[index];
      dc_.escapement = escapements_[index];
    }
  }

  // Puts an object at the index chosen by the file, replacing an earlier one. The limit of 65536
  // bounds the table, and the three vectors must grow together since Select reads them with the
  // same index.
  void Store(quint32 index, GdiObject object, int height = 0, qreal escapement = 0) {
    if (index >= 65536)
      return;
    if (index >= objects_.size()) {
      objects_.resize(index + 1);
      fontHeights_.resize(index + 1);
      escapements_.resize(index + 1);
    }
    objects_[index] = std::move(object);
    fontHeights_[index] = height;
    escapements_[index] = escapement;
  }

  static QPen MakePen(quint32 style, qreal width, QColor colour) {
    // The low four bits hold the line style; 5 is the invisible pen.
    if ((style & 0xF) == 5)
      return QPen(Qt::NoPen);
    QPen pen(colour, width);
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    pen.setStyle((style & 0xF) <= 6 ? styles[style & 0xF] : Qt::SolidLine);
    // Thin pens stay the same width on the picture whatever the scale, so fine lines do not vanish
    // when it is reduced.
    if (width <= 1)
      pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
  }

  void ClipRect(const QRectF& logical, bool exclude) {
    QPainterPath area;
    // Mapped as a polygon, because under a rotation or shear the rectangle is no longer upright on
    // the picture.
    area.addPolygon(Total().map(QPolygonF(logical)));
    area.closeSubpath();
    if (exclude) {
      QPainterPath all;
      // Excluding without an existing clip needs something to cut from. SizeOf limits a side to
      // 1e6 pixels, so this area covers the whole picture.
      all.addRect(-1e6, -1e6, 2e6, 2e6);
      area = (dc_.clipped ? dc_.clip : all).subtracted(area);
    } else if (dc_.clipped) {
      area = dc_.clip.intersected(area);
    }
    dc_.clip = area;
    dc_.clipped = true;
    SetClip();
  }

  void SetClip() {
    // The clip path is in output pixels, and QPainter would otherwise map it through the transform
    // of the last draw.
    painter_.setTransform(QTransform());
    if (dc_.clipped)
      painter_.setClipPath(dc_.clip);
    else
      painter_.setClipping(false);
  }

  // Carries out one record. The payload starts at byte 8, after type and length, and types without
  // a case are passed over.
  void One(quint32 type, const Reader r) {
    switch (type) {
      case EmrPolyBezier:
      case EmrPolygon:
      case EmrPolyline:
      case EmrPolyBezierTo:
      case EmrPolylineTo:
      case EmrPolyBezier16:
      case EmrPolygon16:
      case EmrPolyline16:
      case EmrPolyBezierTo16:
      case EmrPolylineTo16: Poly(type, r); break;
      case EmrPolyPolyline:
      case EmrPolyPolygon:
      case EmrPolyPolyline16:
      case EmrPolyPolygon16: PolyPoly(type, r); break;
      case EmrSetWindowExtEx: dc_.winExt = r.Point(8); break;
      case EmrSetWindowOrgEx: dc_.winOrg = r.Point(8); break;
      case EmrSetViewportExtEx: dc_.vpExt = r.Point(8); break;
      case EmrSetViewportOrgEx: dc_.vpOrg = r.Point(8); break;
      case EmrSetMapMode: dc_.mapMode = r.U32(8); break;
      case EmrSetBkMode: dc_.opaqueText = r.U32(8) == 2; break;
      case EmrSetPolyFillMode: dc_.fill = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
      case EmrSetTextAlign: dc_.textAlign = r.U32(8); break;
      case EmrSetTextColor: dc_.textColor = ColorRef(r.U32(8)); break;
      case EmrSetBkColor: dc_.bkColor = ColorRef(r.U32(8)); break;
      case EmrMoveToEx:
        dc_.current = r.Point(8);
        // Inside a path bracket a move also starts a new subpath.
        if (inPath_)
          path_.moveTo(dc_.current);
        break;
      case EmrLineTo: {
        QPainterPath line;
        line.moveTo(dc_.current);
        dc_.current = r.Point(8);
        line.lineTo(dc_.current);
        Shape(line, false, true);
        break;
      }
      case EmrSetPixelV:
        Apply();
        // The pixel is drawn as a square of one logical unit, so it scales with the picture.
        painter_.fillRect(QRectF(r.Point(8), QSizeF(1, 1)), ColorRef(r.U32(16)));
        break;
      case EmrIntersectClipRect: ClipRect(r.Rect(8), false); break;
      case EmrExcludeClipRect: ClipRect(r.Rect(8), true); break;
      case EmrExtSelectClipRgn:
        if (r.U32(12) == 5 && r.U32(8) == 0) {  // RGN_COPY of no region: clipping off
          dc_.clipped = false;
          SetClip();
        }
        break;
      case EmrSaveDc:
        // Saves beyond 1024 levels are ignored, which bounds the memory a file can claim this way.
        if (saved_.size() < 1024)
          saved_.push_back(dc_);
        break;
      case EmrRestoreDc: {
        const qint32 n = r.I32(8);
        // Negative numbers count back from the newest save, positive ones from the oldest,
        // starting at 1. With three saved states, -1 picks index 2 and 1 picks index 0.
        const qsizetype target = n < 0 ? qsizetype(saved_.size()) + n : n - 1;
        if (target >= 0 && target < qsizetype(saved_.size())) {
          dc_ = saved_[target];
          // Drops the restored state and the ones saved after it.
          saved_.resize(target);
          // The clip lives in the painter and has to be set again; pen, brush and transform are
          // set with the next draw.
          SetClip();
        }
        break;
      }
      case EmrSetWorldTransform:
        dc_.world = QTransform(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        break;
      case EmrModifyWorldTransform: {
        const QTransform x(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        const quint32 mode = r.U32(32);
        // Mode 1 resets, 2 applies the new matrix before the present one, 3 applies it after, and
        // 4 replaces the present one.
        if (mode == 1)
          dc_.world = QTransform();
        else if (mode == 2)
          dc_.world = x * dc_.world;
        else if (mode == 3)
          dc_.world = dc_.world * x;
        else if (mode == 4)
          dc_.world = x;
        break;
      }
      case EmrSelectObject: Select(r.U32(8)); break;
      case EmrDeleteObject:
        // dc_ holds copies, so deleting an object that is still selected does not change the
        // current pen, brush or font.
        if (r.U32(8) < objects_.size())
          objects_[r.U32(8)] = std::monostate();
        break;
      case EmrCreatePen: Store(r.U32(8), MakePen(r.U32(12), r.I32(16), ColorRef(r.U32(24)))); break;
      case EmrExtCreatePen: Store(r.U32(8), MakePen(r.U32(28), r.U32(32), ColorRef(r.U32(40)))); break;
      case EmrCreateBrushIndirect: {
        const quint32 style = r.U32(12);
        QBrush brush(ColorRef(r.U32(16)));
        // Style 1 is the empty brush and 2 a hatch; the remaining styles, and a hatch number above
        // 5, fall back to a solid brush in the record's colour.
        if (style == 1)
          brush = QBrush(Qt::NoBrush);
        else if (style == 2) {
          static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
          brush.setStyle(r.U32(20) < 6 ? hatches[r.U32(20)] : Qt::SolidPattern);
        }
        Store(r.U32(8), brush);
        break;
      }
      case EmrExtCreateFontIndirectW: {
        const qint32 height = r.I32(12);
        QFont font;
        QString face;
        // The face name takes up to 32 UTF-16 units and ends early at a zero; the check for room
        // also ends it at the record's end.
        for (int i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
          const quint16 c = qFromLittleEndian<quint16>(r.Data(40 + 2 * i));
          if (!c)
            break;
          face.append(QChar(c));
        }
        if (!face.isEmpty())
          font.setFamily(face);
        const qint32 weight = r.I32(28);
        if (weight > 0)
          font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
        if (r.Has(32, 3)) {
          font.setItalic(r.Data(32)[0]);
          font.setUnderline(r.Data(33)[0]);
          font.setStrikeOut(r.Data(34)[0]);
        }
        // A height of 0 is replaced by 12. Escapement comes in tenths of a degree, so 900 is
        // stored as 90.
        Store(r.U32(8), font, height == 0 ? 12 : height, r.I32(20) / 10.0);
        break;
      }
      case EmrRectangle:
      case EmrEllipse:
      case EmrRoundRect: {
        QPainterPath shape;
        // The rounded rectangle's record gives the full width and height of the corner ellipse,
        // while addRoundedRect takes radii, so both are halved below.
        const QRectF box = r.Rect(8).normalized();
        if (type == EmrRectangle)
          shape.addRect(box);
        else if (type == EmrEllipse)
          shape.addEllipse(box);
        else
          shape.addRoundedRect(box, r.I32(24) / 2.0, r.I32(28) / 2.0);
        Shape(shape, true, true);
        break;
      }
      case EmrArc:
      case EmrChord:
      case EmrPie:
      case EmrArcTo: ArcLike(type, r); break;
      case EmrBeginPath:
        inPath_ = true;
        path_ = QPainterPath();
        // Lines recorded without a preceding move then continue from the current position.
        path_.moveTo(dc_.current);
        break;
      // Collecting stops, but path_ is kept for the fill, stroke or clip record that follows.
      case EmrEndPath: inPath_ = false; break;
      case EmrAbortPath:
        inPath_ = false;
        path_ = QPainterPath();
        break;
      case EmrCloseFigure:
        if (inPath_)
          path_.closeSubpath();
        break;
      case EmrFillPath:
      case EmrStrokeAndFillPath:
      case EmrStrokePath:
        path_.setFillRule(dc_.fill);
        // Must be cleared before the call, or Shape would append the path to itself instead of
        // painting it.
        inPath_ = false;
        Shape(path_, type != EmrStrokePath, type != EmrFillPath);
        path_ = QPainterPath();
        break;
      case EmrSelectClipPath: {
        // The path was collected in logical units and the clip is kept in output pixels.
        dc_.clip = Total().map(path_);
        dc_.clipped = true;
        SetClip();
        path_ = QPainterPath();
        break;
      }
      case EmrBitBlt:
      case EmrStretchBlt: Blit(type, r); break;
      case EmrStretchDiBits: {
        const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
        const QRectF src(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
        Bitmap(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), dest, src);
        break;
      }
      case EmrExtTextOutW: Text(r); break;
      default: break;
    }
  }

  QPainter& painter_;
  // From reference-device pixels to picture pixels, fixed for the whole replay.
  const QTransform toOutput_;
  const double pixelsPerMm_;
  DcState dc_;
  std::vector<DcState> saved_;
  // Indexed by the numbers the file assigns; a deleted or unset entry holds std::monostate. The
  // next two vectors run parallel to it.
  std::vector<GdiObject> objects_;
  std::vector<int> fontHeights_;
  std::vector<qreal> escapements_;
  bool inPath_ = false;
  QPainterPath path_;
  // Set while reading points and tested by Play before the next record.
  bool damaged_ = false;
};

struct Header {
  QRectF frame;  // 0.01 mm
  QSizeF deviceMm, devicePixels;
};

bool ReadHeader(const QByteArray& data, Header& h) {
  const Reader r(reinterpret_cast<const uchar*>(data.constData()), data.size());
  // 88 bytes is the length of the fixed header fields read below, so the later reads fall inside
  // the header.
  if (r.U32(0) != EmrHeader || r.U32(4) < 88 || r.U32(40) != 0x464D4520u)
    return false;  // " EMF"
  const quint32 headerSize = r.U32(4), descriptionChars = r.U32(60), descriptionAt = r.U32(64);
  if (headerSize > quint64(data.size()))
    return false;
  // A description must lie behind the fixed fields and inside the header. The sum is formed in 64
  // bits because two large 32-bit values would wrap around.
  if (descriptionChars && (descriptionAt < 88 || quint64(descriptionAt) + 2ull * descriptionChars > headerSize))
    return false;
  h.frame = QRectF(QPointF(r.I32(24), r.I32(28)), QPointF(r.I32(32), r.I32(36)));
  h.devicePixels = QSizeF(r.I32(72), r.I32(76));
  h.deviceMm = QSizeF(r.I32(80), r.I32(84));
  // Sizes above zero are required here because Render divides by the device millimetres and by the
  // frame.
  return h.frame.width() > 0 && h.frame.height() > 0 && h.devicePixels.width() > 0 && h.devicePixels.height() > 0 &&
         h.deviceMm.width() > 0 && h.deviceMm.height() > 0;
}

// Converts hundredths of a millimetre to pixels at 96 dpi, rounded: 21000 gives 793.7 and so 794.
// The cap keeps the conversion to int in range.
QSize SizeOf(const Header& h) {
  return QSize(static_cast<int>(std::min(h.frame.width() * ScreenDpi / 2540 + 0.5, 1e6)),
               static_cast<int>(std::min(h.frame.height() * ScreenDpi / 2540 + 0.5, 1e6)));
}

}  // namespace

// Needs just the header, so the size can be asked for without a replay. It fails when a side
// rounds to 0 or the area exceeds MaxPixels.
bool EmfPlayer::PictureSize(const QByteArray& data, QSize& size) {
  Header h;
  if (!ReadHeader(data, h))
    return false;
  size = SizeOf(h);
  return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= MaxPixels;
}

bool EmfPlayer::Render(const QByteArray& data, QImage& bitmap) {
  Header h;
  QSize size;
  if (!ReadHeader(data, h) || !PictureSize(data, size))
    return false;
  // Reference-device pixels per 0.01 mm, then onto the picture.
  const double pxPerMmX = h.devicePixels.width() / h.deviceMm.width();
  const double pxPerMmY = h.devicePixels.height() / h.deviceMm.height();
  // The frame in reference-device pixels; dividing by 100 turns its unit into millimetres.
  const QRectF frameDevice(h.frame.left() / 100 * pxPerMmX, h.frame.top() / 100 * pxPerMmY,
                           h.frame.width() / 100 * pxPerMmX, h.frame.height() / 100 * pxPerMmY);
  if (frameDevice.width() <= 0 || frameDevice.height() <= 0)
    return false;
  QTransform toOutput;
  // The translation is applied first although it is written second: the frame's corner moves to
  // the origin and is then scaled to the picture size.
  toOutput.scale(size.width() / frameDevice.width(), size.height() / frameDevice.height());
  toOutput.translate(-frameDevice.left(), -frameDevice.top());

  QImage image(size, QImage::Format_RGB32);
  if (image.isNull())
    return false;
  // A metafile paints just its own shapes, so the paper has to be supplied.
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is converted, and a failed replay returns
    // without touching bitmap.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!Player(painter, toOutput, pxPerMmX).Play(data))
      return false;
  }
  bitmap = image.convertToFormat(QImage::Format_BGR888);
  return true;
}
