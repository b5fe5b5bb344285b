// The command table of the explorer window, the menus, popups and tool
// buttons built from it, and the six handlers that dispatch on a command's Tag.

#include "mainwindow/CommandRules.h"
#include "mainwindow/UKivo.h"

#include "core/KvInstance.h"
#include "core/Useful_R.h"
#include "navigation/MenuItemEx.h"
#include "navigation/OftenDir.h"
#include "navigation/ShComboBox.h"
#include "platform/Launch.h"
#include "platform/ProgramPaths.h"
#include "platform/ShellLink.h"
#include "platform/MountTable.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTreeView.h"
#include "platform/FileExtension.h"
#include "thumbnails/KvShellIcon.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QToolButton>

namespace {
// OpenNewWindow starts this path again, so a second explorer window is a second process.
QString ProgramFile() { return ProgramPaths::ExecutablePath(); }

// Radio groups of the table.
enum RadioGroup : int { kModes = 1, kMenuStyles, kPopupStyles, kButtonStyles, kContentChoices };
}  // namespace

// Lists the rows in building order. AddCommand looks a row's parent up by name and uses the result
// unchecked, so a SubMenu row must stand above the rows that name it as parent: mnNew before
// mnNewFolder, for example. Within one parent, the order of the rows is the order on screen.
std::span<const TCommandRow> TFKivo::CommandTable() {
  using namespace CommandRows;
  using F = FileTag;
  using S = ShowTag;
  using M = MoveTag;
  using T = ToolTag;
  using H = HelpTag;
  // Short names for the handlers keep a row on one line. A row with nullptr here gets its action,
  // shortcut and name from AddCommand but no connection.
  constexpr TCommandHandler file = &TFKivo::MenuFileClick, show = &TFKivo::MenuShowClick, move = &TFKivo::MenuMoveClick,
                            tool = &TFKivo::MenuToolClick, contents = &TFKivo::MenuContentsClick,
                            help = &TFKivo::MenuHelpClick;
  // The flags change how AddCommand builds a row: later starts it disabled, hidden starts it
  // invisible, checkable gives it a check mark, and modal delays its handler until control is back
  // in the event loop.
  constexpr auto later = TCommandRow::Later, checkable = TCommandRow::Checkable, modal = TCommandRow::Modal,
                 hidden = TCommandRow::Hidden;
  // The four view styles, as the main menu, the list's popup and the style button's drop-down list them.
#define KIVO_STYLES(parent, prefix, group)                                               \
  Item(parent, prefix "0", "大きいアイコン(&G)", S::StyleLargeIcons, show).Radio(group), \
      Item(parent, prefix "1", "サムネイル(&T)", S::StyleThumbnails, show).Radio(group), \
      Item(parent, prefix "2", "カタログ(&C)", S::StyleCatalog, show).Radio(group),      \
      Item(parent, prefix "3", "詳細(&D)", S::StyleDetails, show).Radio(group)
// The prefix must be a string literal, because it is joined to the digit by literal concatenation:
// "mnSort" "0" becomes "mnSort0". Unlike the styles, the sort orders join no radio group, so the
// menu does not mark the current one.
#define KIVO_SORTS(parent, prefix)                                   \
  Item(parent, prefix "0", "名前順(&N)", S::SortByName, show),       \
      Item(parent, prefix "1", "種類順(&T)", S::SortByType, show),   \
      Item(parent, prefix "2", "サイズ順(&Z)", S::SortBySize, show), \
      Item(parent, prefix "3", "日付順(&D)", S::SortByDate, show)
  // Static storage matters here: the span returned below and the row pointers from CommandRow
  // refer to this array after the function has ended. Names serve as keys in FCommands and FMenus,
  // so a new row needs a name not used elsewhere; a second insert under one name would replace the
  // first.
  static constexpr TCommandRow kRows[] = {
      SubMenu("MenuBar1", "mnFile", "ファイル(&F)"),
      SubMenu("mnFile", "mnNew", "新規作成(&W)"),
      Item("mnNew", "mnNewFolder", "フォルダ(&F)", F::NewFolder, file),
      Item("mnNew", "mnNewFile", "ファイル(&N)", F::NewFile, file),
      // The contents controller connects saving and printing to the active viewer.
      Item("mnFile", "mnSave", "上書き保存(&S)", F::Save, nullptr).Key(Qt::CTRL | Qt::Key_S),
      Item("mnFile", "mnSaveAs", "名前をつけて保存(&A)...", F::SaveAs, nullptr),
      Item("mnFile", "mnPrint", "印刷(&P)...", 0, nullptr).Key(Qt::CTRL | Qt::Key_P),
      Separator("mnFile"),
      Item("mnFile", "mnNewWindow", "新しいウインドウ(&N)", F::NewWindow, file).Key(Qt::CTRL | Qt::Key_N),
      Item("mnFile", "mnFind", "検索(&E)...", F::Find, file),
      Item("mnFile", "mnGrep", "Grep(&G)...", F::Grep, file),
      Separator("mnFile"),
      Item("mnFile", "mnAddOften", "よく使うフォルダに登録(&L)", F::AddOftenDir, file).Key(Qt::CTRL | Qt::Key_L),
      Item("mnFile", "mnCatalog", "カタログの整理(&C)...", F::Catalog, file).With(later).With(modal),
      Item("mnFile", "mnSetup", "設定(&T)...", F::Setup, file).With(modal),
      Separator("mnFile"),
      Item("mnFile", "mnExit", "終了(&X)", F::Exit, file),

      SubMenu("MenuBar1", "mnShow", "表示(&V)"),
      SubMenu("mnShow", "mnWindowMode", "ウインドウモード(&W)"),
      Item("mnWindowMode", "mnMode0", "通常表示（横）(&H)", S::ModeHorizontal, show).Radio(kModes).Key(Qt::Key_F6),
      Item("mnWindowMode", "mnMode1", "通常表示（縦）(&V)", S::ModeVertical, show).Radio(kModes).Key(Qt::Key_F7),
      Item("mnWindowMode", "mnMode2", "リスト＆コンテンツ(&L)", S::ModeListAndContents, show)
          .Radio(kModes)
          .Key(Qt::Key_F8),
      Item("mnWindowMode", "mnMode3", "コンテンツのみ(&C)", S::ModeContentsOnly, show).Radio(kModes).Key(Qt::Key_F9),
      SubMenu("mnShow", "mnArrange", "配置(&A)"),
      Item("mnArrange", "mnToolBar", "ツールバー(&T)", S::ToolBar, show).With(checkable),
      Item("mnArrange", "mnAddressBar", "アドレスバー(&A)", S::AddressBar, show).With(checkable),
      Item("mnArrange", "mnISearchBar", "インターネット検索バー(&I)", S::ISearchBar, show).With(checkable),
      Item("mnArrange", "mnStatusBar", "ステータスバー(&S)", S::StatusBar, show).With(checkable),
      Separator("mnArrange"),
      Item("mnArrange", "mnContentsView", "コンテンツビュー(&C)", S::ContentsView, show)
          .With(checkable)
          .Key(Qt::Key_F10),
      Item("mnArrange", "mnThumbView", "サムネイルビュー(&H)", S::ThumbView, show).With(checkable).With(later),
      Separator("mnArrange"),
      Item("mnArrange", "mnAutoContents", "コンテンツの自動表示(&U)", S::AutoContents, show).With(checkable),
      Item("mnArrange", "mnToolCaption", "ボタンの文字列(&B)", S::ToolCaptions, show).With(checkable),
      SubMenu("mnShow", "mnSort", "アイコンの整列(&I)"),
      KIVO_SORTS("mnSort", "mnSort"),
      Separator("mnShow"),
      KIVO_STYLES("mnShow", "mnStyle", kMenuStyles),
      Separator("mnShow"),
      Item("mnShow", "mnSlideShow", "スライドショー(&S)", S::SlideShow, show).With(checkable).Key(Qt::Key_F4),
      Separator("mnShow"),
      Item("mnShow", "mnRefresh", "最新の情報に更新(&R)", S::Refresh, show).Key(Qt::Key_F5),

      SubMenu("MenuBar1", "mnMove", "移動(&G)"),
      Item("mnMove", "mnBack", "前に戻る(&B)", M::Back, move).Key(Qt::ALT | Qt::Key_Left),
      Item("mnMove", "mnForward", "次に進む(&F)", M::Forward, move).Key(Qt::ALT | Qt::Key_Right),
      Item("mnMove", "mnUp", "１つ上の階層へ(&U)", M::Up, move),
      Separator("mnMove"),
      Item("mnMove", "mnDesktop", "ﾃﾞｽｸﾄｯﾌﾟ", M::Desktop, move),
      Item("mnMove", "mnMyDoc", "ﾏｲ ﾄﾞｷｭﾒﾝﾄ", M::MyDocuments, move),
      Item("mnMove", "mnNetWork", "ﾈｯﾄﾜｰｸ ｺﾝﾋﾟｭｰﾀ", M::Network, move),
      Separator("mnMove"),
      Item("mnMove", "mnWindows", "Windowsﾌｫﾙﾀﾞ", M::Windows, move),
      Item("mnMove", "mnPrograms", "ﾌﾟﾛｸﾞﾗﾑ", M::Programs, move),
      Item("mnMove", "mnFavorites", "お気に入り", M::Favorites, move),
      Item("mnMove", "mnSendTo", "送る", M::SendTo, move),

      SubMenu("MenuBar1", "mnOftenDir", "よく使うフォルダ(&A)"),
      Separator("mnOftenDir", "mnSpaRecent").With(hidden),
      // The launcher enables its button once it has items.
      SubMenu("MenuBar1", "mnLancher", "ランチャー(&L)"),

      SubMenu("MenuBar1", "mnContents", "コンテンツ(&C)"),
      Item("mnContents", "mnContMode0", "拡張子で判別(&C)", ContentChoice::ByExtension, contents)
          .Radio(kContentChoices),
      Item("mnContents", "mnContMode1", "テキストで表示(&T)", ContentChoice::AsText, contents).Radio(kContentChoices),
      Item("mnContents", "mnContMode2", "16進ダンプで表示(&D)", ContentChoice::AsDump, contents).Radio(kContentChoices),
      Separator("mnContents"),

      SubMenu("MenuBar1", "mnTool", "ツール(&T)"),
      Item("mnTool", "mnCompress", "圧縮(&C)...", T::Compress, tool).With(later).With(modal),
      Item("mnTool", "mnExtract", "解凍(&E)...", T::Extract, tool).With(later).With(modal),
      Item("mnTool", "mnFileCut", "分割(&V)...", T::FileCut, tool).With(later).With(modal),
      Separator("mnTool"),
      Item("mnTool", "mnCopyName", "ファイル名をコピー(&F)", T::CopyName, tool).With(modal),
      Item("mnTool", "mnCopyPath", "フルパスをコピー(&U)", T::CopyPath, tool).With(modal),
      Item("mnTool", "mnCopyLink", "リンク先をコピー(&L)", T::CopyLink, tool).With(modal),
      Separator("mnTool"),
      Item("mnTool", "mnCaseChange", "ファイル名大小変更(&N)...", T::CaseChange, tool).With(later).With(modal),
      Item("mnTool", "mnReExt", "ファイル拡張子変更(&X)...", T::ReExt, tool).With(later).With(modal),
      Item("mnTool", "mnAttrChange", "ファイル属性変更(&A)...", T::AttrChange, tool).With(later).With(modal),
      Item("mnTool", "mnDateChange", "ファイル日付変更(&D)...", T::DateChange, tool).With(later).With(modal),
      Item("mnTool", "mnSerial", "ファイル名連番化(&S)...", T::Serial, tool).With(later).With(modal),
      Separator("mnTool"),
      Item("mnTool", "mnToBmp", "画像Bmp変換(&B)...", T::ToBmp, tool).With(later).With(modal),
      Item("mnTool", "mnToJpg", "画像Jpg変換(&J)...", T::ToJpg, tool).With(later).With(modal),
      Item("mnTool", "mnToPng", "画像Png変換(&P)...", T::ToPng, tool).With(later).With(modal),
      Separator("mnTool"),
      Item("mnTool", "mnBatchPrint", "画像一括印刷(&R)...", T::BatchPrint, tool).With(later).With(modal),

      SubMenu("MenuBar1", "mnHelp", "ヘルプ(&H)"),
      Item("mnHelp", "mnHelpTopic", "トピックの検索(&S)", H::Topics, help),
      Separator("mnHelp"),
      Item("mnHelp", "mnCheckUpdate", "最新版をチェック(&C)", H::CheckUpdate, help).With(later),
      Item("mnHelp", "mnBugReport", "不具合報告をする(&R)", H::BugReport, help).With(later),
      Separator("mnHelp"),
      Item("mnHelp", "mnEnvInfo", "環境情報(&E)...", H::EnvInfo, help).With(later).With(modal),
      Item("mnHelp", "mnVersion", "バージョン情報(&A)...", H::Version, help).With(later).With(modal),

      SubMenu("PopupMenu1", "ppNew", "新規作成(&W)"),
      Item("ppNew", "ppNewFolder", "フォルダ(&F)", F::NewFolder, file),
      Item("ppNew", "ppNewFile", "ファイル(&N)", F::NewFile, file),
      Separator("PopupMenu1"),
      Item("PopupMenu1", "ppPaste", "貼り付け(&P)", F::Paste, file),
      Separator("PopupMenu1"),
      SubMenu("PopupMenu1", "ppShow", "表示(&V)"),
      KIVO_STYLES("ppShow", "ppStyle", kPopupStyles),
      SubMenu("PopupMenu1", "ppSort", "アイコンの整列(&I)"),
      KIVO_SORTS("ppSort", "ppSort"),
      Separator("PopupMenu1"),
      Item("PopupMenu1", "ppAddOften", "よく使うフォルダに登録(&L)", F::AddOftenDir, file),
      Item("PopupMenu1", "ppThumbDisable", "自動サムネイルを無効(&U)", F::ThumbDisable, file).With(checkable),
      Separator("PopupMenu1", "ppThumbSeparator"),
      Item("PopupMenu1", "ppThumbPrint", "サムネイルの印刷(&T)...", F::ThumbPrint, file).With(later).With(modal),
      Item("PopupMenu1", "ppThumbHtml", "サムネイルのHTML化(&H)", F::ThumbHtml, file).With(later),
      Separator("PopupMenu1"),
      Item("PopupMenu1", "ppSelectAll", "すべて選択(&A)", F::SelectAll, file),
      Item("PopupMenu1", "ppRefresh", "最新の情報に更新(&R)", S::Refresh, show),

      KIVO_STYLES("PopupMenu2", "pp2Style", kButtonStyles),

      // The program's items at the top of the shell's own menu.
      SubMenu("ShellPopupMenu1", "spRecent", "最近使ったフォルダ(&I)"),
      Item("ShellPopupMenu1", "spThumbUpdate", "サムネイルの更新(&U)", S::ThumbUpdate, show),
      Separator("ShellPopupMenu1", "spSeparator"),
      Item("ShellPopupMenu1", "spSelectChange", "選択の切り替え(&I)", F::SelectChange, file),

      Button("btnPrev", "戻る", "前に戻る", M::Back, move, 0),
      Button("btnNext", "進む", "次に進む", M::Forward, move, 1),
      Button("btnParentDir", "上へ", "１つ上の階層に移動", M::Up, move, 2),
      Separator("ToolBar1"),
      Button("btnNewDir", "新規作成", "フォルダの新規作成", F::NewFolder, file, 3),
      Separator("ToolBar1"),
      Button("btnViewStyle", "表示", "表示スタイルの変更", S::NextStyle, show, 4),
      Button("btnContents", "ビュー", "コンテンツビューの表示／非表示", S::ContentsView, show, 5).With(checkable),
      Separator("ToolBar1"),
      Button("btnExtract", "解凍", "選択ファイルの解凍", T::Extract, tool, 6).With(later).With(modal),
      Separator("ToolBar1"),
  };
#undef KIVO_STYLES
#undef KIVO_SORTS
  return kRows;
}

