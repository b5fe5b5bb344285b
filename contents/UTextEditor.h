#pragma once
// TFTextEditor ("テキストエディタ") is the contents viewer for text: a plain
// editor control where the file is shown, edited, searched, printed and
// saved in the encoding, byte-order mark and line ends it was read with
// (TextCodec). Files holding zero bytes, or too large to be read whole, are
// shown read-only in the read-only colour.
//
// Loading opens only regular files and reads at most LoadLimit bytes; a
// file holding zero bytes (not text) at most BinaryLimit. Files larger than
// SyncLimit are read and decoded on a worker thread. The text reaches the
// control in slices on later turns of the event loop, so the first screen
// paints at once and a large file never holds the window; the control is
// read-only until the last slice is in.
//
// Threading: UI thread only; the loader thread only reads and decodes.

#include "platform/TextCodec.h"
#include "contents/UContentsView.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QThread;
class QTimer;

class TFTextEditor : public TContentsView {
  Q_OBJECT

public:
  static constexpr qint64 LoadLimit = qint64(64) << 20;
  static constexpr qint64 BinaryLimit = qint64(8) << 20;
  static constexpr qint64 SyncLimit = qint64(4) << 20;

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
  struct Loaded {
    QString text;
    TextFormat format;
    bool readOnly = false;
    bool ok = false;
  };
  // Reads and decodes the file; any thread.
  static Loaded ReadText(const QString& path);
  void ShowLoaded(int generation, const Loaded& loaded);
  // Waits for the loader and puts every slice in.
  void CompleteLoading();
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
  int FGeneration = 0;
  bool FWaiting = false;
  QPointer<QThread> FLoader;
  QList<QPointer<QThread>> FLoaders;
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
