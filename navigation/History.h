#pragma once
// Back and forward history of the folders shown. Index 0 is the newest
// entry; Index is the position of the folder being shown. An entry keeps the
// folder's location (path or moniker) rather than a tree node, so a folder
// that has gone is detected when the tree can no longer navigate to it.
// Pure logic; UI thread.

#include <QList>
#include <QString>
#include <optional>

class THistory {
public:
  struct Entry {
    QString Caption;
    QString Location;
  };
  struct MenuEntry {
    QString Caption;
    int Tag;  // entry index, for GoTo
  };

  // An empty location is not recorded; the folder already current is not
  // recorded twice. Forward entries are dropped.
  void Push(const QString& caption, const QString& location);
  bool CanGoForward() const { return Index > 0; }
  bool CanGoBack() const { return Entries.size() - Index > 1; }
  std::optional<Entry> Forward();
  std::optional<Entry> Back();
  std::optional<Entry> GoTo(int i);

  // Drop-down contents, nearest first.
  QList<MenuEntry> ForwardItems() const;
  QList<MenuEntry> BackItems() const;

  QList<Entry> Entries;
  int Index = 0;
};