// Searches the table from the top and returns the first row of that name, or nullptr if there is
// none. Unnamed separators are passed over. The pointer refers to the static table, so the caller
// must not delete it.
const TCommandRow* TFKivo::CommandRow(const char* name) {
  for (const TCommandRow& row : CommandTable())
    if (row.name && qstrcmp(row.name, name) == 0)
      return &row;
  return nullptr;
}

// Gives null for an unknown name. The callers in this file use the result unchecked, so renaming a
// row means changing the string literals that look it up as well. A submenu's name yields the
// action that opens it; Menu yields the submenu itself.
QAction* TFKivo::Command(const QString& name) const { return FCommands.value(name); }

// Knows the submenus of the table and the three popup roots that BuildMenus registers. For
// "ShellPopupMenu1" it returns the plain menu owning the items, not the ShellContextMenu object.
QMenu* TFKivo::Menu(const QString& name) const { return FMenus.value(name); }

// Builds the widget or action for one row, attaches it to its parent, then registers it by name
// and applies the starting state. The parent must be in FMenus by then, unless it is the menu bar
// or the tool bar, which are handled by name.
void TFKivo::AddCommand(const TCommandRow& row) {
  const QString parent = QString::fromLatin1(row.parent);
  // A null name becomes an empty string, which keeps unnamed separators out of FCommands further
  // down.
  const QString name = row.name ? QString::fromLatin1(row.name) : QString();
  const QString caption = QString::fromUtf8(row.caption);
  QAction* item = nullptr;
  switch (row.kind) {
    case TCommandRow::Menu: {
      QMenu* menu = nullptr;
      if (parent == QLatin1String("MenuBar1")) {
        menu = menuBar()->addMenu(caption);
      } else if (parent == QLatin1String("ShellPopupMenu1")) {
        // Passing a parent to the QMenu constructor sets the owner but inserts nothing, so the
        // submenu's action has to be added to the shell menu by hand.
        menu = new QMenu(caption, FMenus.value(parent));
        ShellPopupMenu1->AddItem(menu->menuAction());
      } else {
        menu = FMenus.value(parent)->addMenu(caption);
      }
      menu->setObjectName(name);
      FMenus.insert(name, menu);
      // From here on the submenu is handled through its action, so the name, Later and Hidden
      // steps at the end work for it as for a plain command.
      item = menu->menuAction();
      break;
    }
    case TCommandRow::Separator:
      if (parent == QLatin1String("ToolBar1")) {
        item = ToolBar1->addSeparator();
      } else {
        // A separator of the shell menu is made in the owning menu first and then lent to
        // ShellPopupMenu1, as the items are.
        item = FMenus.value(parent)->addSeparator();
        if (parent == QLatin1String("ShellPopupMenu1"))
          ShellPopupMenu1->AddItem(item);
      }
      break;
    case TCommandRow::Item:
    case TCommandRow::Button: {
      // The owner decides when the action is destroyed. The cast gives both branches of the
      // conditional a common pointer type.
      QWidget* owner = parent == QLatin1String("ToolBar1") ? static_cast<QWidget*>(ToolBar1) : FMenus.value(parent);
      item = new QAction(caption, owner);
      // The handler reads this tag back to learn which command was chosen. Rows may share one:
      // mnRefresh and ppRefresh both carry S::Refresh and so run the same case of MenuShowClick.
      SetMenuTag(item, row.tag);
      // Key_unknown marks a row without a shortcut.
      if (row.shortcut.key() != Qt::Key_unknown) {
        item->setShortcut(row.shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
      }
      if (row.hint) {
        item->setToolTip(QString::fromUtf8(row.hint));
        item->setStatusTip(QString::fromUtf8(row.hint));
      }
      // Zero is a real image index, used by btnPrev; a negative value means no icon.
      if (row.image >= 0)
        item->setIcon(ToolImage(row.image));
      item->setCheckable(row.Has(TCommandRow::Checkable));
      // Group 0 means no radio group, which is why RadioGroup starts at 1.
      if (row.group != 0) {
        // The reference lets the first row of a group create it in place for the rows after it. An
        // action group is exclusive by default, so the view styles need three groups: in a single
        // one, the twelve style items of the three menus could hold just one check mark between
        // them.
        QActionGroup*& group = FRadioGroups[row.group];
        if (!group)
          group = new QActionGroup(this);
        group->addAction(item);
      }
      if (row.handler) {
        // The lambda outlives this call, so it captures a copy of the member pointer, not the row
        // reference.
        const TCommandHandler handler = row.handler;
        if (row.Has(TCommandRow::Modal))
          connect(item, &QAction::triggered, this, [this, handler, item] {
            // The queued call lets the triggered signal return and the menu finish closing before
            // the handler runs. Called directly, a dialog would spin its own event loop inside the
            // menu's. The item is captured as a raw pointer, so it must still exist when the event
            // loop gets to the call.
            QMetaObject::invokeMethod(
                this, [this, handler, item] { (this->*handler)(item); }, Qt::QueuedConnection);
          });
        else
          ConnectCommand(item, this, handler);
      }
      if (row.kind == TCommandRow::Button) {
        // The tool bar creates the button widget while adding the action, so widgetForAction has
        // nothing to return before this step. The widget and, further down, the action both
        // receive the row's name.
        ToolBar1->addAction(item);
        ToolBar1->widgetForAction(item)->setObjectName(name);
      } else {
        // The owning menu takes the item in every case; an item of the shell menu is then added to
        // ShellPopupMenu1 too.
        FMenus.value(parent)->addAction(item);
        if (parent == QLatin1String("ShellPopupMenu1"))
          ShellPopupMenu1->AddItem(item);
      }
      break;
    }
  }
  // Shared end of the three cases: item is by now the submenu's action, the separator or the new
  // command.
  if (!name.isEmpty()) {
    item->setObjectName(name);
    FCommands.insert(name, item);
  }
  // A Later command has its name, tag and any connection in place, so it takes no more than
  // setEnabled(true) on Command(name) to bring it into use. While disabled it ignores its shortcut
  // as well.
  if (row.Has(TCommandRow::Later))
    item->setEnabled(false);
  if (row.Has(TCommandRow::Hidden))
    item->setVisible(false);
}

// Creates the popup roots, registers them, and then builds the table's menu rows. The roots must
// be in FMenus before the loop, because AddCommand dereferences the parent it finds there.
void TFKivo::BuildMenus() {
  menuBar()->setObjectName(QStringLiteral("MenuBar1"));
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  ShellPopupMenu1 = new ShellContextMenu(this);
  ShellPopupMenu1->setObjectName(QStringLiteral("ShellPopupMenu1"));
  // The shell menu borrows the program's items; this menu owns them.
  auto* shellItems = new QMenu(this);
  FMenus.insert(QStringLiteral("PopupMenu1"), PopupMenu1);
  FMenus.insert(QStringLiteral("PopupMenu2"), PopupMenu2);
  // The key names the shell menu but the value is the owning menu. AddCommand relies on this: the
  // lookup finds the owner, and the name tells it to add the item to ShellPopupMenu1 too.
  FMenus.insert(QStringLiteral("ShellPopupMenu1"), shellItems);
  // Rows for the tool bar are left out: buttons by their kind, and the separators between them by
  // their parent.
  for (const TCommandRow& row : CommandTable())
    if (row.kind != TCommandRow::Button && qstrcmp(row.parent, "ToolBar1") != 0)
      AddCommand(row);

  // These pointers can be taken only after the loop has filled FMenus and FCommands.
  mnMove = Menu(QStringLiteral("mnMove"));
  mnOftenDir = Menu(QStringLiteral("mnOftenDir"));
  mnSpaRecent = Command("mnSpaRecent");
  // One row gives two pointers: the submenu, into which entries go, and its action, through which
  // the whole submenu can be enabled or hidden.
  mnRecentSub = Menu(QStringLiteral("spRecent"));
  mnRecentFolders = Command("spRecent");
  // Sets the starting choice of the contents group. setChecked does not emit triggered, so
  // MenuContentsClick does not run here.
  Command("mnContMode0")->setChecked(true);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFKivo::PopupMenu1Popup);
  connect(ShellPopupMenu1, &ShellContextMenu::OnShBeforPopup, this, &TFKivo::ShellPopupMenu1ShBeforPopup);
}

