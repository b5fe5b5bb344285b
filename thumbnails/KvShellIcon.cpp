#include "thumbnails/KvShellIcon.h"

#include "contents/HtmlSnapshot.h"
#include "contents/KvExamine.h"
#include "core/Useful_R.h"
#include "platform/KvError.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "platform/ShellIcons.h"
#include "platform/shell/ShellListView.h"
#include "thumbnails/KvCatalog.h"
#include "thumbnails/KvThumbnail.h"
#include "thumbnails/ThumbBox.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QSemaphore>

#include <algorithm>

namespace {

QImage FramedBox() {
  QImage tile(ThumbBoxWidth + 2, ThumbBoxHeight + 2, QImage::Format_BGR888);
  tile.fill(Qt::white);
  return tile;
}

QColor FrameColour() { return QApplication::palette().color(QPalette::Button); }

// The tile's frame as four filled lines: a stroked rectangle on a 24-bit
// image takes Qt's generic span path, which splits it over its thread pool
// and waits (0.4 ms a tile instead of microseconds).
void DrawFrame(QPainter& painter, QSize size) {
  const int w = size.width(), h = size.height();
  const QColor colour = FrameColour();
  painter.fillRect(0, 0, w, 1, colour);
  painter.fillRect(0, h - 1, w, 1, colour);
  painter.fillRect(0, 0, 1, h, colour);
  painter.fillRect(w - 1, 0, 1, h, colour);
}

// The large-icon tile is as wide as a default thumbnail tile whatever the box.
constexpr int LargeIconTileWidth = 162;
constexpr int StoreRetryMs = 100;

// Web pages are snapshot by their own queue; the worker only sorts them out.
bool IsWebPage(const TKvCatalog& catalog, const QString& path) {
  return catalog.Maker && catalog.Maker->Examine && catalog.Maker->Examine->Classify(path) == ckHtml;
}

}  // namespace

TKvShellIcon::TKvShellIcon(TKvCatalog* catalog, QObject* parent)
    : QObject(parent),
      FCatalog(catalog),
      FCache(GetTempDir()),
      FJob(QStringLiteral("Thumbnails"), this, QThread::IdlePriority) {
  FHtml.ShownPaths = [this] { return ShownPaths(); };
  FHtml.InList = [this](const QString& path) { return FView && FView->IndexOfPath(path) >= 0; };
  connect(&FHtml, &THtmlThumbList::Snapshot, this, &TKvShellIcon::Snapshot);
  FStoreRetry.setSingleShot(true);
  FStoreRetry.setInterval(StoreRetryMs);
  connect(&FStoreRetry, &QTimer::timeout, this, &TKvShellIcon::FlushStores);
  connect(&FJob, &Job::Finished, this, [this] {
    // Items queued while the run was ending are made by a new run.
    QMutexLocker lock(&FQueue->lock);
    const bool more = !FQueue->paths.empty();
    lock.unlock();
    if (more)
      StartWorker();
  });
}

TKvShellIcon::~TKvShellIcon() {
  Attach(nullptr);
  FJob.Abandon();
  FHtml.Clear();
  if (FCatalog && !FStores.empty()) {
    // Closing: the snapshots made are kept even if the worker is mid-make.
    QMutexLocker lock(&FGuard);
    WriteStores();
  }
}

void TKvShellIcon::Attach(ShellListView* view) {
  if (FView && FView->TileDrawer() == this)
    FView->SetTileDrawer(nullptr);
  FView = view;
  if (FView)
    FView->SetTileDrawer(this);
}

void TKvShellIcon::ReadSettings(ProfileFile& ini) {
  IconFont = ini.ReadBool(QStringLiteral("Custom"), QStringLiteral("IconFont"), false);
}

int TKvShellIcon::LineHeight() const {
  const QFontMetrics metrics = FView ? FView->fontMetrics() : QFontMetrics(QApplication::font());
  // A whole text line (ascent and descent), not the ink of one letter,
  // so names with descenders are not cut at the row below.
  return metrics.height() + 2;
}

QSize TKvShellIcon::TileSize() const {
  const int line = LineHeight();
  switch (FMode) {
    case mdLargeIcons: return {LargeIconTileWidth, 4 * line + 6};
    case mdCatalog: return {ThumbBoxWidth + 2, ThumbBoxHeight + 4 * line + 9};
    default: return {ThumbBoxWidth + 2, ThumbBoxHeight + 2};
  }
}

