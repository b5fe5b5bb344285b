#include "mainwindow/WindowModes.h"

void TWindowModes::Remember(const TBarStates& checked, int listExtent) {
  if (Mode < 3) {
    ToolBar0 = checked.ToolBar;
    StatusBar0 = checked.StatusBar;
    AddressBar = checked.AddressBar;
    ContentsView = checked.ContentsView;
    AutoCont = checked.AutoCont;
  }
  switch (Mode) {
    case 0:
      if (listExtent >= 0)
        Height0 = listExtent;
      break;
    case 1:
      if (listExtent >= 0)
        Width0 = listExtent;
      break;
    case 2:
      if (listExtent >= 0)
        Width1 = listExtent;
      break;
    case 3:
      ToolBar1 = checked.ToolBar;
      StatusBar1 = checked.StatusBar;
      break;
    default:
      break;
  }
}

TBarStates TWindowModes::BarsFor(int m) const {
  if (m == 3)
    return {ToolBar1, StatusBar1, false, true, false};
  return {ToolBar0, StatusBar0, AddressBar, ContentsView, AutoCont};
}

int TWindowModes::ListExtent(int m) const {
  switch (m) {
    case 0: return Height0;
    case 1: return Width0;
    case 2: return Width1;
    default: return 0;
  }
}

void TWindowModes::CorrectSizes(int rightWidth, int rightHeight, int clientWidth) {
  if (Width0 >= rightWidth || Width0 <= 0)
    Width0 = kDefaultWidth0;
  if (Width1 >= clientWidth || Width1 <= 0)
    Width1 = kDefaultWidth1;
  if (Height0 >= rightHeight || Height0 <= 0)
    Height0 = kDefaultHeight0;
}
