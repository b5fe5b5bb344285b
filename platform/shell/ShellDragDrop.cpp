/*
 * Covers a drag from both ends. On the source side StartDrag filters the rows, takes the model's
 * mime data and runs the drag with the picture from DragImage. On the target side CanDropInto
 * judges a folder, and DropInto repeats that test before it starts a FileJob, so callers need not
 * have asked first. Paths are read through ShellClipboard::Read, so drops and pastes understand
 * the same formats.
 */
#include "platform/shell/ShellDragDrop.h"

#include "platform/shell/FileJob.h"
#include "platform/shell/ShellClipboard.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace {
// The added slash makes the comparison stop at a whole name: "/a/b" contains "/a/b/c" but not
// "/a/bc". The root already ends in a slash, and "//" would match nothing below it.
bool Inside(const QString& path, const QString& folder) {
  return folder == path || folder.startsWith(path == QLatin1String("/") ? path : path + QLatin1Char('/'));
}
}  // namespace

QPixmap ShellDragDrop::DragImage(const QWidget* style, const QIcon& icon, const QString& name, int count) {
  const QFontMetrics metrics = style->fontMetrics();
  const int iconSize = style->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, style);
  const int pad = 3;
  const QString more = count > 1 ? QStringLiteral(" +%1").arg(count - 1) : QString();
  const int moreWidth = more.isEmpty() ? 0 : metrics.horizontalAdvance(more);
  // The four pads go left of the icon, between icon and text, and two to spare at the right. With
  // a 16 pixel icon and 20 pixels for " +2", the name gets 240 - 16 - 20 - 12 = 192 before it is
  // elided; shorter names make a narrower image.
  const int textRoom = kImageMaxWidth - iconSize - moreWidth - 4 * pad;
  const QString shown = metrics.elidedText(name, Qt::ElideMiddle, textRoom);
  const int width = iconSize + metrics.horizontalAdvance(shown) + moreWidth + 4 * pad;
  const int height = qMax(iconSize, metrics.height()) + 2 * pad;
  const qreal ratio = style->devicePixelRatioF();
  // The pixmap is allocated in device pixels; setting the ratio lets the drawing below use logical
  // coordinates and stay sharp on scaled screens.
  QPixmap image(QSize(width, height) * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const QPalette palette = style->palette();
  QColor back = palette.color(QPalette::Highlight);
  back.setAlpha(200);
  painter.setPen(palette.color(QPalette::Highlight).darker(130));
  painter.setBrush(back);
  // The half-pixel offset centres the one pixel outline on the pixel grid.
  painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3, 3);
  painter.drawPixmap(pad, (height - iconSize) / 2, icon.pixmap(iconSize, iconSize));
  painter.setPen(palette.color(QPalette::HighlightedText));
  painter.setFont(style->font());
  const QRect text(iconSize + 2 * pad, 0, width - iconSize - 3 * pad, height);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown + more);
  return image;
}

void ShellDragDrop::StartDrag(QAbstractItemView* view, const QModelIndexList& rows, Qt::DropActions actions,
                              Qt::DropAction defaultAction) {
  QModelIndexList draggable;
  for (const QModelIndex& row : rows)
    if (view->model()->flags(row) & Qt::ItemIsDragEnabled)
      draggable.append(row);
  if (draggable.isEmpty())
    return;
  QMimeData* data = view->model()->mimeData(draggable);
  if (!data)
    return;
  const QModelIndex current = view->currentIndex();
  // The picture shows the current item if it is being dragged, otherwise the first draggable row.
  const QModelIndex first =
      draggable.contains(current.siblingAtColumn(0)) ? current.siblingAtColumn(0) : draggable.first();
  auto* drag = new QDrag(view);
  drag->setMimeData(data);
  drag->setPixmap(DragImage(view, first.data(Qt::DecorationRole).value<QIcon>(), first.data().toString(),
                            static_cast<int>(draggable.size())));
  // A negative hot spot places the image right of and below the cursor.
  drag->setHotSpot(QPoint(-kImageOffset, -kImageOffset));
  // The default action counts only if it is among the allowed ones; otherwise copy is proposed.
  drag->exec(actions, actions & defaultAction ? defaultAction : Qt::CopyAction);
}

void ShellDragDrop::PaintDropTarget(QPainter& painter, const QRect& rect, const QWidget* style) {
  QColor fill = style->palette().color(QPalette::Highlight);
  painter.save();
  painter.setPen(QPen(fill, 2));
  fill.setAlpha(90);
  painter.setBrush(fill);
  // The inset of 1 keeps the two pixel border inside rect.
  painter.drawRect(rect.adjusted(1, 1, -1, -1));
  painter.restore();
}

bool ShellDragDrop::CanDropInto(const QMimeData* data, const QString& folder) {
  if (folder.isEmpty())
    return false;
  const QStringList paths = ShellClipboard::Read(data).paths;
  if (paths.isEmpty())
    return false;
  // One path that equals or contains the folder rejects the whole drop, not just that path.
  for (const QString& path : paths)
    if (Inside(path, folder))
      return false;
  return true;
}

bool ShellDragDrop::DropInto(const QMimeData* data, Qt::DropAction action, const QString& folder, QWidget* parent) {
  if ((action != Qt::CopyAction && action != Qt::MoveAction) || !CanDropInto(data, folder))
    return false;
  const bool move = action == Qt::MoveAction;
  // Moving a file to where it is would only rename it.
  if (move)
    for (const QString& path : ShellClipboard::Read(data).paths)
      if (QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath())
        return false;
  FileJob::Start(move ? FileJob::Move : FileJob::Copy, ShellClipboard::Read(data).paths, folder, parent);
  return true;
}
