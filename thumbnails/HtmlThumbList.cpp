#include "thumbnails/HtmlThumbList.h"

#include "contents/HtmlSnapshot.h"

#include <algorithm>
#include <optional>

THtmlThumbList::THtmlThumbList(QObject* parent) : QObject(parent), TimeoutMs(THtmlSnapshot::TimeoutMs) {}

THtmlThumbList::~THtmlThumbList() { Clear(); }

bool THtmlThumbList::Holds(const QString& path) const {
  return std::any_of(FQueue.begin(), FQueue.end(), [&](const Item& item) { return item.path == path; }) ||
         std::any_of(FFlying.begin(), FFlying.end(), [&](const Flight& flight) { return flight.item.path == path; });
}

void THtmlThumbList::Add(const QString& path, const QString& resolved) {
  if (Holds(path))
    return;
  FQueue.push_back({path, resolved});
  StartMore();
}

void THtmlThumbList::Clear() {
  FQueue.clear();
  std::vector<Flight> flying;
  flying.swap(FFlying);
  for (Flight& flight : flying) {
    if (!flight.snapshot)
      continue;
    disconnect(flight.snapshot, nullptr, this, nullptr);
    delete flight.snapshot;
  }
}

bool THtmlThumbList::Take(Item& next) {
  std::optional<size_t> pick;
  for (size_t i = 0; i < FQueue.size();) {
    const Place place = PlaceOf ? PlaceOf(FQueue[i].path) : Place::OffScreen;
    if (place == Place::Gone) {
      FQueue.erase(FQueue.begin() + qsizetype(i));
      continue;
    }
    if (place == Place::OnScreen) {
      pick = i;
      break;
    }
    if (!pick)
      pick = i;
    ++i;
  }
  if (!pick)
    return false;
  next = FQueue[*pick];
  FQueue.erase(FQueue.begin() + qsizetype(*pick));
  return true;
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
  const Item item = at->item;
  FFlying.erase(at);
  Q_EMIT Snapshot(item.path, item.resolved, bitmap);
  StartMore();
}
