#pragma once
// The archive panel of the contents pane: a header line with the archive's
// name and the pin button "固定表示", over the entry list. While pinned the
// panel keeps its archive when the owner opens another file. Column widths
// live in the settings section "ARCList".
// Threading: UI thread; the list reads the archive on a worker, and Listed
// tells when it is done.

#include <QFrame>

class QLabel;
class QToolButton;
class TArcListView;

class TArchiveView : public QFrame {
  Q_OBJECT

public:
  explicit TArchiveView(QWidget* parent = nullptr);
  ~TArchiveView() override;

  // Pinned: true, nothing changes. Else starts listing the archive; true
  // while it is read or when it can be extracted. An empty name, or a file
  // refused now or when the reading ends, empties the header and releases
  // the pin.
  bool Open(const QString& fileName);
  bool Pinned() const { return FPinned; }
  void SetPinned(bool pinned) { FPinned = pinned; }
  bool PinButtonDown() const;

  TArcListView* ArcList() const { return FList; }
  QLabel* Header() const { return FCaption; }
  QToolButton* PinButton() const { return FPinButton; }

Q_SIGNALS:
  void FocusChange();
  // The list's reading ended (false: nothing could be shown).
  void Listed(bool listed);
  // A line for the status bar.
  void Message(const QString& text);

private:
  void Refused();
  void ReadWidths();
  void WriteWidths();

  QLabel* FCaption;
  QToolButton* FPinButton;
  TArcListView* FList;
  bool FPinned = false;
};
