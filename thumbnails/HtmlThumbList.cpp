/*
 * Feeds queued pages to a limited number of renderers. Add queues a page, StartMore fills the free
 * places with what Take picks, and Landed frees a place, passes the bitmap on and calls StartMore
 * again. FHeld mirrors the paths in FQueue and FFlying, so a path must leave it when its item
 * leaves both, or Add would ignore that page from then on.
 */
#include "thumbnails/HtmlThumbList.h"

#include "contents/HtmlSnapshot.h"

#include <algorithm>

THtmlThumbList::THtmlThumbList(QObject* parent) : QObject(parent), TimeoutMs(THtmlSnapshot::TimeoutMs) {}

THtmlThumbList::~THtmlThumbList() { Clear(); }

void THtmlThumbList::Add(const QString& path, const QString& resolved) {
  if (FHeld.contains(path))
    return;
  FHeld.insert(path);
  FQueue.push_back({path, resolved});
  StartMore();
}

void THtmlThumbList::Clear() {
  FQueue.clear();
  FHeld.clear();
  std::vector<Flight> flying;
  // Emptied before the renderers are deleted, so FFlying never lists one that is half gone.
  flying.swap(FFlying);
  for (Flight& flight : flying) {
    if (!flight.snapshot)
      continue;
    disconnect(flight.snapshot, nullptr, this, nullptr);
    delete flight.snapshot;
  }
}

bool THtmlThumbList::Take(Item& next) {
  // A few items are on screen, the queue may hold thousands: the first
  // queued item on screen is found without asking the list about each.
  const QStringList shown = ShownPaths ? ShownPaths() : QStringList();
  const QSet<QString> onScreen(shown.begin(), shown.end());
  while (!FQueue.empty()) {
    auto pick = FQueue.begin();
    // With nothing known to be on screen the oldest item is taken.
    if (!onScreen.isEmpty()) {
      const auto at =
          std::find_if(FQueue.begin(), FQueue.end(), [&](const Item& item) { return onScreen.contains(item.path); });
      if (at != FQueue.end())
        pick = at;
    }
    const Item item = *pick;
    FQueue.erase(pick);
    if (InList && !InList(item.path)) {
      FHeld.remove(item.path);
      continue;
    }
    next = item;
    return true;
  }
  return false;
}

void THtmlThumbList::StartMore() {
  Item next;
  while (int(FFlying.size()) < MaxSnapshots && Take(next)) {
    auto* snapshot = new THtmlSnapshot(next.resolved, this, TimeoutMs);
    FFlying.push_back({next, snapshot});
    connect(snapshot, &THtmlSnapshot::Done, this, [this, snapshot](const QImage& bitmap) { Landed(snapshot, bitmap); });
    Q_EMIT Started(next.path);
  }
}

void THtmlThumbList::Landed(THtmlSnapshot* snapshot, const QImage& bitmap) {
  const auto at = std::find_if(FFlying.begin(), FFlying.end(),
                               [snapshot](const Flight& flight) { return flight.snapshot == snapshot; });
  if (at == FFlying.end())
    return;
  // Copied because the erase destroys the flight. The path also leaves FHeld before the signal, so
  // a receiver may Add the same page again.
  const Item item = at->item;
  FFlying.erase(at);
  FHeld.remove(item.path);
  Q_EMIT Snapshot(item.path, item.resolved, bitmap);
  StartMore();
}
