#pragma once
// THtmlThumbList: the web pages of the thumbnail view waiting for their
// snapshot, rendered up to four at a time so a slow page holds up neither
// the others nor the image worker. Items on screen are taken first.
//
// The engine lives on the UI thread and renders in a process of its own,
// so the snapshots in flight are asynchronous THtmlSnapshot objects driven
// from here, not threads; each gives up after its own time-out.
//
// Threading: UI thread only.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class THtmlSnapshot;

class THtmlThumbList : public QObject {
  Q_OBJECT
public:
  static constexpr int MaxSnapshots = 4;

  explicit THtmlThumbList(QObject* parent = nullptr);
  ~THtmlThumbList() override;

  // How long one page may take before it counts as not shown.
  int TimeoutMs;
  // The items on screen now, and whether an item is still in the list
  // (items gone from it are dropped when their turn comes).
  std::function<QStringList()> ShownPaths;
  std::function<bool(const QString& path)> InList;

  // path is the list item, resolved the file its snapshot is made of.
  void Add(const QString& path, const QString& resolved);
  // Drops the queue and stops the snapshots in flight at once.
  void Clear();
  int Queued() const { return int(FQueue.size()); }
  int InFlight() const { return int(FFlying.size()); }

Q_SIGNALS:
  void Started(const QString& path);
  // bitmap is null when the page could not be shown within the time-out.
  void Snapshot(const QString& path, const QString& resolved, const QImage& bitmap);

private:
  struct Item {
    QString path;
    QString resolved;
  };
  struct Flight {
    Item item;
    QPointer<THtmlSnapshot> snapshot;
  };

  void StartMore();
  bool Take(Item& next);
  void Landed(THtmlSnapshot* snapshot, const QImage& bitmap);

  std::deque<Item> FQueue;
  std::vector<Flight> FFlying;
  QSet<QString> FHeld;  // queued or in flight
};
