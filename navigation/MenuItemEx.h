#pragma once
// A menu item that carries a folder or file path, and the integer Tag by
// which the window's handlers tell their commands apart (kept in data()).
// UI thread only.

#include <QAction>

class TMenuItemEx : public QAction {
  Q_OBJECT
public:
  using QAction::QAction;
  QString Path;
};

inline int MenuTag(const QAction* action) { return action ? action->data().toInt() : 0; }
inline void SetMenuTag(QAction* action, int tag) { action->setData(tag); }