// Completes the Go menu with icons, shell names and one item per drive. It needs mnMove and the
// named commands, so BuildMenus must come first. Run it once per window, since a further call
// would insert the drives again.
void TFKivo::BuildMoveMenu() {
  // Hides the command if the place has no path or no icon; otherwise the shell's own display name
  // replaces the caption from the table.
  const auto setShell = [this](const char* name, ShellNamespace::Kind kind, const QString& path) {
    QAction* item = Command(name);
    const QIcon icon = GetShellIcon(path, false, false);
    if (icon.isNull() || path.isEmpty()) {
      item->setVisible(false);
      return;
    }
    item->setText(ShellNamespace::DisplayName(kind));
    item->setIcon(icon);
  };
  setShell("mnDesktop", ShellNamespace::Kind::Desktop, ShellNamespace::DesktopPath());
  setShell("mnMyDoc", ShellNamespace::Kind::Home, ShellNamespace::HomePath());
  setShell("mnNetWork", ShellNamespace::Kind::Network, QStringLiteral("/"));
  // The Windows folder stands for the program's system folder; the start
  // menu, favorites and send-to folders do not exist on this desktop.
  Command("mnWindows")->setIcon(GetShellIcon(GetWindowsDir(), false, false));
  // The three commands are hidden, not removed, so Command still finds them by name. Hidden items
  // are also skipped when FormKeyDown numbers the entries for Alt+1 to Alt+9.
  for (const char* name : {"mnPrograms", "mnFavorites", "mnSendTo"})
    Command(name)->setVisible(false);
  // The network item is the anchor: each drive is inserted right before it, which keeps the order
  // of the volumes. Two drives A and B give Desktop, My Documents, A, B, Network. The anchor works
  // even if setShell has hidden it.
  QAction* network = Command("mnNetWork");
  for (const Volume& volume : MountTable::Drives()) {
    auto* item = new TMenuItemEx(volume.displayName(), mnMove);
    item->Path = volume.rootPath;
    // The drives share one object name and are not entered in FCommands; what tells them apart is
    // Path, which MenuMoveClick reads.
    item->setObjectName(QStringLiteral("mnDrive"));
    item->setIcon(GetShellIcon(item->Path, false, false));
    SetMenuTag(item, int(MoveTag::Drive));
    ConnectCommand(item, this, &TFKivo::MenuMoveClick);
    mnMove->insertAction(network, item);
  }
}

