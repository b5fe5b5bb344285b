// Layout of the explorer window: its controls, the four window modes, the
// bar switches, the view styles and the placing of the contents pane.

#include "mainwindow/UKivo.h"

#include "mainwindow/ListColoring.h"
#include "mainwindow/StatusPanel.h"
#include "contents/KvContents.h"

#include "core/Useful_R.h"
#include "navigation/ISearch.h"
#include "navigation/MenuItemEx.h"
#include "navigation/ShComboBox.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellTreeView.h"
#include "thumbnails/KvShellIcon.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Widths of the seven status panels, indexed by panel number. The loop in BuildControls counts to
// 7 by hand, so an added or removed width needs that count changed too.
constexpr int kStatusWidths[] = {190, 140, 70, 140, 100, 90, 50};
// The toolbar's image list as theme icons: the window's own buttons, then
// those of the picture viewer (normal size, keep ratio, fit, wallpaper).
const char* const kToolImages[] = {"go-previous",
                                   "go-next",
                                   "go-up",
                                   "folder-new",
                                   "view-list-icons",
                                   "view-preview",
                                   "archive-extract",
                                   "zoom-original",
                                   "zoom-fit-best",
                                   "view-fullscreen",
                                   "preferences-desktop-wallpaper"};
}  // namespace

// Any number outside the table gives an empty icon: 4 yields "view-list-icons", while -1 or 11
// (the table has 11 names) yields none. Inserting a name in the middle shifts the numbers of those
// after it.
QIcon TFKivo::ToolImage(int image) {
  if (image < 0 || image >= int(std::size(kToolImages)))
    return {};
  return QIcon::fromTheme(QString::fromLatin1(kToolImages[image]));
}

// Needs pnlMenu and PopupMenu2 to exist: the first becomes the bar's parent, the second the
// drop-down of the view style button.
void TFKivo::BuildToolBar() {
  ToolBar1 = new QToolBar(pnlMenu);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(26, 20));
  // The rows go in first, because the lookups below ask the toolbar for the widget it made for an
  // action, and it has none for an action not yet added.
  for (const TCommandRow& row : CommandTable())
    if (qstrcmp(row.parent, "ToolBar1") == 0)
      AddCommand(row);
  // Gives null when the toolbar holds no QToolButton for the command, and the setMenu calls below
  // use their results unchecked. Those commands must therefore be rows with "ToolBar1" as parent.
  const auto button = [this](const char* name) {
    return qobject_cast<QToolButton*>(ToolBar1->widgetForAction(Command(name)));
  };
  btnPrev = button("btnPrev");
  btnNext = button("btnNext");
  btnParentDir = button("btnParentDir");
  btnNewDir = button("btnNewDir");
  btnViewStyle = button("btnViewStyle");
  btnContents = button("btnContents");
  btnExtract = button("btnExtract");

  FBackMenu = new QMenu(btnPrev);
  FForwardMenu = new QMenu(btnNext);
  // The history menus are filled each time they are about to open, so nothing has to keep them in
  // step as the history changes. The flag tells forward from back.
  connect(FBackMenu, &QMenu::aboutToShow, this, [this] { FillHistoryMenu(FBackMenu, false); });
  connect(FForwardMenu, &QMenu::aboutToShow, this, [this] { FillHistoryMenu(FForwardMenu, true); });
  btnPrev->setMenu(FBackMenu);
  btnPrev->setPopupMode(QToolButton::MenuButtonPopup);
  btnNext->setMenu(FForwardMenu);
  btnNext->setPopupMode(QToolButton::MenuButtonPopup);
  btnViewStyle->setMenu(PopupMenu2);
  btnViewStyle->setPopupMode(QToolButton::MenuButtonPopup);
}

