#pragma once
// The explorer window's own keys of the settings file as one value: each
// key with its default, read with every number brought into its range (a
// hostile or damaged file must not give a window that cannot be used), and
// written back. The window reads a TKivoSettings, applies it, and fills one
// from its state to save. Pure logic; any thread.

#include "mainwindow/CommandTags.h"
#include "mainwindow/WindowModes.h"

#include <QRect>
#include <QString>

#include <array>

class ProfileFile;

struct TKivoSettings {
  // Coordinates and sizes beyond this are no window's (and overflow in sums).
  static constexpr int kMaxExtent = 32767;

  // "Window"
  int Left = 124, Top = 102, Width = 776, Height = 536;
  int State = 0;  // 0 normal, 1 minimised, 2 maximised
  int TreeWidth = 200;
  int ThumbHeight = 200;
  // "FileList": name, size, type and date columns.
  std::array<int, 4> ColumnsWidth{194, 86, 142, 116};
  // "ModeInfo": the bars and list sizes of the modes (Modes.Mode is unused).
  TWindowModes Modes;
  // "Custom"
  bool ISearchBar = false, ThumbView = false, ToolCaption = true;
  bool LastAccess = true;
  QString InitFolder, LastFolder;
  int ArcHeight = 200;
  ViewStyle Style = ViewStyle::Details;
  WindowMode Mode = WindowMode::Vertical;
  // "Custom", written by the options dialog.
  QString GrepExe;
  int SlideTick = 3;  // seconds
  bool BuildViewer = false, ShowFolderSize = false;
  // "Menu.Visible"
  bool ShowFileCut = true, ShowReExt = true, ShowISearchBar = false, ShowThumbView = false;
  bool SelectChange = true;
  // "Thumbnail": the automatic thumbnail rule.
  bool AutoThumbnail = false, IncludeDir = true, AutoImage = true, AutoText = false, AutoMovie = false,
       AutoHtml = false;
  ViewStyle AutoViewStyle = ViewStyle::Thumbnails;

  // Every key; missing and unusable values give the defaults above.
  void Load(const ProfileFile& ini);
  // The keys the options dialog writes ("Custom" and "Thumbnail").
  void LoadCustom(const ProfileFile& ini);
  // The keys the window writes when it closes.
  void Save(ProfileFile& ini) const;
  // Fits the window into the screen area available and the sizes inside it
  // into the window: a width or height no larger than the area, a position
  // that keeps the window on it, a tree that leaves room for the list.
  void FitTo(const QRect& available);
};
