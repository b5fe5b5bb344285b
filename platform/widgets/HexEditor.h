#pragma once
// THexEditor is the hex grid of the dump viewer: 16 bytes a line, a
// hexadecimal offset column with ":", the hexadecimal bytes in column groups
// of ColumnWidth bytes with alternating colours, and a character column.
// Bytes are edited in either column, in overwrite or (with AllowInsert)
// insert mode; Insert switches the mode, Tab (with WantTabs) the column.
// The data is a HexDocument, so any file opens at once and only the lines
// on screen are ever read.
//
// Threading: UI thread only; searches run on a snapshot (HexDocument).

#include "platform/widgets/HexDocument.h"

#include <QAbstractScrollArea>
#include <QColor>

struct HexColors {
  QColor Background;
  QColor ChangedBackground;
  QColor ChangedText;
  QColor CursorFrame;
  QColor EvenColumn;
  QColor OddColumn;
  QColor Offset;
  QColor PositionBackground;
  QColor PositionText;
  QColor CharacterText;
};

class THexEditor : public QAbstractScrollArea {
  Q_OBJECT

public:
  static constexpr int BytesPerLine = 16;

  explicit THexEditor(QWidget* parent = nullptr);

  // False when path is not a readable regular file (or empty); the grid is
  // then empty.
  bool LoadFromFile(const QString& path);
  // Hands the data to write a chunk at a time (HexSnapshot::WriteTo).
  bool SaveToStream(const std::function<bool(const QByteArray& chunk)>& write) const;
  qint64 DataSize() const { return FDoc.Size(); }
  HexDocument& Document() { return FDoc; }

  qint64 GetCursorPos() const { return FCursor; }
  // Moves the cursor; strict refuses offsets outside 0 .. size - 1.
  bool Seek(qint64 offset, bool strict);
  // The selection runs from start to end inclusive; setting the start moves
  // the cursor there.
  void SetSelStart(qint64 offset);
  void SetSelEnd(qint64 offset);
  bool HasSelection() const { return FSelStart >= 0; }
  qint64 SelStart() const { return FSelStart; }
  qint64 SelEnd() const { return FSelEnd; }

  bool Modified() const { return FDoc.Modified(); }
  void SetModified(bool modified);
  bool CanUndo() const { return FDoc.CanUndo(); }
  void Undo();

  int ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(int bytes);
  bool ReadOnlyView = false;
  bool AllowInsert = true;
  bool WantTabs = false;

  const HexColors& Colors() const { return FColors; }
  void SetColors(const HexColors& colors);

Q_SIGNALS:
  // Cursor, selection, data or mode changed.
  void StateChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  struct Layout {
    int charWidth, lineHeight, ascent, offsetDigits, hexX, charX, width;
  };
  Layout Metrics() const;
  int ByteX(const Layout& m, int column) const;
  qint64 LineCount() const;
  int VisibleLines() const;
  void UpdateScrollBars();
  void EnsureVisible();
  void MoveCursor(qint64 offset, bool extend);
  qint64 OffsetAt(const QPoint& point, bool* inChars) const;
  void TypeNibble(int value);
  void TypeByte(char byte);
  void DeleteBytes(bool before);
  void Changed();

  HexDocument FDoc;
  HexColors FColors;
  int FColumnWidth = 2;
  qint64 FCursor = 0;
  bool FLowNibble = false;
  bool FInCharColumn = false;
  bool FInsertMode = false;
  qint64 FSelStart = -1;
  qint64 FSelEnd = -1;
  qint64 FAnchor = 0;
  qint64 FTopLine = 0;
  qint64 FScrollScale = 1;
};