// Builds the widget tree from the outside in: menu panel, thin divider, then the tree splitter
// with the list splitter inside its right half. ShellPopupMenu1 must be made before this runs, as
// it is handed to both views at the end.
void TFKivo::BuildControls() {
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlMenu = new QWidget(client);
  pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
  auto* menuColumn = new QVBoxLayout(pnlMenu);
  menuColumn->setContentsMargins(0, 0, 0, 0);
  menuColumn->setSpacing(0);
  // Comes after pnlMenu is made, since the toolbar takes it as parent, and before the address bar,
  // so that the toolbar lies above it in the column.
  BuildToolBar();
  menuColumn->addWidget(ToolBar1);

  AddrBar1 = new QWidget(pnlMenu);
  AddrBar1->setObjectName(QStringLiteral("AddrBar1"));
  auto* addrRow = new QHBoxLayout(AddrBar1);
  addrRow->setContentsMargins(0, 1, 0, 1);
  addrRow->setSpacing(0);
  lblAddr1 = new QLabel(QStringLiteral(" アドレス(&D) "), AddrBar1);
  lblAddr1->setObjectName(QStringLiteral("lblAddr1"));
  ShComboBox1 = new TShComboBox(AddrBar1);
  ShComboBox1->setObjectName(QStringLiteral("ShComboBox1"));
  ShComboBox1->ShowFile = false;
  lblAddr1->setBuddy(ShComboBox1);
  addrRow->addWidget(lblAddr1);
  addrRow->addWidget(ShComboBox1, 1);
  menuColumn->addWidget(AddrBar1);
  column->addWidget(pnlMenu);

  pnlSplit = new QWidget(client);
  pnlSplit->setObjectName(QStringLiteral("pnlSplit"));
  pnlSplit->setFixedHeight(3);
  column->addWidget(pnlSplit);

  splTree = new QSplitter(Qt::Horizontal, client);
  splTree->setObjectName(QStringLiteral("splTree"));
  splTree->setHandleWidth(3);
  // Dragging a handle cannot squeeze a side to nothing. A side disappears only when its panel is
  // hidden, which is what the isVisibleTo tests in this class look at.
  splTree->setChildrenCollapsible(false);
  pnlTree = new QWidget(splTree);
  pnlTree->setObjectName(QStringLiteral("pnlTree"));
  auto* treeColumn = new QVBoxLayout(pnlTree);
  treeColumn->setContentsMargins(0, 0, 0, 0);
  ShellTreeView1 = new ShellTreeView(pnlTree);
  ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
  ShellTreeView1->setIndentation(19);
  treeColumn->addWidget(ShellTreeView1);

  pnlRight = new QWidget(splTree);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  auto* rightColumn = new QVBoxLayout(pnlRight);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  splList = new QSplitter(Qt::Vertical, pnlRight);
  splList->setObjectName(QStringLiteral("splList"));
  splList->setHandleWidth(3);
  splList->setChildrenCollapsible(false);
  rightColumn->addWidget(splList);
  pnlList = new QWidget(splList);
  pnlList->setObjectName(QStringLiteral("pnlList"));
  auto* listColumn = new QVBoxLayout(pnlList);
  listColumn->setContentsMargins(0, 0, 0, 0);
  ShellListView1 = new ShellListView(pnlList);
  ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
  listColumn->addWidget(ShellListView1);
  pnlCont = new QWidget(splList);
  pnlCont->setObjectName(QStringLiteral("pnlCont"));
  // The list must be the splitter's first widget and the pane its second: ListExtent reads the
  // first size as the list's, and each setSizes call on this splitter gives the list's extent
  // first.
  splList->addWidget(pnlList);
  splList->addWidget(pnlCont);
  // The list keeps its size when the window grows; the pane takes the rest.
  splList->setStretchFactor(0, 0);
  splList->setStretchFactor(1, 1);
  splTree->addWidget(pnlTree);
  splTree->addWidget(pnlRight);
  // The tree's side keeps the default stretch of 0, so widening the window widens the right side
  // and leaves the tree as it was.
  splTree->setStretchFactor(1, 1);
  column->addWidget(splTree, 1);
  setCentralWidget(client);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(true);
  for (int i = 0; i < 7; ++i) {
    auto* panel = new TStatusPanel(kStatusWidths[i], StatusBar1);
    // The name is how a panel is found again: SetPanel and StatusText search the status bar for
    // "StatusPanel" plus the number.
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // The object count is the one text that must be read whole.
    panel->SetKeepsWholeText(i == 0);
    if (i == 2)
      panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The last panel alone stretches and takes whatever width the others leave.
    StatusBar1->addWidget(panel, i == 6 ? 1 : 0);
  }
  setStatusBar(StatusBar1);

  // The colouring keeps the address of FExtColor, and the list is lent a plain pointer to the
  // colouring. FColoring stays the owner, so both must live as long as the list may draw.
  FColoring = std::make_unique<TListColoring>(&FExtColor);
  ShellListView1->SetTileDrawer(FColoring.get());

  ShellTreeView1->SetListView(ShellListView1);
  ShellTreeView1->SetPopupMenu(ShellPopupMenu1);
  ShellListView1->SetTreeView(ShellTreeView1);
  ShellListView1->SetPopupMenu(ShellPopupMenu1);
}

