/*
 * Keeps a viewer's menu items and tool buttons as actions and lends them to the main window's menu
 * and tool bar. The viewer owns the actions; merging only adds them to a host, and unmerging takes
 * them out without deleting them. Triggered actions from both lists pass through ItemClick, which
 * hands their tag to the virtual ActionClick.
 */
#include "contents/UContentsView.h"

#include "platform/TaggedCommand.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QToolBar>

const char* const TContentsView::ImageIndexProperty = "kivoImageIndex";

TContentsView::TContentsView(QWidget* parent) : QWidget(parent) {}

QAction* TContentsView::AddMenuItem(const QString& caption, int tag) {
  auto* item = new QAction(this);
  // A separator gets neither tag nor handler, so the tag passed with "-" has no effect.
  if (caption == QLatin1String("-")) {
    // A separator with text is drawn as a labelled section by some styles.
    item->setSeparator(true);
  } else {
    item->setText(caption);
    SetMenuTag(item, tag);
    ConnectCommand(item, this, &TContentsView::ItemClick);
  }
  FMenuItems.append(item);
  return item;
}

QAction* TContentsView::AddToolButton(const QString& caption, const QString& hint, int imageIndex, int tag) {
  auto* button = new QAction(caption, this);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  SetMenuTag(button, tag);
  button->setProperty(ImageIndexProperty, imageIndex);
  ConnectCommand(button, this, &TContentsView::ItemClick);
  FToolButtons.append(button);
  return button;
}

QAction* TContentsView::AddToolSeparator() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  FToolButtons.append(separator);
  return separator;
}

void TContentsView::ItemClick(QAction* item) { ActionClick(MenuTag(item)); }

void TContentsView::ActionClick(int) {}

void TContentsView::SetToolImages(const std::function<QIcon(int index)>& images) {
  if (!images)
    return;
  for (QAction* button : FToolButtons) {
    // Separators carry no index and are skipped here.
    const QVariant index = button->property(ImageIndexProperty);
    if (index.isValid())
      button->setIcon(images(index.toInt()));
  }
}

void TContentsView::MergeMenu(QMenu* parent) {
  if (!parent || FMenuItems.isEmpty())
    return;
  // Leaving the earlier menu first keeps the items in one merged menu at a time.
  UnmergeMenu();
  parent->addActions(FMenuItems);
  FMergedMenu = parent;
}

void TContentsView::UnmergeMenu() {
  // FMergedMenu is a QPointer and turns null when the menu is destroyed, so unmerging after that
  // does nothing.
  if (FMergedMenu)
    for (QAction* item : FMenuItems)
      FMergedMenu->removeAction(item);
  FMergedMenu = nullptr;
}

void TContentsView::MergeToolBar(QToolBar* bar) {
  if (!bar || FToolButtons.isEmpty())
    return;
  UnmergeToolBar();
  // Appended in order, so they line up behind the main window's own buttons.
  bar->addActions(FToolButtons);
  FMergedBar = bar;
}

void TContentsView::UnmergeToolBar() {
  if (FMergedBar)
    for (QAction* button : FToolButtons)
      FMergedBar->removeAction(button);
  FMergedBar = nullptr;
}
