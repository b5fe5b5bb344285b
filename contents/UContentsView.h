#pragma once
// TContentsView is the base of every contents viewer: the small contract
// through which TKvContents drives a viewer without knowing its type. While
// active, a viewer lends its menu items to the main window's "コンテンツ(&C)"
// menu and its tool buttons to the main tool bar.
//
// Threading: UI thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QIcon;
class QMenu;
class QToolBar;

class TContentsView : public QWidget {
  Q_OBJECT

public:
  explicit TContentsView(QWidget* parent = nullptr);

  virtual void MergeMenu(QMenu* parent);
  virtual void MergeToolBar(QToolBar* bar);
  virtual void UnmergeMenu();
  virtual void UnmergeToolBar();
  virtual void Print() {}
  virtual void Save() {}
  virtual void SaveAs() {}
  virtual bool CanPrint() const { return false; }
  virtual bool CanSave() const { return false; }
  virtual bool CanSaveAs() const { return false; }
  // True when the file is shown; the empty path lets the previous file go.
  virtual bool LoadFile(const QString& path) = 0;

  const QList<QAction*>& MenuItems() const { return FMenuItems; }
  const QList<QAction*>& ToolButtons() const { return FToolButtons; }

  // Gives the tool buttons their pictures from the main window's tool-bar
  // image list, by the index each button carries.
  void SetToolImages(const std::function<QIcon(int index)>& images);

  // The image index property of a tool button.
  static const char* const ImageIndexProperty;

protected:
  // Items and buttons carry their Tag (platform/TaggedCommand.h); one handler serves both.
  QAction* AddMenuItem(const QString& caption, int tag);
  QAction* AddToolButton(const QString& caption, const QString& hint, int imageIndex, int tag);
  QAction* AddToolSeparator();
  virtual void ActionClick(int tag);

private:
  void ItemClick(QAction* item);

  QList<QAction*> FMenuItems;
  QList<QAction*> FToolButtons;
  QPointer<QMenu> FMergedMenu;
  QPointer<QToolBar> FMergedBar;
};
