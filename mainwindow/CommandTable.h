#pragma once
// The shape of one row of the explorer window's command table: where an
// item sits (the object name of its menu, popup or bar), what it is called,
// its caption, Tag, handler, shortcut and check behaviour. The window keeps
// its rows in one static table, in menu order, and builds every menu, popup
// and tool button from it. Pure declarations; any thread.

#include "mainwindow/CommandTags.h"

#include <QKeyCombination>

#include <type_traits>

class QAction;
class TFKivo;

using TCommandHandler = void (TFKivo::*)(QAction*);

struct TCommandRow {
  enum Kind : unsigned char { Item, Menu, Separator, Button };
  enum Flag : unsigned char {
    Checkable = 1,
    // Its subsystem is not part of the program yet: shown, disabled.
    Later = 2,
    // Opens a modal window: runs once the menu has closed and the event
    // that chose it has returned.
    Modal = 4,
    Hidden = 8,
  };

  Kind kind = Item;
  const char* parent = nullptr;  // object name of the menu or bar it is added to
  const char* name = nullptr;    // object name; separators may have none
  const char* caption = nullptr;
  int tag = 0;
  TCommandHandler handler = nullptr;  // none: another part connects it
  QKeyCombination shortcut{};
  int group = 0;  // radio group (checkable, exclusive); 0 for none
  unsigned char flags = 0;
  const char* hint = nullptr;  // tool buttons: tooltip and status text
  int image = -1;              // tool buttons: toolbar image

  constexpr bool Has(Flag flag) const { return (flags & flag) != 0; }
  constexpr TCommandRow With(Flag flag) const {
    TCommandRow row = *this;
    row.flags |= flag;
    return row;
  }
  constexpr TCommandRow Key(QKeyCombination key) const {
    TCommandRow row = *this;
    row.shortcut = key;
    return row;
  }
  constexpr TCommandRow Radio(int radioGroup) const {
    TCommandRow row = With(Checkable);
    row.group = radioGroup;
    return row;
  }
};

namespace CommandRows {
template <class TagT>
constexpr int TagValue(TagT tag) {
  if constexpr (std::is_enum_v<TagT>)
    return static_cast<int>(tag);
  else
    return tag;
}

template <class TagT>
constexpr TCommandRow Item(const char* parent, const char* name, const char* caption, TagT tag,
                           TCommandHandler handler) {
  TCommandRow row;
  row.parent = parent;
  row.name = name;
  row.caption = caption;
  row.tag = TagValue(tag);
  row.handler = handler;
  return row;
}

constexpr TCommandRow SubMenu(const char* parent, const char* name, const char* caption) {
  TCommandRow row;
  row.kind = TCommandRow::Menu;
  row.parent = parent;
  row.name = name;
  row.caption = caption;
  return row;
}

constexpr TCommandRow Separator(const char* parent, const char* name = nullptr) {
  TCommandRow row;
  row.kind = TCommandRow::Separator;
  row.parent = parent;
  row.name = name;
  return row;
}

template <class TagT>
constexpr TCommandRow Button(const char* name, const char* caption, const char* hint, TagT tag, TCommandHandler handler,
                             int image) {
  TCommandRow row = Item("ToolBar1", name, caption, tag, handler);
  row.kind = TCommandRow::Button;
  row.hint = hint;
  row.image = image;
  return row;
}
}  // namespace CommandRows
