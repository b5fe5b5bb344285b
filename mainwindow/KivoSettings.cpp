/*
 * Moves settings between the settings file and a TKivoSettings, mostly through tables that pair a
 * section and key with a member pointer. Load resets the object, reads the tables and ends with
 * LoadCustom, which re-reads just the options dialog's values when called alone. Save writes the
 * window's own state and leaves the ReadOnly keys untouched. FitTo works on loaded values and
 * adapts them to the screen space at hand.
 */
#include "mainwindow/KivoSettings.h"

#include "platform/ProfileFile.h"

namespace {
constexpr char kWindow[] = "Window";
constexpr char kFileList[] = "FileList";
constexpr char kModeInfo[] = "ModeInfo";
constexpr char kCustom[] = "Custom";
constexpr char kMenuVisible[] = "Menu.Visible";
constexpr char kThumbnail[] = "Thumbnail";
// The names above are sections; this one and the next two are keys.
constexpr char kViewStyle[] = "ViewStyle";
constexpr char kWindowMode[] = "WindowMode";
constexpr char kContentsView[] = "ContentsView";
constexpr int kMax = TKivoSettings::kMaxExtent;

using S = TKivoSettings;

// Whether the window writes the key back or only reads it.
enum Access { ReadWrite, ReadOnly };

// A value below lo takes the default; one above hi becomes hi, or the
// default for a key whose values are a set.
enum Above { ToHigh, ToDefault };

// One integer setting: where it is stored, the field that holds it, and its range with both ends
// included.
struct IntKey {
  const char* section;
  const char* key;
  int S::*field;
  int lo, hi;
  Above above;
  Access access;
};

// State is a set of three values, so a stored 7 falls back to the default, while a Width above
// kMax is cut to kMax. Left and Top may be negative, as on a screen to the left of or above the
// main one.
const IntKey kIntKeys[] = {
    {kWindow, "Left", &S::Left, -kMax, kMax, ToHigh, ReadWrite},
    {kWindow, "Top", &S::Top, -kMax, kMax, ToHigh, ReadWrite},
    {kWindow, "Width", &S::Width, 1, kMax, ToHigh, ReadWrite},
    {kWindow, "Height", &S::Height, 1, kMax, ToHigh, ReadWrite},
    {kWindow, "State", &S::State, 0, 2, ToDefault, ReadWrite},
    {kWindow, "TreeWidth", &S::TreeWidth, 10, kMax, ToHigh, ReadWrite},
    {kWindow, "ThumbHeight", &S::ThumbHeight, 0, kMax, ToHigh, ReadWrite},
    {kCustom, "ArcHeight", &S::ArcHeight, 0, kMax, ToHigh, ReadWrite},
};

// The options dialog's numbers: re-read after the dialog, never written here.
const IntKey kCustomIntKeys[] = {
    {kCustom, "SlideTick", &S::SlideTick, 1, 3600, ToHigh, ReadOnly},
};

struct BoolKey {
  const char* section;
  const char* key;
  bool S::*field;
  Access access;
};

// ReadOnly rows are loaded but skipped by Save, so what the file holds for them stays as it is.
const BoolKey kBoolKeys[] = {
    {kCustom, "ISearchBar", &S::ISearchBar, ReadWrite},
    {kCustom, "ThumbView", &S::ThumbView, ReadWrite},
    {kCustom, "ToolCaption", &S::ToolCaption, ReadWrite},
    {kCustom, "LastAccess", &S::LastAccess, ReadOnly},
    {kMenuVisible, "FileCut", &S::ShowFileCut, ReadOnly},
    {kMenuVisible, "ReExt", &S::ShowReExt, ReadOnly},
    {kMenuVisible, "ISearchBar", &S::ShowISearchBar, ReadOnly},
    {kMenuVisible, "ThumbView", &S::ShowThumbView, ReadOnly},
    {kMenuVisible, "SelectChange", &S::SelectChange, ReadOnly},
};

// Kept apart from kBoolKeys so that LoadCustom can refresh these without overwriting the window's
// own bar settings. Save does not walk this table.
const BoolKey kCustomBoolKeys[] = {
    {kCustom, "BuildViewer", &S::BuildViewer, ReadOnly},
    {kCustom, "ShowFolderSize", &S::ShowFolderSize, ReadOnly},
    {kThumbnail, "AutoThumbnail", &S::AutoThumbnail, ReadOnly},
    {kThumbnail, "IncludeDir", &S::IncludeDir, ReadOnly},
    {kThumbnail, "AutoImage", &S::AutoImage, ReadOnly},
    {kThumbnail, "AutoText", &S::AutoText, ReadOnly},
    {kThumbnail, "AutoMovie", &S::AutoMovie, ReadOnly},
    {kThumbnail, "AutoHtml", &S::AutoHtml, ReadOnly},
};

// The bars and list sizes of the window modes.
struct ModeBoolKey {
  // No section is needed, as these rows are read and written under kModeInfo.
  const char* key;
  bool TWindowModes::*field;
};
const ModeBoolKey kModeBools[] = {
    {"ToolBar0", &TWindowModes::ToolBar0},     {"ToolBar1", &TWindowModes::ToolBar1},
    {"StatusBar0", &TWindowModes::StatusBar0}, {"StatusBar1", &TWindowModes::StatusBar1},
    {"AddressBar", &TWindowModes::AddressBar}, {kContentsView, &TWindowModes::ContentsView},
    {"AutoCont", &TWindowModes::AutoCont},
};
struct ModeIntKey {
  const char* key;
  int TWindowModes::*field;
};
// Height0 is stored as "Height", without the digit; renaming the key would lose the stored value.
const ModeIntKey kModeInts[] = {
    {"Width0", &TWindowModes::Width0}, {"Width1", &TWindowModes::Width1}, {"Height", &TWindowModes::Height0}};

QString Key(const char* key) { return QString::fromLatin1(key); }

QString ColumnKey(int column) { return QStringLiteral("ColumnsWidth%1").arg(column); }

// The field's present value serves as the default, so it must be set before the call. When
// LoadCustom runs alone, that is the value in use, not the built-in one. For SlideTick (1 to
// 3600), 5000 becomes 3600, 60 is taken and 0 leaves the field unchanged.
void ReadInts(const ProfileFile& ini, S& s, const IntKey* begin, const IntKey* end) {
  for (const IntKey* k = begin; k != end; ++k) {
    const int value = ini.ReadInteger(Key(k->section), Key(k->key), s.*k->field);
    if (value > k->hi)
      s.*k->field = k->above == ToHigh ? k->hi : s.*k->field;
    else if (value >= k->lo)
      s.*k->field = value;
  }
}

void ReadBools(const ProfileFile& ini, S& s, const BoolKey* begin, const BoolKey* end) {
  for (const BoolKey* k = begin; k != end; ++k)
    s.*k->field = ini.ReadBool(Key(k->section), Key(k->key), s.*k->field);
}
}  // namespace