void TKvShellIcon::SetMode(int mode) {
  if (mode == FMode)
    return;
  FMode = mode;
  if (FView)
    FView->SetStyle(mode == mdDetails ? ShellListView::vsReport : ShellListView::vsTile);
  Reload();
}

void TKvShellIcon::ApplyLayout() {
  const QSize tile = TileSize();
  // Room for the caption the list writes under a thumbnail; the other
  // tiles hold their texts.
  const int caption = FMode == mdThumbnails ? FView->fontMetrics().height() : 0;
  const QSize spacing = tile + QSize(18, 24 + caption);
  if (FView->TileSize() != tile)
    FView->SetTileSize(tile);
  if (FView->IconSpacing() != spacing)
    FView->SetIconSpacing(spacing);
}

void TKvShellIcon::Reload() {
  FJob.Abandon();
  // The abandoned run keeps its own queue; the new one starts empty.
  FQueue = std::make_shared<Queue>();
  FHtml.Clear();
  FStores.clear();
  FStoreRetry.stop();
  FCache.Clear();
  if (!FView)
    return;
  if (FMode != mdDetails)
    ApplyLayout();
  const int count = FView->Count();
  for (int i = 0; i < count; ++i)
    FView->SetItemThumbPos(i, NoTile);
  if (FMode == mdThumbnails || FMode == mdCatalog) {
    QMutexLocker lock(&FQueue->lock);
    for (int i = 0; i < count; ++i)
      FQueue->paths.push_back(FView->ItemPath(i));
  }
  // Without items to make this run only brings the catalog to the folder.
  StartWorker();
}

void TKvShellIcon::RefreshSelected() {
  if (!FView || (FMode != mdThumbnails && FMode != mdCatalog))
    return;
  const QList<int> selected = FView->SelectedIndexes();
  {
    QMutexLocker lock(&FQueue->lock);
    for (int index : selected) {
      const QString path = FView->ItemPath(index);
      FQueue->refresh.insert(path);
      FQueue->taken.remove(path);
      std::erase(FQueue->paths, path);
      FQueue->paths.push_front(path);
    }
  }
  for (int index : selected) {
    FView->SetItemThumbPos(index, NoTile);
    FView->RedrawItem(index);
  }
  if (!FJob.IsRunning())
    StartWorker();
}

void TKvShellIcon::Enqueue(int index) {
  const QString path = FView->ItemPath(index);
  QMutexLocker lock(&FQueue->lock);
  // Painted again before its result arrived: it is being made already.
  if (FQueue->taken.contains(path))
    return;
  auto& paths = FQueue->paths;
  const auto at = std::find(paths.begin(), paths.end(), path);
  // What is on screen is made first.
  if (at != paths.begin()) {
    if (at != paths.end())
      paths.erase(at);
    paths.push_front(path);
  }
  lock.unlock();
  if (!FJob.IsRunning())
    StartWorker();
}