// The location is handed to the new process as its sole argument.
void TFKivo::OpenNewWindow(const QString& location) { Launch::StartProgram(ProgramFile(), {location}, FCurrentFolder); }

// Runs the file commands of the main menu, the popups and the tool bar. Items with the same tag
// meet in one case: mnNewFolder, ppNewFolder and btnNewDir all reach CreateNewItem(0). The slide
// show stops first, whatever the command goes on to do.
void TFKivo::MenuFileClick(QAction* item) {
  StopSlideShow();
  switch (FileTag(MenuTag(item))) {
    case FileTag::NewFolder: CreateNewItem(0); break;
    case FileTag::NewFile: CreateNewItem(1); break;
    case FileTag::NewWindow: OpenNewWindow(FolderMoniker(ShellTreeView1->Selected())); break;
    case FileTag::Find: ShowFindFiles(); break;
    case FileTag::Grep: RunGrep(FGrepExe); break;
    case FileTag::AddOftenDir:
      // isDir is false for an empty path, for a folder that has been deleted and for a place that
      // is no directory, so none of these gets into the list.
      if (QFileInfo(FCurrentFolder).isDir()) {
        FOftenDir->Add(FCurrentFolder);
        // Store comes before the notice, so that an instance reloading the list finds the new
        // entry in the file.
        FOftenDir->Store(GetIniPath());
        NotifyHiddenInstance(KVC_RELOAD_OFTENDIR);
      }
      break;
    case FileTag::Setup: ShowSetupDialog(); break;
    case FileTag::Exit: close(); break;
    case FileTag::Paste:
      if (ShellListView1->CanPaste())
        ShellListView1->PasteFromClipboard();
      break;
    case FileTag::SelectAll: ShellListView1->SelectAll(); break;
    case FileTag::ThumbDisable: {
      if (FCurrentFolder.isEmpty())
        break;
      QAction* command = Command("ppThumbDisable");
      // Qt has already flipped the check mark, but the list decides: the mark is set afresh from
      // whether the folder is listed. With an unlisted folder IndexOf gives -1, the mark goes on
      // and the folder is appended; with one listed at 2 the mark goes off and entry 2 is removed.
      // A stale mark therefore cannot reverse the command.
      command->setChecked(FThumbDisable.IndexOf(FCurrentFolder) < 0);
      const qsizetype listed = FThumbDisable.IndexOf(FCurrentFolder);
      if (command->isChecked() && listed < 0)
        FThumbDisable.append(FCurrentFolder);
      else if (!command->isChecked() && listed >= 0)
        FThumbDisable.removeAt(listed);
      // The list is stored before the other instance is told to reload it; in between, this window
      // applies the changed setting to its own view.
      FThumbDisable.Store(GetIniPath());
      ApplyAutoViewStyle();
      NotifyHiddenInstance(KVC_RELOAD_THUMBDISABLE);
      break;
    }
    case FileTag::SelectChange: ShellListView1->InvertSelection(); break;
    default: break;
  }
}

