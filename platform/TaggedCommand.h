#pragma once
// Commands of a form are menu items and tool buttons that carry an integer
// Tag in data(); each owner has one handler per group of commands that reads
// the Tag back from the item it is given. The explorer window and the
// contents viewers bind their items the same way through ConnectCommand.
// UI thread only.

#include <QAction>

inline int MenuTag(const QAction* action) { return action ? action->data().toInt() : 0; }
inline void SetMenuTag(QAction* action, int tag) { action->setData(tag); }

// item's triggered signal runs (owner->*handler)(item).
template <class Owner>
void ConnectCommand(QAction* item, Owner* owner, void (Owner::*handler)(QAction*)) {
  QObject::connect(item, &QAction::triggered, owner, [owner, handler, item] { (owner->*handler)(item); });
}