void TKvShellIcon::StartWorker() {
  const QString folder = FView ? FView->FolderPath() : QString();
  const std::shared_ptr<Queue> queue = FQueue;
  TKvCatalog* catalog = FCatalog;
  QMutex* guard = &FGuard;
  // Results wait for the UI thread a few at a time: a worker that outpaces
  // it (thumbnails read from the catalog) would otherwise heap up thousands
  // of tiles that the UI thread then takes in one long turn.
  const auto room = std::make_shared<QSemaphore>(MaxUndelivered);
  FJob.Start([this, folder, queue, catalog, guard, room](const Job::Context& context) {
    if (!catalog)
      return;
    {
      // Loading and saving catalogs is file work: it is done here, not
      // on the UI thread. A run abandoned before it got here must not
      // take the catalog back to the folder that was left.
      QMutexLocker lock(guard);
      if (context.Cancelled())
        return;
      catalog->SetFolder(folder);
    }
    while (!context.Cancelled()) {
      Result result;
      bool refresh = false;
      {
        QMutexLocker lock(&queue->lock);
        if (queue->paths.empty())
          break;
        result.path = queue->paths.front();
        queue->paths.pop_front();
        refresh = queue->refresh.remove(result.path);
        queue->taken.insert(result.path);
      }
      QImage tile = FramedBox();
      try {
        result.resolved = ResolveLink(result.path);
        if (!result.resolved.isEmpty()) {
          QMutexLocker lock(guard);
          const int entry = catalog->FindEntry(result.resolved);
          if (entry >= 0 && refresh)
            catalog->DeleteEntry(entry);
          if (entry >= 0 && !refresh && catalog->LoadEntry(tile, entry, result.size))
            result.outcome = Outcome::Made;
          else if (IsWebPage(*catalog, result.resolved))
            result.outcome = Outcome::HtmlDocument;
          else if (catalog->GetThumbnail(tile, result.resolved, result.size))
            result.outcome = Outcome::Made;
        }
        // Only a page that is a regular file is worth a snapshot.
        if (result.outcome == Outcome::HtmlDocument &&
            (!IsHtmlFile(result.resolved) || ReadRegularFilePrefix(result.resolved, 0).result != RegularFileRead::Read))
          result.outcome = Outcome::NotMade;
      } catch (...) {
        // A file gone or unreadable meanwhile: no thumbnail, and the worker goes on.
        result.outcome = Outcome::NotMade;
      }
      if (result.outcome == Outcome::Made)
        result.thumb = tile.copy(1, 1, ThumbBoxWidth, ThumbBoxHeight);
      bool placed = false;
      while (!placed && !context.Cancelled())
        placed = room->tryAcquire(1, 20);
      if (!placed)
        break;
      context.Post([this, result, room] {
        room->release();
        Deliver(result);
      });
    }
  });
}

void TKvShellIcon::Deliver(const Result& result) {
  if (!FView)
    return;
  const int index = FView->IndexOfPath(result.path);
  if (index < 0)
    return;
  if (result.outcome == Outcome::HtmlDocument) {
    FHtml.Add(result.path, result.resolved);
    return;
  }
  const int was = FView->ItemThumbPos(index);
  const bool made = result.outcome == Outcome::Made;
  if (made) {
    QImage tile = PaintTile(index);
    {
      QPainter painter(&tile);
      painter.drawImage(1, 1, result.thumb);
      if (FMode == mdThumbnails && !FView->ItemIsFolder(index)) {
        ShellIcons& icons = ShellIcons::Instance();
        painter.drawPixmap(ThumbBoxWidth - 18, ThumbBoxHeight - 18, icons.Pixmap(icons.IconIndex(result.path), false));
      }
    }
    if (FMode == mdCatalog)
      DrawSizeLabel(tile, result.size);
    const int position = FCache.Append(tile);
    FView->SetItemThumbPos(index, position >= 0 ? position : NoThumbnail);
  } else if (FMode == mdCatalog || was == NoTile) {
    FView->SetItemThumbPos(index, NoThumbnail);
  }
  FView->RedrawItem(index);
  Q_EMIT TileSettled(index, made);
}

void TKvShellIcon::Snapshot(const QString& path, const QString& resolved, const QImage& bitmap) {
  if (!FView || FView->IndexOfPath(path) < 0)
    return;
  Result result;
  result.path = path;
  result.resolved = resolved;
  QImage box(ThumbBoxWidth, ThumbBoxHeight, QImage::Format_BGR888);
  if (!bitmap.isNull() && FFitter.FitBitmap(box, 0, 0, ThumbBoxWidth, ThumbBoxHeight, bitmap)) {
    result.outcome = Outcome::Made;
    result.thumb = box;
    FStores.push_back({FView->FolderPath(), resolved, box});
    FlushStores();
  }
  Deliver(result);
}

void TKvShellIcon::FlushStores() {
  if (FStores.empty())
    return;
  if (!FCatalog) {
    FStores.clear();
    return;
  }
  // The worker may be making a thumbnail: never wait for it here.
  if (!FGuard.tryLock()) {
    FStoreRetry.start();
    return;
  }
  WriteStores();
  FGuard.unlock();
}