// Runs the view commands. The Shift key and the state of the slide show are read at the top,
// before StopSlideShow and the commands can change anything.
void TFKivo::MenuShowClick(QAction* item) {
  const bool shift = IsKeyDown(VK_SHIFT);  // as it was when the command was chosen
  // Must be read before StopSlideShow. It makes the slide show command a toggle: if a show was
  // running, stopping it was the whole job, and without this value the command would start it
  // again at once.
  const bool wasRunning = SlideShowRunning();
  StopSlideShow();
  // A checkable item has taken its new check mark before it is triggered:
  // that is the state asked for.
  const bool on = item->isChecked();
  // mnContentsView and btnContents share a tag but have separate check marks, so "on" is the state
  // of whichever of the two was chosen.
  const ShowTag tag = ShowTag(MenuTag(item));
  switch (tag) {
    case ShowTag::SlideShow:
      if (!wasRunning)
        StartSlideShow();
      break;
    case ShowTag::Refresh:
      ShellTreeView1->Refresh();
      ShellListView1->Refresh();
      break;
    case ShowTag::ModeHorizontal:
    case ShowTag::ModeVertical:
    case ShowTag::ModeListAndContents:
    case ShowTag::ModeContentsOnly: SetWindowMode(ModeOf(tag)); break;
    case ShowTag::ToolBar: SetToolBarVisible(on); break;
    case ShowTag::AddressBar: SetAddressBarVisible(on); break;
    case ShowTag::ISearchBar: SetISearchBarVisible(on); break;
    case ShowTag::StatusBar: SetStatusBarVisible(on); break;
    case ShowTag::ContentsView: SetContentsView(on); break;
    case ShowTag::ThumbView: SetThumbView(on); break;
    case ShowTag::ThumbUpdate: FShellIcon->RefreshSelected(); break;
    case ShowTag::AutoContents: SetAutoContents(on); break;
    case ShowTag::ToolCaptions: SetToolCaptions(on); break;
    // The argument is a column of the list, not the position in the menu: type is second in the
    // menu but column 2, size is third but column 1.
    case ShowTag::SortByName: ShellListView1->SortByColumn(0); break;
    case ShowTag::SortByType: ShellListView1->SortByColumn(2); break;
    case ShowTag::SortBySize: ShellListView1->SortByColumn(1); break;
    case ShowTag::SortByDate: ShellListView1->SortByColumn(3); break;
    case ShowTag::StyleLargeIcons:
    case ShowTag::StyleThumbnails:
    case ShowTag::StyleCatalog:
    case ShowTag::StyleDetails: SetViewStyle(StyleOf(tag), shift); break;
    case ShowTag::NextStyle: SetViewStyle(ViewStyle::Next, shift); break;
    default: break;
  }
}

