#pragma once
// The window modes and what each remembers: modes 0-2 share the toolbar,
// status bar, address bar, contents pane and automatic pane switches; mode
// 3 (contents only) has its own toolbar and status bar switches; each of
// modes 0-2 keeps its list size. Pure logic; UI thread.

#include "mainwindow/CommandTags.h"

struct TBarStates {
  bool ToolBar = true;
  bool StatusBar = true;
  bool AddressBar = true;
  bool ContentsView = true;
  bool AutoCont = false;
  bool operator==(const TBarStates&) const = default;
};

class TWindowModes {
public:
  static constexpr int kDefaultWidth0 = 202;
  static constexpr int kDefaultWidth1 = 382;
  static constexpr int kDefaultHeight0 = 146;

  // "WindowMode" as stored: only 0, 1 and 2 are taken, anything else is 1.
  static WindowMode StoredMode(int value) {
    return value >= 0 && value <= 2 ? WindowMode(value) : WindowMode::Vertical;
  }

  // Captures the present mode's switches (checked) and its list extent
  // (listExtent < 0 when the pane is hidden, so the size is kept).
  void Remember(const TBarStates& checked, int listExtent);
  // Keeps the list extent the user gave mode m.
  void KeepListExtent(WindowMode m, int listExtent);
  // The switches mode m is shown with.
  TBarStates BarsFor(WindowMode m) const;
  // The list extent a mode places next to the pane (0 for mode 3).
  int ListExtent(WindowMode m) const;
  // Sizes at least as large as the area they sit in fall back to defaults.
  void CorrectSizes(int rightWidth, int rightHeight, int clientWidth);

  WindowMode Mode = WindowMode::None;
  bool ToolBar0 = true, StatusBar0 = true, AddressBar = true, ContentsView = true, AutoCont = false;
  bool ToolBar1 = false, StatusBar1 = false;
  int Width0 = kDefaultWidth0, Width1 = kDefaultWidth1, Height0 = kDefaultHeight0;
};
