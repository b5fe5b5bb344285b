#pragma once
// The shell namespace on this desktop: the virtual folders (Desktop, Home,
// My Computer, Network, Trash) keep the monikers the program stores, and
// every location the tree or the list shows is resolved through here.
// Pure logic; safe to call from any thread.

#include <QList>
#include <QIcon>
#include <QString>
#include <optional>

namespace ShellMoniker {
inline constexpr char MyDocuments[] = "::{450D8FBA-AD25-11D0-98A8-0800361B1103}";
inline constexpr char MyComputer[] = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
inline constexpr char Network[] = "::{208D2C60-3AEA-1069-A2D7-08002B30309D}";
inline constexpr char RecycleBin[] = "::{645FF040-5081-101B-9F08-00AA002F954E}";
// "::{}" followed by a path below the desktop folder.
inline constexpr char Desktop[] = "::{}";
}  // namespace ShellMoniker

class ShellNamespace {
public:
  enum class Kind { FileSystem, Desktop, Home, MyComputer, Network, Trash };

  // What a path or moniker names. For FileSystem, Desktop and Home the
  // path is the folder on disk; for the three virtual folders it is "".
  struct Location {
    Kind kind = Kind::FileSystem;
    QString path;
  };

  // One entry a virtual folder shows before (or instead of) files.
  struct VirtualItem {
    Kind kind = Kind::FileSystem;
    QString name;      // display name
    QString path;      // folder on disk, "" when there is none
    QString moniker;   // "::{...}" for virtual items, "" for plain folders
    QString iconName;  // the theme icon of a drive ("drive-removable-media" ...), else ""
  };

  static QString DesktopPath();  // XDG desktop folder, else the home folder
  static QString HomePath();
  static QString TrashFilesPath();  // $XDG_DATA_HOME/Trash/files
  static QString TrashInfoPath();   // $XDG_DATA_HOME/Trash/info

  static bool IsMoniker(const QString& text);  // begins with "::{"
  // Resolves an absolute path, a moniker, or a moniker followed by a
  // sub-path ("::{450D...}/Pictures"). Empty for anything else.
  static std::optional<Location> Resolve(const QString& pathOrMoniker);
  static QString MonikerOf(Kind kind);  // "" for FileSystem
  static QString DisplayName(Kind kind);

  // Desktop: Home, My Computer, Network, Trash. My Computer: "/" and the
  // mounted volumes. Network: mounted network shares. Others: none.
  static QList<VirtualItem> VirtualChildren(Kind kind);
  // The icon the tree and the list show for an item: the theme's icon of its
  // kind, a drive's own icon, else a folder.
  static QIcon IconOf(const VirtualItem& item);
};