// Goes to an entry taken from the history. The caller passes the index from before the step, so
// that a failed move can be undone. Returns false if there was no entry to go to or the folder
// could not be reached.
bool TFKivo::SelectHistory(const std::optional<THistory::Entry>& entry, int previousIndex) {
  if (!entry)
    return false;
  // Set before NavigateTo so that it already holds while the move is under way. It is cleared here
  // only on failure; after a successful move it is still set on return.
  FByHistory = true;
  // A folder that has gone since is detected here: the move is dropped.
  if (!ShellTreeView1->NavigateTo(entry->Location)) {
    FByHistory = false;
    // If Back had moved the index from 4 to 3 and the folder is gone, the index returns to 4, and
    // the Back and Forward commands are worked out again to match.
    FHistory.Index = previousIndex;
    UpdateMoveCommands();
    return false;
  }
  return true;
}

void TFKivo::MenuMoveClick(QAction* item) {
  StopSlideShow();
  // Taken before the switch because Back and Forward move the index. Writing FHistory.Index as the
  // second argument would not do, since C++ does not fix the order in which arguments are
  // evaluated.
  const int previous = FHistory.Index;
  switch (MoveTag(MenuTag(item))) {
    case MoveTag::Back: SelectHistory(FHistory.Back(), previous); break;
    case MoveTag::Forward: SelectHistory(FHistory.Forward(), previous); break;
    case MoveTag::Up:
      // The first node is the top of the tree and has nothing above it, so Up does nothing there
      // or when no node is selected.
      if (QTreeWidgetItem* node = ShellTreeView1->Selected(); node && node != ShellTreeView1->FirstNode())
        if (QTreeWidgetItem* parent = ShellTreeView::NodeParent(node))
          ShellTreeView1->SelectNode(parent);
      break;
    case MoveTag::Desktop: ShellTreeView1->SelectNode(ShellTreeView1->FirstNode()); break;
    case MoveTag::MyDocuments: ShellTreeView1->NavigateTo(QString::fromLatin1(ShellMoniker::MyDocuments)); break;
    case MoveTag::Network: ShellTreeView1->NavigateTo(QString::fromLatin1(ShellMoniker::Network)); break;
    case MoveTag::Windows:
      // The program's system folder may not exist yet, so it is created before the tree is asked
      // to go there.
      ForceDirs(GetWindowsDir());
      ShellTreeView1->NavigateTo(GetWindowsDir());
      break;
    case MoveTag::Drive:
      // Drive items are TMenuItemEx objects made in BuildMoveMenu; the cast yields null for a
      // plain action, which has no Path.
      if (auto* drive = qobject_cast<TMenuItemEx*>(item))
        ShellTreeView1->NavigateTo(drive->Path);
      break;
    default: break;
  }
}