// Starts from a fresh object because the reads below use the fields as their defaults; otherwise a
// missing key would keep a value from an earlier load.
void TKivoSettings::Load(const ProfileFile& ini) {
  *this = TKivoSettings();
  ReadInts(ini, *this, std::begin(kIntKeys), std::end(kIntKeys));
  ReadBools(ini, *this, std::begin(kBoolKeys), std::end(kBoolKeys));
  // Unlike the table keys, a value below the range is raised to the limit instead of taking the
  // default: -5 becomes 0.
  for (int i = 0; i < int(ColumnsWidth.size()); ++i)
    ColumnsWidth[i] = qBound(0, ini.ReadInteger(Key(kFileList), ColumnKey(i), ColumnsWidth[i]), kMax);

  for (const ModeBoolKey& k : kModeBools)
    Modes.*k.field = ini.ReadBool(Key(kModeInfo), Key(k.key), Modes.*k.field);
  // The start may ask for another pane state than the one last closed with.
  Modes.ContentsView = ini.ReadBool(Key(kModeInfo), QStringLiteral("InitContentsView"), Modes.ContentsView);
  for (const ModeIntKey& k : kModeInts)
    Modes.*k.field = qBound(0, ini.ReadInteger(Key(kModeInfo), Key(k.key), Modes.*k.field), kMax);

  InitFolder = ini.ReadString(Key(kCustom), QStringLiteral("InitFolder"), InitFolder);
  LastFolder = ini.ReadString(Key(kCustom), QStringLiteral("LastFolder"), LastFolder);
  // InitViewStyle wins over ViewStyle, which wins over the default. With 1 and 3 stored, the
  // window starts in style 1.
  const int style = ini.ReadInteger(Key(kCustom), QStringLiteral("InitViewStyle"),
                                    ini.ReadInteger(Key(kCustom), Key(kViewStyle), int(Style)));
  // The value 4 is ViewStyle::Next, a command and not a style, so it also ends up as Details.
  Style = style >= 0 && style <= 3 ? ViewStyle(style) : ViewStyle::Details;
  Mode = TWindowModes::StoredMode(ini.ReadInteger(Key(kCustom), Key(kWindowMode), int(Mode)));
  LoadCustom(ini);
}