void TKvShellIcon::WriteStores() {
  for (const Store& store : FStores) {
    // The catalog is the folder's; a store made for another folder is dropped.
    if (!FCatalog->Enabled || FCatalog->Folder != store.folder)
      continue;
    try {
      FCatalog->Items.Add(store.path, 0, 0, store.box);
    } catch (const KvError&) {
      // The page went meanwhile: it was shown, there is nothing to keep.
    }
  }
  FStores.clear();
}

QStringList TKvShellIcon::ShownPaths() const {
  QStringList paths;
  if (!FView)
    return paths;
  const auto [first, last] = FView->VisibleRange();
  for (int index = first; index >= 0 && index <= last; ++index)
    paths.append(FView->ItemPath(index));
  return paths;
}

QImage TKvShellIcon::PaintTile(int index) const {
  QImage tile(TileSize(), QImage::Format_BGR888);
  tile.fill(FMode == mdLargeIcons && FView ? FView->palette().color(QPalette::Base) : QColor(Qt::white));
  QPainter painter(&tile);
  if (FMode != mdLargeIcons) {
    DrawFrame(painter, tile.size());
    painter.setPen(FrameColour());
  }
  if (FMode == mdThumbnails || !FView)
    return tile;
  int top = 4;
  if (FMode == mdCatalog) {
    top = ThumbBoxHeight + 6;
    painter.drawLine(1, ThumbBoxHeight + 1, ThumbBoxWidth + 1, ThumbBoxHeight + 1);
  }
  const QColor plain = FMode == mdLargeIcons ? FView->palette().color(QPalette::Text) : QColor(Qt::black);
  DrawDetails(painter, QRect(46, top, tile.width() - 4 - 46, LineHeight()), index,
              const_cast<TKvShellIcon*>(this)->TextColor(FView, index).value_or(plain));
  return tile;
}

void TKvShellIcon::DrawDetails(QPainter& painter, QRect text, int index, const QColor& colour) const {
  const int line = text.height();
  QFont font = IconFont ? FView->font() : QApplication::font();
  font.setBold(!IconFont);
  painter.setFont(font);
  painter.setPen(colour);
  ShellIcons& icons = ShellIcons::Instance();
  painter.drawPixmap(4, text.top(), icons.Pixmap(icons.IconIndex(FView->ItemPath(index)), true));
  DrawEllipsisText(painter, text, text.left(), FView->ItemName(index), text.top());
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(Qt::gray);
  // The list's own column texts: size, type, date.
  const QStringList details = FView->SubItems(index);
  const auto detail = [&](int column) { return column < details.size() ? details[column] : QString(); };
  text.translate(0, line + 1);
  DrawEllipsisText(painter, text, text.left(), detail(1), text.top());
  text.translate(0, line);
  DrawEllipsisText(painter, text, text.left(), detail(2), text.top());
  text.translate(0, line);
  text.setHeight(line - 2);
  painter.setClipRect(text);
  painter.drawText(QPoint(text.left(), text.top() + painter.fontMetrics().ascent()), detail(0));
}

bool TKvShellIcon::FromCatalog(int index, QImage& tile, bool withSize) {
  if (!FCatalog)
    return false;
  const QString path = FView->ItemPath(index);
  {
    // A refreshed item's old entry goes when the worker gets to it; until
    // then it must not be shown, or the item would leave the queue unmade.
    // An item the worker has taken settles when its result arrives.
    QMutexLocker lock(&FQueue->lock);
    if (FQueue->refresh.contains(path) || FQueue->taken.contains(path))
      return false;
  }
  if (!FGuard.tryLock())
    return false;
  bool found = false;
  QSize size;
  // Into a copy: a tile the worker takes meanwhile stays as painted.
  QImage loaded = tile;
  try {
    const int entry = FCatalog->FindEntry(path);
    found = entry >= 0 && FCatalog->LoadEntry(loaded, entry, size);
  } catch (...) {
    found = false;
  }
  FGuard.unlock();
  if (!found)
    return false;
  {
    QMutexLocker lock(&FQueue->lock);
    // Taken by the worker meanwhile: its result settles the item.
    if (FQueue->taken.contains(path))
      return false;
    std::erase(FQueue->paths, path);
    FQueue->taken.insert(path);
  }
  tile = loaded;
  if (withSize) {
    DrawSizeLabel(tile, size);
  } else {
    QPainter painter(&tile);
    ShellIcons& icons = ShellIcons::Instance();
    painter.drawPixmap(ThumbBoxWidth - 18, ThumbBoxHeight - 18, icons.Pixmap(icons.IconIndex(path), false));
  }
  // Told after the paint that asked, as a made thumbnail is.
  QMetaObject::invokeMethod(
      this, [this, index] { Q_EMIT TileSettled(index, true); }, Qt::QueuedConnection);
  return true;
}

