#pragma once
// One panel of the window's status bar: framed apart from its neighbours,
// at its own width while there is room, narrower when the window is, with
// the text cut short with "…" (the whole text then shows as a tooltip). A
// panel that keeps its whole text never gets narrower than the text.
// UI thread only.

#include <QLabel>

class TStatusPanel : public QLabel {
  Q_OBJECT
public:
  TStatusPanel(int designedWidth, QWidget* parent);

  // The panel gives up no part of its text when space runs short.
  void SetKeepsWholeText(bool on);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as the panel shows it now: whole, or cut short with "…".
  QString ShownText() const;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  int TextWidth() const;
  QRect TextArea() const;

  int FDesignedWidth;
  bool FKeepsWholeText = false;
};