// Touches only fields that Save does not write, so calling it in a running window cannot undo
// changes still to be saved.
void TKivoSettings::LoadCustom(const ProfileFile& ini) {
  GrepExe = ini.ReadString(Key(kCustom), QStringLiteral("GrepExe"), GrepExe);
  ReadInts(ini, *this, std::begin(kCustomIntKeys), std::end(kCustomIntKeys));
  ReadBools(ini, *this, std::begin(kCustomBoolKeys), std::end(kCustomBoolKeys));
  // Stored as 0 thumbnails, 1 catalog.
  AutoViewStyle = ini.ReadInteger(Key(kThumbnail), QStringLiteral("AutoViewStyle"), 0) == 1 ? ViewStyle::Catalog
                                                                                            : ViewStyle::Thumbnails;
}

// InitFolder, InitViewStyle and InitContentsView are not written, so a start choice in the file
// keeps its priority at the next Load.
void TKivoSettings::Save(ProfileFile& ini) const {
  // Declared first so that it lives until the end of the function and spans all the writes.
  ProfileUpdate update(ini);
  for (const IntKey& k : kIntKeys)
    if (k.access == ReadWrite)
      ini.WriteInteger(Key(k.section), Key(k.key), this->*k.field);
  for (int i = 0; i < int(ColumnsWidth.size()); ++i)
    ini.WriteInteger(Key(kFileList), ColumnKey(i), ColumnsWidth[i]);
  for (const ModeBoolKey& k : kModeBools)
    ini.WriteBool(Key(kModeInfo), Key(k.key), Modes.*k.field);
  for (const ModeIntKey& k : kModeInts)
    ini.WriteInteger(Key(kModeInfo), Key(k.key), Modes.*k.field);
  for (const BoolKey& k : kBoolKeys)
    if (k.access == ReadWrite)
      ini.WriteBool(Key(k.section), Key(k.key), this->*k.field);
  ini.WriteString(Key(kCustom), QStringLiteral("LastFolder"), LastFolder);
  ini.WriteInteger(Key(kCustom), Key(kViewStyle), int(Style));
  ini.WriteInteger(Key(kCustom), Key(kWindowMode), int(Mode));
}

void TKivoSettings::FitTo(const QRect& available) {
  // An empty area would shrink every size to nothing, so the settings stay as they are.
  if (available.isEmpty())
    return;
  // Used for its TreeWidth alone. If even that does not fit into a Width of 100, the tree gets
  // half, 50.
  const TKivoSettings defaults;
  // Sizes come before the position: the bounds below subtract them, and a Width within the area
  // keeps the upper bound from falling under the lower one.
  Width = qMin(Width, available.width());
  Height = qMin(Height, available.height());
  // In an area from 0 with width 1920, a Width of 800 allows Left up to 1120, so 1500 becomes
  // 1120. The sum is used because QRect::right() is one less than left plus width.
  Left = qBound(available.left(), Left, available.left() + available.width() - Width);
  Top = qBound(available.top(), Top, available.top() + available.height() - Height);
  // A tree as wide as the window leaves no list: it is as unusable as one below 10.
  if (TreeWidth >= Width)
    TreeWidth = defaults.TreeWidth < Width ? defaults.TreeWidth : Width / 2;
  for (int& width : ColumnsWidth)
    width = qMin(width, available.width());
  // Both heights are capped by the screen area, not by the window's own Height.
  ThumbHeight = qMin(ThumbHeight, available.height());
  ArcHeight = qMin(ArcHeight, available.height());
}