// Fills list with the selected paths and returns how many there are; whatever it held before is
// dropped. With two files and a folder selected the result is 3 if keepFolders is set, otherwise
// 2. Without a current folder the list stays empty.
int TFKivo::CollectSelection(QStringList& list, bool keepFolders) const {
  list.clear();
  if (FCurrentFolder.isEmpty())
    return 0;
  for (const QString& path : ShellListView1->SelectedPaths())
    if (!path.isEmpty() && (keepFolders || !QFileInfo(path).isDir()))
      list.append(path);
  return static_cast<int>(list.size());
}

// Builds one line per entry and touches the clipboard only at the very end, so a return or an
// exception on the way leaves its old content. A tag other than CopyName and CopyPath is treated
// as CopyLink.
void TFKivo::CopyToClipboard(ToolTag tag, const QStringList& entries) {
  QStringList lines;
  try {
    for (const QString& entry : entries) {
      if (tag == ToolTag::CopyName) {
        lines.append(QFileInfo(entry).fileName());
      } else if (tag == ToolTag::CopyPath) {
        lines.append(entry);
      } else {
        // When links are copied, entries with other extensions add no line, so the text may have
        // fewer lines than there are selected files.
        const QString ext = LowerExtension(entry);
        if (ext == QStringLiteral(".lnk") || ext == QStringLiteral(".desktop")) {
          const QString target = ResolveLink(entry);
          // A target equal to the link's own path, ignoring case, leads nowhere new and is
          // skipped.
          if (target.compare(entry, Qt::CaseInsensitive) != 0)
            lines.append(target);
        } else if (ext == QStringLiteral(".url")) {
          const std::optional<ShellLinkInfo> link = ShellLink::Read(entry);
          if (!link)
            return;  // an unreadable shortcut leaves the clipboard as it was
          lines.append(link->url);
        }
      }
    }
  } catch (const std::exception&) {
    return;
  }
  // The line break stands between entries, not after the last, so a single name can be pasted
  // without a trailing break.
  QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

// Gathers the selection before looking at the command, so an empty one ends in the same warning
// whichever tool was chosen. KeepsFolders decides per command whether folders count; where they do
// not, a selection of folders alone also brings the warning.
void TFKivo::MenuToolClick(QAction* item) {
  StopSlideShow();
  const ToolTag tag = ToolTag(MenuTag(item));
  QStringList entries;
  if (CollectSelection(entries, TCommandRules::KeepsFolders(tag)) == 0) {
    ShowWarning(QStringLiteral("ファイルが選択されていません。"));
    return;
  }
  switch (tag) {
    case ToolTag::CopyName:
    case ToolTag::CopyPath:
    case ToolTag::CopyLink: CopyToClipboard(tag, entries); break;
    default: break;
  }
}

void TFKivo::MenuContentsClick(QAction* item) {
  StopSlideShow();
  // Checking an item of the exclusive group unchecks the other two. This is settled first because
  // ShowContents is given the file but not the choice.
  item->setChecked(true);
  ShowContents(FFocusedFile);
}

void TFKivo::MenuHelpClick(QAction* item) {
  StopSlideShow();
  if (HelpTag(MenuTag(item)) != HelpTag::Topics)
    return;
  // The read-me ships with the program's data; a copy in the program home wins.
  const QString own = FExeDir + QStringLiteral("Readme.htm");
  const QString shipped = ProgramPaths::DataDir() + QStringLiteral("/Readme.htm");
  Launch::OpenDocument(QFileInfo::exists(own) ? own : shipped);
}

// Runs each time the popup is about to open, because the folder, the list of disabled folders and
// the clipboard may have changed since the last time.
void TFKivo::PopupMenu1Popup() {
  QAction* thumbDisable = Command("ppThumbDisable");
  thumbDisable->setEnabled(!FCurrentFolder.isEmpty());
  thumbDisable->setChecked(!FCurrentFolder.isEmpty() && FThumbDisable.IndexOf(FCurrentFolder) >= 0);
  // Pasting needs a real directory as target and files on the clipboard. The clipboard can change
  // while the menu is open, so MenuFileClick asks CanPaste again.
  Command("ppPaste")->setEnabled(QFileInfo(FCurrentFolder).isDir() &&
                                 ShellClipboard::HasFiles(QApplication::clipboard()->mimeData()));
}

// Makes a folder for kind 0 and an empty file otherwise, then opens the new name for editing.
// Watching is suspended throughout, so leaving early would need its own ResumeWatching.
void TFKivo::CreateNewItem(int kind) {
  ShellListView1->SuspendWatching();
  // The trailing separator lets the new name be appended directly to form the full path.
  const QString folder = IncludeBackslash(FCurrentFolder);
  if (!FCurrentFolder.isEmpty() && QFileInfo(folder).isDir()) {
    QStringList names;
    // The names already present go to NewItemName, so that it can choose one that is not taken.
    ListFolder(folder, QStringLiteral("*.*"), faAnyFile, names, false);
    const QString name = TCommandRules::NewItemName(kind, names);
    bool made = false;
    if (kind == 0) {
      made = QDir().mkdir(folder + name);
    } else {
      QFile file(folder + name);
      // NewOnly makes open fail if the file exists, so one that appeared after the listing is not
      // overwritten. The QFile closes itself at the end of the block and leaves an empty file
      // behind.
      made = file.open(QIODevice::NewOnly);
    }
    if (!made) {
      ShowWarning(QStringLiteral("%1 を作成できません。").arg(folder + name));
    } else {
      ShellListView1->setFocus();
      // Refresh is called before the signal is connected. That works because the filling ends
      // later; a change signal sent from inside Refresh would be missed.
      ShellListView1->Refresh();
      // The list fills in the background: edit the name once the new item is in.
      auto connection = std::make_shared<QMetaObject::Connection>();
      *connection = connect(ShellListView1, &ShellListView::OnShListChange, this, [this, name, connection] {
        // Makes the connection good for one change of the list. Otherwise each later refresh would
        // reopen the editor on this name. The handle sits in a shared pointer because connect
        // returns it only after the lambda has captured it.
        disconnect(*connection);
        // If the item is not in the list at this first change, editing is given up; the folder or
        // file itself remains.
        const int index = ShellListView1->IndexOfName(name);
        if (index < 0)
          return;
        // The new item becomes the sole selection and is scrolled into view before its editor
        // opens.
        ShellListView1->ClearSelection();
        ShellListView1->SetSelected(index, true);
        ShellListView1->SetFocused(index);
        ShellListView1->MakeVisible(index);
        ShellListView1->EditName(index);
      });
    }
  }
  ShellListView1->ResumeWatching();
}

// Starts the search program described by the template. Folders stay in the paths, unlike in
// CollectSelection with keepFolders off, and an empty selection is passed on as an empty list for
// GrepCommand to deal with.
void TFKivo::RunGrep(const QString& templ) {
  if (templ.isEmpty())
    return;
  QStringList paths;
  for (const QString& path : ShellListView1->SelectedPaths())
    if (!path.isEmpty())
      paths.append(path);
  QStringList command = TCommandRules::GrepCommand(templ, FCurrentFolder, paths);
  if (command.isEmpty())
    return;
  // The first element is the program and the rest are its arguments. takeFirst needs a list that
  // is not empty, hence the test above.
  const QString program = command.takeFirst();
  Launch::StartProgram(program, command, FCurrentFolder);
}

// Recomputes the enabled state from the window mode, the current folder, the history and the
// selected tree node, so it has to run after any of these changes. It looks up tool buttons as
// well as menu items and uses the results unchecked, so the tool bar rows must have been built. In
// ContentsOnly mode everything listed here is disabled, shortcuts such as F5 included.
void TFKivo::UpdateMoveCommands() {
  const bool normal = FModes.Mode != WindowMode::ContentsOnly;
  const bool exists = normal && !FCurrentFolder.isEmpty() && QFileInfo(FCurrentFolder).isDir();
  const bool back = normal && FHistory.CanGoBack();
  const bool forward = normal && FHistory.CanGoForward();
  QTreeWidgetItem* node = ShellTreeView1->Selected();
  const bool up = normal && node && node != ShellTreeView1->FirstNode();
  // mnNew and ppNew are submenus; disabling their action closes off the whole submenu.
  for (const char* name : {"mnNew", "ppNew", "mnAddOften", "ppAddOften", "btnNewDir"})
    Command(name)->setEnabled(exists);
  for (const char* name : {"mnRefresh", "ppRefresh"})
    Command(name)->setEnabled(normal);
  for (const char* name : {"mnBack", "btnPrev"})
    Command(name)->setEnabled(back);
  for (const char* name : {"mnForward", "btnNext"})
    Command(name)->setEnabled(forward);
  for (const char* name : {"mnUp", "btnParentDir"})
    Command(name)->setEnabled(up);
}

// Handles the extra keys of the tree, the list and the address box. Returns true if the key was
// used up and false if it should go on its normal way, which is the case for a focus anywhere
// else.
bool TFKivo::FormKeyDown(QKeyEvent* event, QWidget* target) {
  // Keys reach the focused control first, so target is the control with the focus.
  const bool inControls = target && (target == ShellTreeView1 || ShellTreeView1->isAncestorOf(target) ||
                                     ShellListView1->isAncestorOf(target) || target == ShellListView1 ||
                                     ShComboBox1->isAncestorOf(target) || target == ShComboBox1);
  if (!inControls)
    return false;
  // Masking out Shift lets both F12 and Shift+F12 through, while Ctrl, Alt or another modifier
  // rejects the key.
  if (event->key() == Qt::Key_F12 && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
    SetViewStyle(ViewStyle::Next);
    return true;
  }
  // Digits on the keypad carry an extra modifier; removing it makes them count like those of the
  // main row.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::AltModifier && event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
    // Alt+1 gives index 4, counted from zero among the visible actions of mnMove. Back, Forward,
    // Up and the separator take 0 to 3, so Alt+1 is the desktop, Alt+2 the documents and Alt+3 the
    // first drive, provided none of them is hidden. Separators count too, so inserting a row at
    // the top of the menu shifts the keys unless this offset follows.
    const int index = event->key() - Qt::Key_1 + 1 + 3;
    QList<QAction*> items;
    for (QAction* item : mnMove->actions())
      if (item->isVisible())
        items.append(item);
    if (index < items.size())
      items[index]->trigger();
    // The key is used up even if no item has that number.
    return true;
  }
  return false;
}

// Rebuilds the drop-down from scratch. The tags describe the history as it stands now, so the menu
// should be filled again before it is shown after a move. HistoryMenuClick gets the chosen item
// and can tell by its tag which entry is meant.
void TFKivo::FillHistoryMenu(QMenu* menu, bool forward) {
  menu->clear();
  for (const THistory::MenuEntry& entry : forward ? FHistory.ForwardItems() : FHistory.BackItems()) {
    QAction* item = menu->addAction(entry.Caption);
    SetMenuTag(item, entry.Tag);
    ConnectCommand(item, this, &TFKivo::HistoryMenuClick);
  }
}