void TKvShellIcon::DrawSizeLabel(QImage& tile, QSize size) const {
  if (size.width() <= 0 || size.height() <= 0)
    return;
  const QString text = QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
  QPainter painter(&tile);
  const QFontMetrics metrics = painter.fontMetrics();
  const int tw = metrics.horizontalAdvance(text), th = metrics.height();
  const int w = ThumbBoxWidth, h = ThumbBoxHeight;
  const QRect label(QPoint(w - tw - 3, h - th), QPoint(w, h));
  painter.fillRect(label, Qt::white);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(label.left() + 2, label.top() + 1 + metrics.ascent()), text);
  painter.setPen(FrameColour());
  painter.drawLine(label.right() + 1, label.top() - 1, label.left() - 1, label.top() - 1);
  painter.drawLine(label.left() - 1, label.top() - 1, label.left() - 1, h + 1);
}

void TKvShellIcon::DrawNoThumbnail(QImage& tile) const {
  QPainter painter(&tile);
  QFont font = IconFont && FView ? FView->font() : QApplication::font();
  font.setBold(!IconFont);
  painter.setFont(font);
  painter.setPen(Qt::gray);
  painter.drawText(QRect(1, 1, ThumbBoxWidth, ThumbBoxHeight), Qt::AlignCenter, QStringLiteral("No Thumbnail"));
}

std::optional<QColor> TKvShellIcon::TextColor(ShellListView* view, int index) {
  return Colors ? Colors(view, index) : std::nullopt;
}

bool TKvShellIcon::DrawItem(ShellListView* view, QPainter* painter, const QRect& rect, int index, bool selected,
                            bool focused) {
  if (FMode == mdDetails)
    return false;
  int position = view->ItemThumbPos(index);
  QImage fresh;
  if (position < 0) {
    fresh = PaintTile(index);
    // Large-icon tiles are complete as painted: nothing is made for them.
    if (FMode != mdLargeIcons && !FromCatalog(index, fresh, FMode == mdCatalog)) {
      if (FMode == mdThumbnails) {
        QPainter tile(&fresh);
        ShellIcons& icons = ShellIcons::Instance();
        tile.drawPixmap((fresh.width() - 32) / 2, (fresh.height() - 32) / 2,
                        icons.Pixmap(icons.IconIndex(view->ItemPath(index)), true));
      }
      if (FMode == mdCatalog && position == NoThumbnail)
        DrawNoThumbnail(fresh);
      else if (position == NoTile)
        Enqueue(index);
    }
    const int appended = FCache.Append(fresh);
    if (appended >= 0 || position == NoTile)
      view->SetItemThumbPos(index, appended >= 0 ? appended : NoThumbnail);
    position = appended;
  }
  const int slot = FCache.SlotFor(position);
  const QImage& image = slot >= 0 ? FCache.Image(slot) : fresh;
  const QRect placed(QPoint(rect.left() + (rect.width() - image.width()) / 2, rect.top() + 2), image.size());
  painter->drawImage(placed.topLeft(), image);
  const QPalette& palette = view->palette();
  if (selected) {
    painter->setOpacity(0.5);
    painter->fillRect(placed, palette.color(QPalette::Highlight));
    painter->setOpacity(1);
  }
  if (focused) {
    painter->setPen(QPen(view->hasFocus() ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button), 2));
    painter->drawRect(placed.adjusted(-1, -1, 1, 1));
  }
  if (FMode == mdThumbnails) {
    // The caption under the tile, as the list would draw it.
    const QRect caption(rect.left(), placed.bottom() + 3, rect.width(), view->fontMetrics().height() + 2);
    painter->setPen(TextColor(view, index).value_or(palette.color(QPalette::Text)));
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                      EllipsisText(view->fontMetrics(), view->ItemName(index), caption.width()));
  }
  return true;
}
