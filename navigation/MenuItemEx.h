#pragma once
// A menu item that carries a folder or file path besides its Tag.
// UI thread only.

#include "platform/TaggedCommand.h"

class TMenuItemEx : public QAction {
  Q_OBJECT
public:
  using QAction::QAction;
  QString Path;
};
