#pragma once
// TKvShellIcon paints the tiles of the file list's large-icon, thumbnail
// and catalog styles: the icon with the name and details beside it, the
// framed thumbnail, or the framed thumbnail with the size label, the icon,
// name and details below it. Thumbnails already in the folder's catalog
// show at once; the others get the file's icon first and are made by one
// background worker, the items on screen first, then replace the icon. Web
// pages go on from the worker to their own queue of snapshots (several at
// once), so a slow page never holds up the pictures. A tile is painted once
// and kept in the tile cache. Items whose thumbnail cannot be made are not
// tried again until the folder is reloaded or the item is refreshed.
//
// The maker and catalog are shared with the rest of the window: everyone
// holds Guard() around a make or a catalog call. The UI thread only ever
// tries the lock (a busy worker means "not yet"), so it never waits; only
// the destructor waits, to keep the snapshots made.
//
// Threading: UI thread; the worker runs on a Job and hands results back
// as queued calls. Snapshots are fitted, painted and stored on the UI
// thread; a snapshot whose catalog store finds the lock busy is stored on
// a later try.

#include "platform/Job.h"
#include "platform/shell/ShellTileDrawer.h"
#include "thumbnails/HtmlThumbList.h"
#include "thumbnails/ThumbCache.h"
#include "thumbnails/Thumbnail.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class ProfileFile;
class ShellListView;
class TKvCatalog;

class TKvShellIcon : public QObject, public ShellTileDrawer {
  Q_OBJECT
public:
  // Per-item states kept in the list's thumbnail position.
  static constexpr int NoTile = -1;
  static constexpr int NoThumbnail = -2;
  enum Modes { mdLargeIcons = 0, mdThumbnails = 1, mdCatalog = 2, mdDetails = 3 };
  // Thumbnails the worker has handed to the UI thread and it has not taken
  // yet, at most: one turn of the event loop takes no more than these.
  static constexpr int MaxUndelivered = 8;

  explicit TKvShellIcon(TKvCatalog* catalog, QObject* parent = nullptr);
  ~TKvShellIcon() override;

  bool IconFont = false;
  // The text colour of an item (the window's list colouring); none: the list's own.
  std::function<std::optional<QColor>(ShellListView* view, int index)> Colors;

  QMutex& Guard() { return FGuard; }
  void Attach(ShellListView* view);
  int Mode() const { return FMode; }
  // Also puts the list in its tile style (modes 0-2) or its report style.
  void SetMode(int mode);
  // Starts afresh for the list's folder: the worker and the snapshots stop,
  // the cache is emptied, the catalog follows the folder and, in the
  // thumbnail and catalog styles, every item is queued.
  void Reload();
  // Makes the selected items' thumbnails again (their catalog entries go).
  void RefreshSelected();
  void ReadSettings(ProfileFile& ini);
  QSize TileSize() const;
  bool WorkerRunning() const { return FJob.IsRunning(); }
  const ThumbCache& Cache() const { return FCache; }
  THtmlThumbList& HtmlQueue() { return FHtml; }

  bool DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index, bool selected,
                bool focused) override;
  std::optional<QColor> TextColor(ShellListView* view, int index) override;

Q_SIGNALS:
  // An item's thumbnail reached it, from the catalog or made in the
  // background (made false: none could be made, and the item is not tried
  // again). Once per item until it is reloaded or refreshed.
  void TileSettled(int index, bool made);

private:
  struct Queue {
    QMutex lock;
    std::deque<QString> paths;  // most urgent first
    QSet<QString> refresh;      // made anew, their catalog entries dropped
    QSet<QString> taken;        // handed to the worker since the reload
  };
  enum class Outcome { Made, NotMade, HtmlDocument };
  struct Result {
    QString path;
    QString resolved;
    QImage thumb;  // ThumbBoxWidth x ThumbBoxHeight
    QSize size;
    Outcome outcome = Outcome::NotMade;
  };
  struct Store {
    QString folder;
    QString path;
    QImage box;
  };

  QImage PaintTile(int index) const;
  // The large icon, then the name and the type, time and size texts in the
  // rows from text (one line high) downwards.
  void DrawDetails(QPainter& painter, QRect text, int index, const QColor& colour) const;
  bool FromCatalog(int index, QImage& tile, bool withSize);
  void DrawSizeLabel(QImage& tile, QSize size) const;
  void DrawNoThumbnail(QImage& tile) const;
  void Enqueue(int index);
  void StartWorker();
  void Deliver(const Result& result);
  void Snapshot(const QString& path, const QString& resolved, const QImage& bitmap);
  void FlushStores();
  void WriteStores();  // under Guard()
  QStringList ShownPaths() const;
  void ApplyLayout();
  int LineHeight() const;

  TKvCatalog* FCatalog;
  QPointer<ShellListView> FView;
  int FMode = mdDetails;
  QMutex FGuard;
  std::shared_ptr<Queue> FQueue = std::make_shared<Queue>();
  ThumbCache FCache;
  THtmlThumbList FHtml;
  // Fits snapshots on the UI thread without the shared maker's lock.
  TThumbnail FFitter;
  std::vector<Store> FStores;
  QTimer FStoreRetry;
  Job FJob;
};
