/*
 * Moves a position through the visited folders: Forward lowers Index, Back raises it, and Push
 * starts again at 0.
 */
#include "navigation/History.h"

void THistory::Push(const QString& caption, const QString& location) {
  if (location.isEmpty())
    return;
  // The bound check matters for the first Push, when Index is 0 and there is no entry to compare.
  if (Index < Entries.size() && Entries[Index].Location == location)
    return;
  // With C, B, A and A shown (Index 2), pushing D drops C and B and leaves D, A.
  while (Index > 0) {
    Entries.removeFirst();
    --Index;
  }
  Entries.prepend({caption, location});
  Index = 0;
}

std::optional<THistory::Entry> THistory::Forward() {
  if (!CanGoForward())
    return std::nullopt;
  --Index;
  return Entries[Index];
}

std::optional<THistory::Entry> THistory::Back() {
  if (!CanGoBack())
    return std::nullopt;
  ++Index;
  return Entries[Index];
}

std::optional<THistory::Entry> THistory::GoTo(int i) {
  if (i < 0 || i >= Entries.size())
    return std::nullopt;
  Index = i;
  return Entries[i];
}

QList<THistory::MenuEntry> THistory::ForwardItems() const {
  QList<MenuEntry> items;
  for (int i = Index - 1; i >= 0; --i)
    items.append({Entries[i].Caption, i});
  return items;
}

QList<THistory::MenuEntry> THistory::BackItems() const {
  QList<MenuEntry> items;
  for (int i = Index + 1; i < Entries.size(); ++i)
    items.append({Entries[i].Caption, i});
  return items;
}
