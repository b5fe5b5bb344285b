#pragma once
// The archive panel of the contents pane: a header line with the archive's
// name and the pin button "固定表示", over the entry list. While pinned the
// panel keeps its archive when the owner opens another file. Column widths
// live in the settings section "ARCList".
// Threading: UI thread.

#include <QFrame>

class QLabel;
class QToolButton;
class TArcListView;

class TArchiveView : public QFrame {
  Q_OBJECT

public:
  explicit TArchiveView(QWidget* parent = nullptr);
  ~TArchiveView() override;

  // Pinned: true, nothing changes. Else lists the archive; true when it can
  // be extracted. An empty name (or a refused file) empties the panel and
  // releases the pin.
  bool Open(const QString& fileName);
  bool Pinned() const { return FPinned; }
  void SetPinned(bool pinned) { FPinned = pinned; }
  bool PinButtonDown() const;

  TArcListView* ArcList() const { return FList; }
  QLabel* Header() const { return FCaption; }
  QToolButton* PinButton() const { return FPinButton; }

Q_SIGNALS:
  void FocusChange();

private:
  void ReadWidths();
  void WriteWidths();

  QLabel* FCaption;
  QToolButton* FPinButton;
  TArcListView* FList;
  bool FPinned = false;
};