// The values are given by position, so their order here must match the order of the fields in
// TBarStates.
TBarStates TFKivo::CheckedBars() const {
  const auto checked = [this](const char* name) { return Command(name)->isChecked(); };
  return {checked("mnToolBar"), checked("mnStatusBar"), checked("mnAddressBar"), checked("mnContentsView"),
          checked("mnAutoContents")};
}

// Tells whether the splitter's present sizes belong to the given mode. Horizontal mode stacks list
// over pane, so it matches a vertical splitter; the other modes put them side by side.
bool TFKivo::ListAligned(WindowMode mode) const {
  // Sizes of a window not yet on screen are no sizes the user chose.
  if (!pnlCont->isVisible())
    return false;
  return mode == WindowMode::Horizontal ? splList->orientation() == Qt::Vertical
                                        : splList->orientation() == Qt::Horizontal;
}

// The list's height or width, depending on how the splitter lies at the moment. Ask ListAligned
// first when the number is to be stored for a mode.
int TFKivo::ListExtent() const {
  const QList<int> sizes = splList->sizes();
  return sizes.isEmpty() ? 0 : sizes.first();
}

// isVisibleTo looks at the panels' own state, so the answer also holds while the window itself is
// hidden.
bool TFKivo::ListFillsArea() const { return !pnlCont->isVisibleTo(pnlRight) && pnlList->isVisibleTo(pnlRight); }

// The focus is moved to the list before the tree disappears, as Qt would otherwise pick the next
// widget itself. With the list hidden too, there is nowhere to send it.
void TFKivo::ShowTree(bool on) {
  if (!on && (ShellTreeView1->hasFocus()) && pnlList->isVisibleTo(this))
    ShellListView1->setFocus();
  pnlTree->setVisible(on);
}

// Showing the list gives it the focus, except when the user is in the tree or the address box.
void TFKivo::ShowList(bool on) {
  pnlList->setVisible(on);
  if (on && !ShellTreeView1->hasFocus() && !ShComboBox1->isAncestorOf(QApplication::focusWidget()))
    ShellListView1->setFocus();
}

