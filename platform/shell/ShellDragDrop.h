#pragma once
// What the shell controls share for dragging files: a compact drag image
// (the first item's icon and name, and how many more there are) that leaves
// the drop target in sight, the highlight of the folder a drop would go
// into, and the drop itself (a FileJob that copies or moves into a folder).
// UI thread only.

#include <QModelIndexList>
#include <QPixmap>
#include <QStringList>

class QAbstractItemView;
class QIcon;
class QMimeData;
class QPainter;
class QWidget;

class ShellDragDrop {
public:
  // The image follows the cursor below and right of it, by this offset.
  static constexpr int kImageOffset = 16;
  // The image is never wider than this.
  static constexpr int kImageMaxWidth = 240;

  static QPixmap DragImage(const QWidget* style, const QIcon& icon, const QString& name, int count);
  // Drags rows (column 0 indexes) of view's model with the compact image.
  static void StartDrag(QAbstractItemView* view, const QModelIndexList& rows, Qt::DropActions actions,
                        Qt::DropAction defaultAction);
  static void PaintDropTarget(QPainter& painter, const QRect& rect, const QWidget* style);

  // Whether the files of data may go into folder: not into themselves.
  static bool CanDropInto(const QMimeData* data, const QString& folder);
  // Starts copying or moving the files of data into folder (the job warns
  // once about what failed); false when they cannot go there.
  static bool DropInto(const QMimeData* data, Qt::DropAction action, const QString& folder, QWidget* parent);
};
