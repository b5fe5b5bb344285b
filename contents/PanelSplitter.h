#pragma once
// A thin bar under a top-aligned panel of fixed height: dragging it changes
// the panel's height, never below MinimumSize().
// Threading: UI thread.

#include <QFrame>
#include <QPointer>

class TPanelSplitter : public QFrame {
  Q_OBJECT
public:
  TPanelSplitter(QWidget* panel, QWidget* parent);
  int MinimumSize() const { return 30; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  QPointer<QWidget> FPanel;
  int FStartY = 0;
  int FStartHeight = 0;
};