// Leaves one mode and enters another: the old mode's bars and list size are stored, then the new
// mode's are put in place, and the contents are shown once at the end. Asking for the current mode
// does nothing.
void TFKivo::SetWindowMode(WindowMode m) {
  if (m == FModes.Mode)
    return;
  // This must come before the mode and the bars change, or the old mode would be stored with the
  // new one's state. An extent of -1 is passed when the splitter's sizes don't belong to the old
  // mode. Before the first mode is set there is nothing to store.
  if (FModes.Mode != WindowMode::None)
    FModes.Remember(CheckedBars(), ListAligned(FModes.Mode) ? ListExtent() : -1);
  // Capture is a request to store the current state, not a mode to enter, so FModes.Mode stays as
  // it is.
  if (m == WindowMode::Capture)
    return;
  FModes.Mode = m;
  // While this is set ShowContents returns at once. SetContentsView and SetAutoContents below both
  // call it, and would otherwise load the file and place the pane halfway through the change.
  FModeChanging = true;
  setUpdatesEnabled(false);

  const bool normal = m != WindowMode::ContentsOnly;
  for (const char* name : {"mnSort", "ppSort", "mnAddressBar", "mnContentsView", "mnAutoContents", "btnContents",
                           "btnViewStyle", "mnMove", "mnOftenDir", "mnTool"})
    Command(name)->setEnabled(normal);
  // A style the program lacks stays disabled in every mode, not just in the one without a list.
  for (ViewStyle style : {ViewStyle::LargeIcons, ViewStyle::Thumbnails, ViewStyle::Catalog, ViewStyle::Details})
    Command(QStringLiteral("mnStyle%1").arg(int(style)))->setEnabled(normal && StyleBuilt(style));
  UpdateMoveCommands();

  const TBarStates bars = FModes.BarsFor(m);
  SetToolBarVisible(bars.ToolBar);
  SetStatusBarVisible(bars.StatusBar);
  SetAddressBarVisible(bars.AddressBar);
  SetContentsView(bars.ContentsView);
  SetAutoContents(bars.AutoCont);

  // The menu item's name ends in the mode's enum value, so the two must stay in step.
  Command(QStringLiteral("mnMode%1").arg(int(m)))->setChecked(true);
  if (m == WindowMode::ContentsOnly) {
    // The list is hidden before the tree, so that ShowTree finds no visible list and doesn't send
    // the focus to it.
    ShowList(false);
    ShowTree(false);
  } else {
    ShowTree(m != WindowMode::ListAndContents);
    ShowList(true);
    // Forces ShowContents to place the list for the new mode.
    pnlCont->hide();
  }
  // Cleared before the call below, which would otherwise return without showing anything.
  FModeChanging = false;
  ShowContents(FFocusedFile);
  setUpdatesEnabled(true);
}

// Puts the pane beside or under the list, or takes it away, keeping the list's size for the mode.
// ShowContents decides which is wanted.
void TFKivo::PlaceList(bool withPane) {
  const WindowMode mode = FModes.Mode;
  if (withPane) {
    const Qt::Orientation orientation = mode == WindowMode::Horizontal ? Qt::Vertical : Qt::Horizontal;
    // Sizes are set only when the pane appears or the splitter turns. On an ordinary change of
    // file the pane is already there, and the position the user dragged the handle to is kept.
    if (splList->orientation() != orientation || !pnlCont->isVisibleTo(pnlRight)) {
      splList->setOrientation(orientation);
      pnlCont->show();
      const int total = orientation == Qt::Vertical ? splList->height() : splList->width();
      const int extent = FModes.ListExtent(mode);
      // With a height of 600, an extent of 200 and a handle of 3 the pane gets 397. An extent of
      // 700 would make that negative, so the pane is given at least 1.
      splList->setSizes({extent, qMax(1, total - extent - splList->handleWidth())});
    }
    // The list may have become smaller, which can push the focused item out of sight.
    if (ShellListView1->FocusedIndex() >= 0)
      ShellListView1->MakeVisible(ShellListView1->FocusedIndex());
    return;
  }
  if (pnlCont->isVisibleTo(pnlRight)) {
    // Stored before hiding, because ListAligned refuses once the pane is no longer visible.
    if (ListAligned(mode))
      FModes.Remember(CheckedBars(), ListExtent());
    pnlCont->hide();
  }
}

