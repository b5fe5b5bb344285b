#pragma once
// TFTextEditor ("テキストエディタ") is the contents viewer for text: a plain
// editor control where the file is shown, edited, searched, printed and
// saved in the encoding, byte-order mark and line ends it was read with
// (TextCodec). Files holding zero bytes, or too large to be read whole, are
// shown read-only in the read-only colour.
//
// Loading reads at most LoadLimit bytes (a focused file is read only if it
// is a regular file) and hands the text to the control in slices on later
// turns of the event loop, so the first screen paints at once and a large
// file never holds the window; the control is read-only until the last
// slice is in.
//
// Threading: UI thread only.

#include "contents/TextCodec.h"
#include "contents/UContentsView.h"

#include <QColor>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QTimer;

class TFTextEditor : public TContentsView {
  Q_OBJECT

public:
  static constexpr qint64 LoadLimit = qint64(64) << 20;

  // statusPanel may be null.
  TFTextEditor(QWidget* owner, QLabel* statusPanel);
  ~TFTextEditor() override;

  bool LoadFile(const QString& path) override;
  void Save() override;
  void SaveAs() override;
  void Print() override;
  bool CanPrint() const override { return true; }
  bool CanSave() const override { return true; }
  bool CanSaveAs() const override { return true; }

  // Writes the text to path in the format it was read with; false (after
  // the warning) when it could not be written.
  bool WriteFile(const QString& path);

  QPlainTextEdit* Memo1;

  bool ReadOnly() const { return FReadOnly; }
  bool Modified() const;
  bool Loading() const;
  const TextFormat& Format() const { return FFormat; }
  // The text as it will be written (line ends as "\n").
  QString Text();
  QColor TextColor() const { return FTextColor; }
  QColor ReadOnlyColor() const { return FReadOnlyColor; }

protected:
  void ActionClick(int tag) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void ReadSettings();
  void SetWordWrap(bool on);
  void SetTabStops();
  void SearchDialog();
  void FindNext();
  void ChooseFont();
  void FeedSlice();
  void FinishLoading();
  void ShowCaret();

  QLabel* FStatusPanel;
  QTimer* FFeed;
  QString FPending;
  qsizetype FPendingAt = 0;
  QString FCurrentFile;
  bool FLoaded = false;
  bool FReadOnly = false;
  bool FWordWrap = false;
  TextFormat FFormat;
  QString FSearchText;
  int FTabSize = 4;
  QColor FTextColor;
  QColor FReadOnlyColor;
};
