/*
 * Draws a window of hex lines over a HexDocument and turns keys and mouse clicks into cursor moves
 * and edits. Positions are byte offsets, and Metrics recomputes the pixel layout from the font on
 * each use, so painting and hit testing agree. Keys and clicks that move the cursor go through
 * MoveCursor, which clamps the offset and keeps the selection. Edits change the document first,
 * then call UpdateScrollBars, EnsureVisible and Changed in that order, because the scroll range
 * must fit the new size before the cursor's line is scrolled to. FTopLine holds the exact first
 * line shown, while the vertical bar may hold only a scaled value of it.
 */
#include "platform/widgets/HexEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int Margin = 4;

// Counts digits by shifting four bits at a time: 0 gives 1, 0xFFFF gives 4, 0x10000 gives 5. The
// value must not be negative, since the shift would then never reach zero.
int HexDigits(qint64 value) {
  int digits = 1;
  while (value >>= 4)
    ++digits;
  return digits;
}

// Returns 0 to 15 for a text of exactly one hex digit in either case, else -1.
int HexValue(const QString& text) {
  if (text.size() != 1)
    return -1;
  const char c = text[0].toLatin1();
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

THexEditor::THexEditor(QWidget* parent) : QAbstractScrollArea(parent) {
  const QPalette p = palette();
  // The colours are assigned by position, so this list must keep the field order of HexColors.
  FColors = {p.color(QPalette::Base), p.color(QPalette::Base), QColor(0xFF, 0, 0), QColor(0, 0, 0),
             QColor(0, 0, 0x80),      QColor(0, 0, 0xFF),      QColor(0, 0, 0),    QColor(0x80, 0, 0),
             QColor(0xFF, 0, 0),      p.color(QPalette::Text)};
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  UpdateScrollBars();
}

bool THexEditor::LoadFromFile(const QString& path) {
  const bool ok = FDoc.Load(path);
  // The view is reset even when loading fails, because old offsets could lie past the end of the
  // now empty document.
  FCursor = 0;
  FLowNibble = false;
  FSelStart = FSelEnd = -1;
  FTopLine = 0;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  Changed();
  return ok;
}

bool THexEditor::SaveToStream(const std::function<bool(const QByteArray& chunk)>& write) const {
  return FDoc.Data().WriteTo(write);
}

void THexEditor::SetModified(bool modified) {
  FDoc.SetModified(modified);
  Changed();
}

void THexEditor::Undo() {
  FDoc.Undo();
  // Undoing an insertion shortens the data, so the cursor is pulled back to the new end at most.
  FCursor = std::min(FCursor, FDoc.Size());
  FSelStart = FSelEnd = -1;
  UpdateScrollBars();
  Changed();
}

void THexEditor::SetColumnWidth(int bytes) {
  // At least 1, because Metrics and ByteX divide by the width.
  FColumnWidth = std::clamp(bytes, 1, BytesPerLine);
  UpdateScrollBars();
  viewport()->update();
}

void THexEditor::SetColors(const HexColors& colors) {
  FColors = colors;
  viewport()->update();
}

bool THexEditor::Seek(qint64 offset, bool strict) {
  if (strict && (offset < 0 || offset >= FDoc.Size()))
    return false;
  // Without strict, size itself passes this clamp; MoveCursor then brings it back to the last byte
  // unless in insert mode.
  MoveCursor(std::clamp<qint64>(offset, 0, FDoc.Size()), false);
  return true;
}

void THexEditor::SetSelStart(qint64 offset) {
  offset = std::clamp<qint64>(offset, 0, std::max<qint64>(FDoc.Size() - 1, 0));
  FCursor = FAnchor = FSelStart = offset;
  FSelEnd = offset;
  FLowNibble = false;
  EnsureVisible();
  Changed();
}

void THexEditor::SetSelEnd(qint64 offset) {
  // With no selection yet, it starts at the cursor. An end before the start is raised to it, which
  // selects one byte.
  if (FSelStart < 0)
    FSelStart = FCursor;
  FSelEnd = std::clamp<qint64>(offset, FSelStart, std::max<qint64>(FDoc.Size() - 1, 0));
  Changed();
}

// Lays out the columns from left to right in character cells. With 10-pixel characters, 8 offset
// digits and groups of 2, hexX is 4 + 10 * 10 = 104, charX is 104 + (32 + 8) * 10 + 10 = 514 and
// width is 678.
THexEditor::Layout THexEditor::Metrics() const {
  const QFontMetrics fm(font());
  Layout m{};
  m.charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
  m.lineHeight = fm.height();
  m.ascent = fm.ascent();
  m.offsetDigits = std::max(8, HexDigits(FDoc.Size()));
  m.hexX = Margin + (m.offsetDigits + 2) * m.charWidth;
  // Rounded up, so a last incomplete group counts too: a width of 3 gives 18 / 3 = 6 groups.
  const int groups = (BytesPerLine + FColumnWidth - 1) / FColumnWidth;
  m.charX = m.hexX + (BytesPerLine * 2 + groups) * m.charWidth + m.charWidth;
  m.width = m.charX + BytesPerLine * m.charWidth + Margin;
  return m;
}

// Each full group to the left adds one blank cell: with groups of 2, column 5 starts 10 + 2 = 12
// cells after hexX.
int THexEditor::ByteX(const Layout& m, int column) const {
  return m.hexX + (column * 2 + column / FColumnWidth) * m.charWidth;
}

qint64 THexEditor::LineCount() const {
  // One more position than bytes: the place to append in insert mode.
  return FDoc.Size() / BytesPerLine + 1;
}

// Counts whole lines only, but at least one, so a very low viewport still pages and scrolls.
int THexEditor::VisibleLines() const { return std::max(1, viewport()->height() / Metrics().lineHeight); }

// Needed after a change of data size, font, viewport size or column width, as the ranges depend on
// all four.
void THexEditor::UpdateScrollBars() {
  const qint64 scrollable = std::max<qint64>(0, LineCount() - VisibleLines());
  // A scroll bar counts in int: very long files scroll in steps of lines.
  FScrollScale = scrollable / (1 << 30) + 1;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, int(scrollable / FScrollScale));
  bar->setPageStep(std::max<int>(1, int(VisibleLines() / FScrollScale)));
  bar->setSingleStep(1);
  const Layout m = Metrics();
  horizontalScrollBar()->setRange(0, std::max(0, m.width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  // The data may have shrunk or the viewport grown, so the old top line can lie too far down.
  FTopLine = std::min(FTopLine, scrollable);
}

// Ignores the distances, which count bar steps rather than lines, and derives the top line from
// the bar's value. The horizontal position is read from its bar when painting.
void THexEditor::scrollContentsBy(int, int) {
  const qint64 scrollable = std::max<qint64>(0, LineCount() - VisibleLines());
  FTopLine = std::min(qint64(verticalScrollBar()->value()) * FScrollScale, scrollable);
  viewport()->update();
}

void THexEditor::EnsureVisible() {
  const qint64 line = FCursor / BytesPerLine;
  const int visible = VisibleLines();
  if (line < FTopLine)
    FTopLine = line;
  else if (line >= FTopLine + visible)
    FTopLine = line - visible + 1;
  const QSignalBlocker block(verticalScrollBar());
  verticalScrollBar()->setValue(int(FTopLine / FScrollScale));
  viewport()->update();
}

void THexEditor::Changed() {
  viewport()->update();
  Q_EMIT StateChanged();
}

void THexEditor::MoveCursor(qint64 offset, bool extend) {
  // Insert mode allows the position after the last byte, for appending; overwrite mode stops at
  // the last byte.
  const qint64 last = FInsertMode ? FDoc.Size() : std::max<qint64>(FDoc.Size() - 1, 0);
  offset = std::clamp<qint64>(offset, 0, std::max<qint64>(last, 0));
  if (extend) {
    // The anchor is fixed when a selection begins and stays while it grows, so it can be extended
    // to either side: anchor 10 and offset 7 select 7 to 10, both included.
    if (FSelStart < 0)
      FAnchor = FCursor;
    FSelStart = std::min(FAnchor, offset);
    FSelEnd = std::max(FAnchor, offset);
  } else {
    FSelStart = FSelEnd = -1;
    FAnchor = offset;
  }
  FCursor = offset;
  // Any move ends a half-typed byte, so the next digit is a high one again.
  FLowNibble = false;
  EnsureVisible();
  Changed();
}

// Takes a value of 0 to 15 and needs two calls for a byte. Over 3C, typing A gives AC and then 5
// gives A5; in insert mode or at the end, A inserts A0 first. The cursor advances only after the
// second digit.
void THexEditor::TypeNibble(int value) {
  const qint64 size = FDoc.Size();
  if (!FLowNibble) {
    if (FInsertMode || FCursor >= size) {
      FDoc.Insert(FCursor, QByteArray(1, char(value << 4)));
    } else {
      const quint8 old = quint8(FDoc.Read(FCursor, 1).at(0));
      FDoc.Replace(FCursor, QByteArray(1, char((value << 4) | (old & 0x0F))));
    }
    FLowNibble = true;
  } else {
    const quint8 old = quint8(FDoc.Read(FCursor, 1).at(0));
    // Joined to the change of the first digit, so one Undo takes back the whole byte.
    FDoc.Replace(FCursor, QByteArray(1, char((old & 0xF0) | value)), true);
    FLowNibble = false;
    ++FCursor;
  }
  FSelStart = FSelEnd = -1;
  UpdateScrollBars();
  EnsureVisible();
  Changed();
}

void THexEditor::TypeByte(char byte) {
  // At the end of the data even overwrite mode inserts, which is how a file grows there.
  if (FInsertMode || FCursor >= FDoc.Size())
    FDoc.Insert(FCursor, QByteArray(1, byte));
  else
    FDoc.Replace(FCursor, QByteArray(1, byte));
  ++FCursor;
  FLowNibble = false;
  FSelStart = FSelEnd = -1;
  UpdateScrollBars();
  EnsureVisible();
  Changed();
}

void THexEditor::DeleteBytes(bool before) {
  if (FSelStart >= 0) {
    // The selection includes its end, hence the + 1: 4 to 7 removes four bytes.
    FDoc.Remove(FSelStart, FSelEnd - FSelStart + 1);
    FCursor = FSelStart;
  } else if (before) {
    if (FCursor == 0)
      return;
    FDoc.Remove(--FCursor, 1);
  } else {
    FDoc.Remove(FCursor, 1);
  }
  FSelStart = FSelEnd = -1;
  FLowNibble = false;
  FCursor = std::min(FCursor, FDoc.Size());
  UpdateScrollBars();
  EnsureVisible();
  Changed();
}

// Qt asks this before handing Tab to keyPressEvent; returning false lets the key arrive there to
// switch columns.
bool THexEditor::focusNextPrevChild(bool next) {
  if (WantTabs)
    return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void THexEditor::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const qint64 page = qint64(VisibleLines()) * BytesPerLine;
  switch (event->key()) {
    case Qt::Key_Left: MoveCursor(FCursor - 1, shift); return;
    case Qt::Key_Right: MoveCursor(FCursor + 1, shift); return;
    case Qt::Key_Up:
      if (FCursor >= BytesPerLine)
        MoveCursor(FCursor - BytesPerLine, shift);
      return;
    case Qt::Key_Down:
      // The target may equal the size, which is the append position; overwrite mode clamps it to
      // the last byte.
      if (FCursor + BytesPerLine <= FDoc.Size())
        MoveCursor(FCursor + BytesPerLine, shift);
      return;
    // Goes up by whole lines at most to the first one, so the column is kept: from offset 37 with
    // a page of 320 it moves by 32 to 5.
    case Qt::Key_PageUp: MoveCursor(FCursor - std::min(page, FCursor - FCursor % BytesPerLine), shift); return;
    case Qt::Key_PageDown: MoveCursor(FCursor + page, shift); return;
    case Qt::Key_Home: MoveCursor(ctrl ? 0 : FCursor - FCursor % BytesPerLine, shift); return;
    case Qt::Key_End:
      MoveCursor(ctrl ? FDoc.Size() : FCursor - FCursor % BytesPerLine + BytesPerLine - 1, shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (WantTabs) {
        FInCharColumn = !FInCharColumn;
        FLowNibble = false;
        Changed();
        return;
      }
      break;
    case Qt::Key_Insert:
      if (AllowInsert && !ReadOnlyView) {
        FInsertMode = !FInsertMode;
        // Clamps the cursor again, since the append position is not valid after leaving insert
        // mode; it also drops the selection.
        MoveCursor(FCursor, false);
      }
      return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      // Overwrite mode keeps the size, so there both keys are consumed without effect.
      if (FInsertMode && !ReadOnlyView && FDoc.Size() > 0)
        DeleteBytes(event->key() == Qt::Key_Backspace);
      return;
    default: break;
  }
  // Ctrl and Alt combinations are passed on to the base class, and a document without a path takes
  // no typing.
  if (!ReadOnlyView && !ctrl && !(event->modifiers() & Qt::AltModifier) && !event->text().isEmpty() &&
      !FDoc.Path().isEmpty()) {
    if (FInCharColumn) {
      const QChar c = event->text()[0];
      if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
        TypeByte(char(c.unicode()));
        return;
      }
    } else {
      const int value = HexValue(event->text());
      if (value >= 0) {
        TypeNibble(value);
        return;
      }
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}

// The offset may lie past the end of the data; MoveCursor clamps it. A point above the viewport
// counts as the top line, one below it gives a later line, so dragging down scrolls.
qint64 THexEditor::OffsetAt(const QPoint& point, bool* inChars) const {
  const Layout m = Metrics();
  const int x = point.x() + horizontalScrollBar()->value();
  const qint64 line = FTopLine + std::max(0, point.y()) / m.lineHeight;
  int column = 0;
  *inChars = x >= m.charX - m.charWidth / 2;
  if (*inChars) {
    column = (x - m.charX) / m.charWidth;
  } else {
    // Finds the last byte whose left edge is not right of x, so the gap after a group belongs to
    // the byte before it.
    for (column = BytesPerLine - 1; column > 0 && x < ByteX(m, column); --column) {
    }
  }
  column = std::clamp(column, 0, BytesPerLine - 1);
  return line * BytesPerLine + column;
}

void THexEditor::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QAbstractScrollArea::mousePressEvent(event);
  bool inChars = false;
  const qint64 offset = OffsetAt(event->position().toPoint(), &inChars);
  FInCharColumn = inChars;
  MoveCursor(offset, event->modifiers() & Qt::ShiftModifier);
}

void THexEditor::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton))
    return;
  bool inChars = false;
  // The column hit is ignored, so dragging across to the other column does not change where typing
  // goes.
  MoveCursor(OffsetAt(event->position().toPoint(), &inChars), true);
}

void THexEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexEditor::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    UpdateScrollBars();
}

void THexEditor::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), FColors.Background);
  painter.setFont(font());
  painter.translate(-horizontalScrollBar()->value(), 0);
  const Layout m = Metrics();
  // One more than the whole lines, for the line cut off at the bottom.
  const int lines = viewport()->height() / m.lineHeight + 1;
  const qint64 first = FTopLine * BytesPerLine;
  const QByteArray bytes = FDoc.Read(first, qint64(lines) * BytesPerLine);
  const QColor selection = palette().color(QPalette::Highlight);
  const QColor selectionText = palette().color(QPalette::HighlightedText);
  static const char digits[] = "0123456789ABCDEF";

  for (int row = 0; row < lines; ++row) {
    const qint64 lineStart = first + qint64(row) * BytesPerLine;
    // The empty line after a full last line appears only when the cursor is on it; an empty
    // document still shows its first line.
    if (lineStart > FDoc.Size() || (lineStart == FDoc.Size() && lineStart > 0 && FCursor < lineStart))
      break;
    const int y = row * m.lineHeight;
    painter.setPen(FColors.Offset);
    painter.drawText(Margin, y + m.ascent,
                     QStringLiteral("%1:").arg(lineStart, m.offsetDigits, 16, QLatin1Char('0')).toUpper());
    for (int column = 0; column < BytesPerLine; ++column) {
      const qint64 offset = lineStart + column;
      const bool atCursor = offset == FCursor;
      const qint64 index = offset - first;
      // Past the data only the cursor's frame is drawn, marking the append position.
      if (index >= bytes.size()) {
        if (atCursor) {
          painter.setPen(FColors.CursorFrame);
          const int x = FInCharColumn ? m.charX + column * m.charWidth : ByteX(m, column);
          painter.drawRect(x, y, (FInCharColumn ? 1 : 2) * m.charWidth - 1, m.lineHeight - 1);
        }
        break;
      }
      const quint8 value = quint8(bytes[index]);
      const bool selected = FSelStart >= 0 && offset >= FSelStart && offset <= FSelEnd;
      const bool changed = FDoc.IsChanged(offset);
      // An invalid back means no fill. The later cases override the earlier ones: cursor over
      // selection over changed over the alternating group colour.
      QColor back, text = (column / FColumnWidth) % 2 ? FColors.OddColumn : FColors.EvenColumn;
      if (changed) {
        back = FColors.ChangedBackground;
        text = FColors.ChangedText;
      }
      if (selected) {
        back = selection;
        text = selectionText;
      }
      if (atCursor) {
        back = FColors.PositionBackground;
        text = FColors.PositionText;
      }
      const int hx = ByteX(m, column);
      if (back.isValid())
        painter.fillRect(hx, y, 2 * m.charWidth, m.lineHeight, back);
      painter.setPen(text);
      const char pair[2] = {digits[value >> 4], digits[value & 15]};
      painter.drawText(hx, y + m.ascent, QString::fromLatin1(pair, 2));

      const int cx = m.charX + column * m.charWidth;
      QColor charText = changed ? FColors.ChangedText : FColors.CharacterText;
      if (selected)
        charText = selectionText;
      if (back.isValid())
        painter.fillRect(cx, y, m.charWidth, m.lineHeight, back);
      if (atCursor)
        charText = FColors.PositionText;
      painter.setPen(charText);
      const QChar shown = (value >= 0x20 && value < 0x7F) ? QChar(value) : QLatin1Char('.');
      painter.drawText(cx, y + m.ascent, QString(shown));
      if (atCursor) {
        painter.setPen(FColors.CursorFrame);
        // Only the active column gets the frame. In the hex column it spans both digits in
        // overwrite mode, and one digit in insert mode or when the low digit is due.
        if (FInCharColumn)
          painter.drawRect(cx, y, m.charWidth - 1, m.lineHeight - 1);
        else
          painter.drawRect(hx + (FLowNibble ? m.charWidth : 0), y, (FInsertMode ? 1 : 2 - FLowNibble) * m.charWidth - 1,
                           m.lineHeight - 1);
      }
    }
  }
}