// Reads the choice from the menu's check marks. When neither text nor dump is checked, the
// extension decides.
ContentChoice TFKivo::ContentsChoice() const {
  for (ContentChoice choice : {ContentChoice::AsText, ContentChoice::AsDump})
    if (Command(QStringLiteral("mnContMode%1").arg(int(choice)))->isChecked())
      return choice;
  return ContentChoice::ByExtension;
}

// Loads the file into the contents pane and then decides whether the pane is shown. Setters that
// change one of the switches call it again with FFocusedFile, so the decision is made in this one
// place.
void TFKivo::ShowContents(const QString& path) {
  // The controller goes before the window's widgets when the window is destroyed.
  if (FModeChanging || !FContents)
    return;
  setUpdatesEnabled(false);
  const bool contentsOnly = FModes.Mode == WindowMode::ContentsOnly;
  const bool paneOn = Command("mnContentsView")->isChecked() || contentsOnly;
  // With the pane off the controller is handed an empty path in place of the file's. The answer
  // matters below only when the automatic switch is on: then a file with nothing to show takes the
  // pane away.
  const bool showsSomething = FContents->ShowChoice(paneOn ? ShownPath(path) : QString(), int(ContentsChoice()));
  if (contentsOnly) {
    pnlCont->show();
  } else if (paneOn && (!Command("mnAutoContents")->isChecked() || showsSomething)) {
    PlaceList(true);
  } else {
    PlaceList(false);
  }
  setUpdatesEnabled(true);
}

void TFKivo::SetToolBarVisible(bool on) {
  Command("mnToolBar")->setChecked(on);
  ToolBar1->setVisible(on);
}

void TFKivo::SetAddressBarVisible(bool on) {
  Command("mnAddressBar")->setChecked(on);
  AddrBar1->setVisible(on);
}

void TFKivo::SetISearchBarVisible(bool on) {
  Command("mnISearchBar")->setChecked(on);
  // The bar exists only while it is switched on. Switching on twice keeps the first bar, and the
  // pointer is cleared after deletion so that the next switch makes a new one.
  if (!on) {
    delete FISearchBar;  // writes the chosen site
    FISearchBar = nullptr;
  } else if (!FISearchBar) {
    FISearchBar = new TISearchBar(AddrBar1);
    AddrBar1->layout()->addWidget(FISearchBar);
  }
}

void TFKivo::SetStatusBarVisible(bool on) {
  Command("mnStatusBar")->setChecked(on);
  StatusBar1->setVisible(on);
}

void TFKivo::SetContentsView(bool on) {
  // The slide show can be chosen only while the contents view is switched on. The menu item and
  // the toolbar button are two commands for one switch, so both are set here.
  Command("mnSlideShow")->setEnabled(on);
  Command("mnContentsView")->setChecked(on);
  Command("btnContents")->setChecked(on);
  ShowContents(FFocusedFile);
}

void TFKivo::SetThumbView(bool on) {
  // The thumbnail panel is not part of the program yet: its switch stays off.
  Q_UNUSED(on);
  Command("mnThumbView")->setChecked(false);
}

void TFKivo::SetAutoContents(bool on) {
  Command("mnAutoContents")->setChecked(on);
  ShowContents(FFocusedFile);
}

