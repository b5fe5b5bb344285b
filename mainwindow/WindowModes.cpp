/*
 * Carries switch states and list sizes across window modes. Remember files the current state under
 * Mode, and BarsFor and ListExtent hand back what a given mode is to show. Since Remember picks
 * the slot from Mode, call it before Mode changes, or the old mode's state lands in the new mode's
 * slot.
 */
#include "mainwindow/WindowModes.h"

void TWindowModes::Remember(const TBarStates& checked, int listExtent) {
  if (Mode != WindowMode::ContentsOnly && Mode != WindowMode::None) {
    ToolBar0 = checked.ToolBar;
    StatusBar0 = checked.StatusBar;
    AddressBar = checked.AddressBar;
    ContentsView = checked.ContentsView;
    AutoCont = checked.AutoCont;
  }
  if (Mode == WindowMode::ContentsOnly) {
    ToolBar1 = checked.ToolBar;
    StatusBar1 = checked.StatusBar;
  }
  KeepListExtent(Mode, listExtent);
}

void TWindowModes::KeepListExtent(WindowMode m, int listExtent) {
  // Zero passes this test and is stored; CorrectSizes replaces it with the default.
  if (listExtent < 0)
    return;
  switch (m) {
    case WindowMode::Horizontal: Height0 = listExtent; break;
    case WindowMode::Vertical: Width0 = listExtent; break;
    case WindowMode::ListAndContents: Width1 = listExtent; break;
    default: break;
  }
}

TBarStates TWindowModes::BarsFor(WindowMode m) const {
  if (m == WindowMode::ContentsOnly)
    return {ToolBar1, StatusBar1, false, true, false};
  return {ToolBar0, StatusBar0, AddressBar, ContentsView, AutoCont};
}

int TWindowModes::ListExtent(WindowMode m) const {
  switch (m) {
    case WindowMode::Horizontal: return Height0;
    case WindowMode::Vertical: return Width0;
    case WindowMode::ListAndContents: return Width1;
    default: return 0;
  }
}

void TWindowModes::CorrectSizes(int rightWidth, int rightHeight, int clientWidth) {
  // With rightWidth 400, a Width0 of 400 becomes 202 and 399 stays.
  if (Width0 >= rightWidth || Width0 <= 0)
    Width0 = kDefaultWidth0;
  if (Width1 >= clientWidth || Width1 <= 0)
    Width1 = kDefaultWidth1;
  if (Height0 >= rightHeight || Height0 <= 0)
    Height0 = kDefaultHeight0;
}
