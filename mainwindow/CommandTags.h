#pragma once
// The integer Tags of the explorer window's commands, by handler, and the
// window's numbered choices (modes, view styles, contents choices). The
// values are the ones stored in the settings file and carried by the menu
// items, so they never change. Pure declarations; any thread.

enum class WindowMode : int {
  Capture = -1,         // SetWindowMode(Capture) only remembers the present mode's bars and list size
  Horizontal = 0,       // "通常表示（横）(&H)": list above the pane
  Vertical = 1,         // "通常表示（縦）(&V)": list left of the pane
  ListAndContents = 2,  // "リスト＆コンテンツ(&L)": no tree
  ContentsOnly = 3,     // "コンテンツのみ(&C)"
  None = 999,           // before the first mode is set
};

enum class ViewStyle : int {
  LargeIcons = 0,
  Thumbnails = 1,
  Catalog = 2,
  Details = 3,
  Next = 4,  // F12 and the style button: the style after the present one
};

// The "コンテンツ(&C)" radio items: how the focused file is shown.
enum class ContentChoice : int { ByExtension = 0, AsText = 1, AsDump = 2 };

// MenuFileClick.
enum class FileTag : int {
  NewFolder = 1,
  NewFile = 2,
  Save = 3,
  SaveAs = 4,
  NewWindow = 5,
  Find = 6,
  Grep = 7,
  AddOftenDir = 8,
  Catalog = 9,
  Setup = 10,
  Exit = 11,
  Paste = 20,
  ThumbPrint = 21,
  SelectAll = 22,
  ThumbDisable = 23,
  ThumbHtml = 24,
  SelectChange = 111,
};

// MenuShowClick.
enum class ShowTag : int {
  SlideShow = 8,
  Refresh = 9,
  ModeHorizontal = 10,  // 10-13: window modes 0-3
  ModeVertical = 11,
  ModeListAndContents = 12,
  ModeContentsOnly = 13,
  ToolBar = 20,
  AddressBar = 21,
  ISearchBar = 22,
  StatusBar = 23,
  ContentsView = 24,
  ThumbView = 25,
  AutoContents = 26,
  ToolCaptions = 27,
  SortByName = 30,  // 30-33: name, type, size, date
  SortByType = 31,
  SortBySize = 32,
  SortByDate = 33,
  StyleLargeIcons = 40,  // 40-43: view styles 0-3
  StyleThumbnails = 41,
  StyleCatalog = 42,
  StyleDetails = 43,
  NextStyle = 100,
  ThumbUpdate = 110,
};

// MenuMoveClick.
enum class MoveTag : int {
  Drive = -1,
  Back = 1,
  Forward = 2,
  Up = 3,
  Desktop = 4,
  MyDocuments = 5,
  Network = 6,
  Windows = 7,
  Programs = 8,
  Favorites = 9,
  SendTo = 10,
};

// MenuToolClick.
enum class ToolTag : int {
  Compress = 1,
  Extract = 2,
  FileCut = 3,
  CopyName = 6,
  CopyPath = 7,
  CopyLink = 8,
  CaseChange = 11,
  ReExt = 12,
  AttrChange = 13,
  DateChange = 14,
  Serial = 15,
  ToBmp = 16,
  ToJpg = 17,
  ToPng = 18,
  BatchPrint = 19,
};

// MenuHelpClick.
enum class HelpTag : int { Topics = 1, BugReport = 2, EnvInfo = 3, CheckUpdate = 4, Version = 5 };

// The mode a window-mode command chooses, and the style a style command shows.
constexpr WindowMode ModeOf(ShowTag tag) { return WindowMode(int(tag) - int(ShowTag::ModeHorizontal)); }
constexpr ViewStyle StyleOf(ShowTag tag) { return ViewStyle(int(tag) - int(ShowTag::StyleLargeIcons)); }