void TFKivo::SetToolCaptions(bool on) {
  Command("mnToolCaption")->setChecked(on);
  ToolBar1->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// A style counts as present when its menu row exists without the Later flag. Large icons and
// details have no row of their own here and share the answer of "mnStyle0".
bool TFKivo::StyleBuilt(ViewStyle style) {
  const TCommandRow* row = CommandRow(style == ViewStyle::Thumbnails ? "mnStyle1"
                                      : style == ViewStyle::Catalog  ? "mnStyle2"
                                                                     : "mnStyle0");
  return row && !row->Has(TCommandRow::Later);
}

// Holding Shift shows the style without making it the user's choice.
void TFKivo::SetViewStyle(ViewStyle s) { SetViewStyle(s, IsKeyDown(VK_SHIFT)); }

void TFKivo::SetViewStyle(ViewStyle s, bool shift) {
  // A value outside 0 to 3 asks for the next style instead. The & 3 wraps 3 round to 0, and styles
  // not built are stepped over; at least one must be built for the loop to end.
  if (int(s) < 0 || int(s) > 3) {
    // The next style, over the styles the program has.
    ViewStyle next = FViewStyle;
    do
      next = ViewStyle((int(next) + 1) & 3);
    while (!StyleBuilt(next));
    SetViewStyle(next, shift);
    return;
  }
  FViewStyle = s;
  if (!shift)
    FUserViewStyle = s;
  // Large icons, thumbnails and catalog are the provider's tiles; details is the report.
  ShellListView1->SetStyle(s == ViewStyle::Details ? ShellListView::vsReport : ShellListView::vsTile);
  if (FShellIcon)
    FShellIcon->SetMode(int(s));
  // The same style appears in three menus, told apart by prefix, and its item is checked in each.
  for (const QString& prefix : {QStringLiteral("mnStyle"), QStringLiteral("ppStyle"), QStringLiteral("pp2Style")})
    Command(prefix + QString::number(int(s)))->setChecked(true);
  const bool thumbs = s == ViewStyle::Thumbnails || s == ViewStyle::Catalog;
  for (const char* name : {"ppThumbPrint", "ppThumbHtml", "ppThumbSeparator"})
    Command(name)->setVisible(thumbs);
}

// Chooses the style after a folder has been listed. It needs FCurrentFolder and the list to be up
// to date, since it looks up the one and passes the other's items to the test.
void TFKivo::ApplyAutoViewStyle() {
  const bool disabled = FThumbDisable.IndexOf(FCurrentFolder) >= 0;
  Command("ppThumbDisable")->setChecked(disabled);
  // A folder in FThumbDisable, or Shift held down, skips the test and falls through to the user's
  // own style.
  if (AutoThumbnail && !disabled && !IsKeyDown(VK_SHIFT)) {
    QStringList paths;
    QList<bool> folders;
    // The two lists run in parallel: entry i of each describes row i.
    for (int i = 0; i < ShellListView1->Count(); ++i) {
      paths.append(ShellListView1->ItemPath(i));
      folders.append(ShellListView1->ItemIsFolder(i));
    }
    if (FAutoThumbnail.Qualifies(*FExamine, paths, folders)) {
      // Shown, not remembered as the user's choice.
      if (FViewStyle != ViewStyle::Thumbnails && FViewStyle != ViewStyle::Catalog)
        SetViewStyle(FAutoViewStyle, true);
      return;
    }
  }
  // Otherwise the style shown is the one the user chose.
  if (FUserViewStyle != FViewStyle) {
    // A copy is taken because SetViewStyle may write FUserViewStyle; putting it back makes sure
    // that returning to the user's choice never alters it.
    const ViewStyle user = FUserViewStyle;
    SetViewStyle(user);
    FUserViewStyle = user;
  }
}

quint32 TFKivo::ListColor(int row) const { return FColoring->ItemColor(ShellListView1, row); }

// Applies the stored tree width and the mode's list size. Each part is skipped when its panels are
// hidden or the splitter is no larger than the stored size. A width of 1000 with a tree of 200 and
// a handle of 3 leaves 797 for the right side.
void TFKivo::ApplyStoredSizes() {
  const int treeTotal = splTree->width();
  if (pnlTree->isVisibleTo(this) && treeTotal > FTreeWidth)
    splTree->setSizes({FTreeWidth, treeTotal - FTreeWidth - splTree->handleWidth()});
  if (pnlCont->isVisibleTo(pnlRight) && pnlList->isVisibleTo(pnlRight)) {
    const int total = splList->orientation() == Qt::Vertical ? splList->height() : splList->width();
    const int extent = FModes.ListExtent(FModes.Mode);
    if (total > extent)
      splList->setSizes({extent, total - extent - splList->handleWidth()});
  }
}
