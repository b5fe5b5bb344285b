// The command table of the explorer window: menus, popups, shortcuts and
// the six handlers that dispatch on a command's Tag.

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
#include "platform/SystemInfo.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellListView.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTreeView.h"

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
// Commands whose subsystems are not part of the program yet: shown with
// caption and Tag, disabled.
const QStringList kLaterCommands = {
    QStringLiteral("mnFind"),        QStringLiteral("mnCatalog"),    QStringLiteral("mnSetup"),
    QStringLiteral("mnISearchBar"),  QStringLiteral("mnThumbView"),  QStringLiteral("mnCompress"),
    QStringLiteral("mnExtract"),     QStringLiteral("mnFileCut"),    QStringLiteral("mnCaseChange"),
    QStringLiteral("mnReExt"),       QStringLiteral("mnAttrChange"), QStringLiteral("mnDateChange"),
    QStringLiteral("mnSerial"),      QStringLiteral("mnToBmp"),      QStringLiteral("mnToJpg"),
    QStringLiteral("mnToPng"),       QStringLiteral("mnBatchPrint"), QStringLiteral("mnCheckUpdate"),
    QStringLiteral("mnBugReport"),   QStringLiteral("mnEnvInfo"),    QStringLiteral("mnVersion"),
    QStringLiteral("ppThumbPrint"), QStringLiteral("ppThumbHtml"),
    QStringLiteral("spThumbUpdate")};

QString ProgramFile() { return ProgramPaths::ExecutablePath(); }
}  // namespace

QAction* TFKivo::AddItem(QMenu* menu, const QString& name, const QString& caption, int tag, const QString& handler,
                         const QKeySequence& shortcut) {
  auto* item = new QAction(caption, menu);
  item->setObjectName(name);
  SetMenuTag(item, tag);
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
  }
  menu->addAction(item);
  if (!handler.isEmpty())
    connect(item, &QAction::triggered, this, [this, handler, item] { Dispatch(handler, item); });
  return item;
}

QAction* TFKivo::Command(const QString& name) const { return findChild<QAction*>(name); }

void TFKivo::DisableLater(const QStringList& names) {
  for (const QString& name : names)
    if (QAction* item = Command(name))
      item->setEnabled(false);
}

void TFKivo::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MenuBar1"));
  const QString file = QStringLiteral("File"), show = QStringLiteral("Show"), move = QStringLiteral("Move"),
                tool = QStringLiteral("Tool"), contents = QStringLiteral("Contents"), help = QStringLiteral("Help");

  QMenu* mnFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
  mnFile->setObjectName(QStringLiteral("mnFile"));
  QMenu* mnNew = mnFile->addMenu(QStringLiteral("新規作成(&W)"));
  mnNew->menuAction()->setObjectName(QStringLiteral("mnNew"));
  AddItem(mnNew, QStringLiteral("mnNewFolder"), QStringLiteral("フォルダ(&F)"), 1, file);
  AddItem(mnNew, QStringLiteral("mnNewFile"), QStringLiteral("ファイル(&N)"), 2, file);
  AddItem(mnFile, QStringLiteral("mnSave"), QStringLiteral("上書き保存(&S)"), 3, {}, QKeySequence(Qt::CTRL | Qt::Key_S));
  AddItem(mnFile, QStringLiteral("mnSaveAs"), QStringLiteral("名前をつけて保存(&A)..."), 4, {});
  AddItem(mnFile, QStringLiteral("mnPrint"), QStringLiteral("印刷(&P)..."), 0, {}, QKeySequence(Qt::CTRL | Qt::Key_P));
  mnFile->addSeparator();
  AddItem(mnFile, QStringLiteral("mnNewWindow"), QStringLiteral("新しいウインドウ(&N)"), 5, file,
          QKeySequence(Qt::CTRL | Qt::Key_N));
  AddItem(mnFile, QStringLiteral("mnFind"), QStringLiteral("検索(&E)..."), 6, file);
  AddItem(mnFile, QStringLiteral("mnGrep"), QStringLiteral("Grep(&G)..."), 7, file);
  mnFile->addSeparator();
  AddItem(mnFile, QStringLiteral("mnAddOften"), QStringLiteral("よく使うフォルダに登録(&L)"), 8, file,
          QKeySequence(Qt::CTRL | Qt::Key_L));
  AddItem(mnFile, QStringLiteral("mnCatalog"), QStringLiteral("カタログの整理(&C)..."), 9, file);
  AddItem(mnFile, QStringLiteral("mnSetup"), QStringLiteral("設定(&T)..."), 10, file);
  mnFile->addSeparator();
  AddItem(mnFile, QStringLiteral("mnExit"), QStringLiteral("終了(&X)"), 11, file);

  QMenu* mnShow = bar->addMenu(QStringLiteral("表示(&V)"));
  mnShow->setObjectName(QStringLiteral("mnShow"));
  QMenu* mnWindowMode = mnShow->addMenu(QStringLiteral("ウインドウモード(&W)"));
  auto* modes = new QActionGroup(this);
  const char* modeCaptions[] = {"通常表示（横）(&H)", "通常表示（縦）(&V)", "リスト＆コンテンツ(&L)", "コンテンツのみ(&C)"};
  const Qt::Key modeKeys[] = {Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9};
  for (int m = 0; m < 4; ++m) {
    QAction* item = AddItem(mnWindowMode, QStringLiteral("mnMode%1").arg(m), QString::fromUtf8(modeCaptions[m]),
                            10 + m, show, QKeySequence(modeKeys[m]));
    item->setCheckable(true);
    modes->addAction(item);
  }
  QMenu* mnArrange = mnShow->addMenu(QStringLiteral("配置(&A)"));
  mnArrange->menuAction()->setObjectName(QStringLiteral("mnArrange"));
  AddItem(mnArrange, QStringLiteral("mnToolBar"), QStringLiteral("ツールバー(&T)"), 20, show)->setCheckable(true);
  AddItem(mnArrange, QStringLiteral("mnAddressBar"), QStringLiteral("アドレスバー(&A)"), 21, show)->setCheckable(true);
  AddItem(mnArrange, QStringLiteral("mnISearchBar"), QStringLiteral("インターネット検索バー(&I)"), 22, show)
      ->setCheckable(true);
  AddItem(mnArrange, QStringLiteral("mnStatusBar"), QStringLiteral("ステータスバー(&S)"), 23, show)->setCheckable(true);
  mnArrange->addSeparator();
  AddItem(mnArrange, QStringLiteral("mnContentsView"), QStringLiteral("コンテンツビュー(&C)"), 24, show,
          QKeySequence(Qt::Key_F10))
      ->setCheckable(true);
  AddItem(mnArrange, QStringLiteral("mnThumbView"), QStringLiteral("サムネイルビュー(&H)"), 25, show)->setCheckable(true);
  mnArrange->addSeparator();
  AddItem(mnArrange, QStringLiteral("mnAutoContents"), QStringLiteral("コンテンツの自動表示(&U)"), 26, show)
      ->setCheckable(true);
  AddItem(mnArrange, QStringLiteral("mnToolCaption"), QStringLiteral("ボタンの文字列(&B)"), 27, show)->setCheckable(true);

  const char* sortCaptions[] = {"名前順(&N)", "種類順(&T)", "サイズ順(&Z)", "日付順(&D)"};
  const char* styleCaptions[] = {"大きいアイコン(&G)", "サムネイル(&T)", "カタログ(&C)", "詳細(&D)"};
  const auto addSort = [&](QMenu* menu, const QString& prefix) {
    for (int i = 0; i < 4; ++i)
      AddItem(menu, prefix + QString::number(i), QString::fromUtf8(sortCaptions[i]), 30 + i, show);
  };
  const auto addStyles = [&](QMenu* menu, const QString& prefix) {
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
      QAction* item = AddItem(menu, prefix + QString::number(i), QString::fromUtf8(styleCaptions[i]), 40 + i, show);
      item->setCheckable(true);
      group->addAction(item);
    }
  };
  QMenu* mnSort = mnShow->addMenu(QStringLiteral("アイコンの整列(&I)"));
  mnSort->menuAction()->setObjectName(QStringLiteral("mnSort"));
  addSort(mnSort, QStringLiteral("mnSort"));
  mnShow->addSeparator();
  addStyles(mnShow, QStringLiteral("mnStyle"));
  mnShow->addSeparator();
  AddItem(mnShow, QStringLiteral("mnSlideShow"), QStringLiteral("スライドショー(&S)"), 8, show, QKeySequence(Qt::Key_F4))
      ->setCheckable(true);
  mnShow->addSeparator();
  AddItem(mnShow, QStringLiteral("mnRefresh"), QStringLiteral("最新の情報に更新(&R)"), 9, show, QKeySequence(Qt::Key_F5));

  mnMove = bar->addMenu(QStringLiteral("移動(&G)"));
  mnMove->setObjectName(QStringLiteral("mnMove"));
  AddItem(mnMove, QStringLiteral("mnBack"), QStringLiteral("前に戻る(&B)"), 1, move, QKeySequence(Qt::ALT | Qt::Key_Left));
  AddItem(mnMove, QStringLiteral("mnForward"), QStringLiteral("次に進む(&F)"), 2, move,
          QKeySequence(Qt::ALT | Qt::Key_Right));
  AddItem(mnMove, QStringLiteral("mnUp"), QStringLiteral("１つ上の階層へ(&U)"), 3, move);
  mnMove->addSeparator();
  AddItem(mnMove, QStringLiteral("mnDesktop"), QStringLiteral("ﾃﾞｽｸﾄｯﾌﾟ"), 4, move);
  AddItem(mnMove, QStringLiteral("mnMyDoc"), QStringLiteral("ﾏｲ ﾄﾞｷｭﾒﾝﾄ"), 5, move);
  AddItem(mnMove, QStringLiteral("mnNetWork"), QStringLiteral("ﾈｯﾄﾜｰｸ ｺﾝﾋﾟｭｰﾀ"), 6, move);
  mnMove->addSeparator();
  AddItem(mnMove, QStringLiteral("mnWindows"), QStringLiteral("Windowsﾌｫﾙﾀﾞ"), 7, move);
  AddItem(mnMove, QStringLiteral("mnPrograms"), QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ"), 8, move);
  AddItem(mnMove, QStringLiteral("mnFavorites"), QStringLiteral("お気に入り"), 9, move);
  AddItem(mnMove, QStringLiteral("mnSendTo"), QStringLiteral("送る"), 10, move);

  mnOftenDir = bar->addMenu(QStringLiteral("よく使うフォルダ(&A)"));
  mnOftenDir->setObjectName(QStringLiteral("mnOftenDir"));
  mnSpaRecent = mnOftenDir->addSeparator();
  mnSpaRecent->setObjectName(QStringLiteral("mnSpaRecent"));
  mnSpaRecent->setVisible(false);

  QMenu* mnLancher = bar->addMenu(QStringLiteral("ランチャー(&L)"));
  mnLancher->setObjectName(QStringLiteral("mnLancher"));
  mnLancher->menuAction()->setEnabled(false);  // an empty launcher leaves its button disabled

  QMenu* mnContents = bar->addMenu(QStringLiteral("コンテンツ(&C)"));
  mnContents->setObjectName(QStringLiteral("mnContents"));
  auto* contentModes = new QActionGroup(this);
  const char* contentCaptions[] = {"拡張子で判別(&C)", "テキストで表示(&T)", "16進ダンプで表示(&D)"};
  for (int i = 0; i < 3; ++i) {
    QAction* item = AddItem(mnContents, QStringLiteral("mnContMode%1").arg(i), QString::fromUtf8(contentCaptions[i]), i,
                            contents);
    item->setCheckable(true);
    item->setChecked(i == 0);
    contentModes->addAction(item);
  }
  mnContents->addSeparator();

  QMenu* mnTool = bar->addMenu(QStringLiteral("ツール(&T)"));
  mnTool->setObjectName(QStringLiteral("mnTool"));
  AddItem(mnTool, QStringLiteral("mnCompress"), QStringLiteral("圧縮(&C)..."), 1, tool);
  AddItem(mnTool, QStringLiteral("mnExtract"), QStringLiteral("解凍(&E)..."), 2, tool);
  AddItem(mnTool, QStringLiteral("mnFileCut"), QStringLiteral("分割(&V)..."), 3, tool);
  mnTool->addSeparator();
  AddItem(mnTool, QStringLiteral("mnCopyName"), QStringLiteral("ファイル名をコピー(&F)"), 6, tool);
  AddItem(mnTool, QStringLiteral("mnCopyPath"), QStringLiteral("フルパスをコピー(&U)"), 7, tool);
  AddItem(mnTool, QStringLiteral("mnCopyLink"), QStringLiteral("リンク先をコピー(&L)"), 8, tool);
  mnTool->addSeparator();
  AddItem(mnTool, QStringLiteral("mnCaseChange"), QStringLiteral("ファイル名大小変更(&N)..."), 11, tool);
  AddItem(mnTool, QStringLiteral("mnReExt"), QStringLiteral("ファイル拡張子変更(&X)..."), 12, tool);
  AddItem(mnTool, QStringLiteral("mnAttrChange"), QStringLiteral("ファイル属性変更(&A)..."), 13, tool);
  AddItem(mnTool, QStringLiteral("mnDateChange"), QStringLiteral("ファイル日付変更(&D)..."), 14, tool);
  AddItem(mnTool, QStringLiteral("mnSerial"), QStringLiteral("ファイル名連番化(&S)..."), 15, tool);
  mnTool->addSeparator();
  AddItem(mnTool, QStringLiteral("mnToBmp"), QStringLiteral("画像Bmp変換(&B)..."), 16, tool);
  AddItem(mnTool, QStringLiteral("mnToJpg"), QStringLiteral("画像Jpg変換(&J)..."), 17, tool);
  AddItem(mnTool, QStringLiteral("mnToPng"), QStringLiteral("画像Png変換(&P)..."), 18, tool);
  mnTool->addSeparator();
  AddItem(mnTool, QStringLiteral("mnBatchPrint"), QStringLiteral("画像一括印刷(&R)..."), 19, tool);

  QMenu* mnHelp = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
  mnHelp->setObjectName(QStringLiteral("mnHelp"));
  AddItem(mnHelp, QStringLiteral("mnHelpTopic"), QStringLiteral("トピックの検索(&S)"), 1, help);
  mnHelp->addSeparator();
  AddItem(mnHelp, QStringLiteral("mnCheckUpdate"), QStringLiteral("最新版をチェック(&C)"), 4, help);
  AddItem(mnHelp, QStringLiteral("mnBugReport"), QStringLiteral("不具合報告をする(&R)"), 2, help);
  mnHelp->addSeparator();
  AddItem(mnHelp, QStringLiteral("mnEnvInfo"), QStringLiteral("環境情報(&E)..."), 3, help);
  AddItem(mnHelp, QStringLiteral("mnVersion"), QStringLiteral("バージョン情報(&A)..."), 5, help);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* ppNew = PopupMenu1->addMenu(QStringLiteral("新規作成(&W)"));
  ppNew->menuAction()->setObjectName(QStringLiteral("ppNew"));
  AddItem(ppNew, QStringLiteral("ppNewFolder"), QStringLiteral("フォルダ(&F)"), 1, file);
  AddItem(ppNew, QStringLiteral("ppNewFile"), QStringLiteral("ファイル(&N)"), 2, file);
  PopupMenu1->addSeparator();
  AddItem(PopupMenu1, QStringLiteral("ppPaste"), QStringLiteral("貼り付け(&P)"), 20, file);
  PopupMenu1->addSeparator();
  addStyles(PopupMenu1->addMenu(QStringLiteral("表示(&V)")), QStringLiteral("ppStyle"));
  QMenu* ppSort = PopupMenu1->addMenu(QStringLiteral("アイコンの整列(&I)"));
  ppSort->menuAction()->setObjectName(QStringLiteral("ppSort"));
  addSort(ppSort, QStringLiteral("ppSort"));
  PopupMenu1->addSeparator();
  AddItem(PopupMenu1, QStringLiteral("ppAddOften"), QStringLiteral("よく使うフォルダに登録(&L)"), 8, file);
  AddItem(PopupMenu1, QStringLiteral("ppThumbDisable"), QStringLiteral("自動サムネイルを無効(&U)"), 23, file)
      ->setCheckable(true);
  QAction* thumbSeparator = PopupMenu1->addSeparator();
  thumbSeparator->setObjectName(QStringLiteral("ppThumbSeparator"));
  AddItem(PopupMenu1, QStringLiteral("ppThumbPrint"), QStringLiteral("サムネイルの印刷(&T)..."), 21, file);
  AddItem(PopupMenu1, QStringLiteral("ppThumbHtml"), QStringLiteral("サムネイルのHTML化(&H)"), 24, file);
  PopupMenu1->addSeparator();
  AddItem(PopupMenu1, QStringLiteral("ppSelectAll"), QStringLiteral("すべて選択(&A)"), 22, file);
  AddItem(PopupMenu1, QStringLiteral("ppRefresh"), QStringLiteral("最新の情報に更新(&R)"), 9, show);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TFKivo::PopupMenu1Popup);

  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  addStyles(PopupMenu2, QStringLiteral("pp2Style"));

  ShellPopupMenu1 = new ShellContextMenu(this);
  ShellPopupMenu1->setObjectName(QStringLiteral("ShellPopupMenu1"));
  auto* shellItems = new QMenu(this);
  mnRecentSub = new QMenu(QStringLiteral("最近使ったフォルダ(&I)"), shellItems);
  mnRecentFolders = mnRecentSub->menuAction();
  mnRecentFolders->setObjectName(QStringLiteral("spRecent"));
  ShellPopupMenu1->AddItem(mnRecentFolders);
  QAction* thumbUpdate = AddItem(shellItems, QStringLiteral("spThumbUpdate"), QStringLiteral("サムネイルの更新(&U)"), 110, show);
  ShellPopupMenu1->AddItem(thumbUpdate);
  QAction* shellSeparator = shellItems->addSeparator();
  shellSeparator->setObjectName(QStringLiteral("spSeparator"));
  ShellPopupMenu1->AddItem(shellSeparator);
  ShellPopupMenu1->AddItem(
      AddItem(shellItems, QStringLiteral("spSelectChange"), QStringLiteral("選択の切り替え(&I)"), 111, file));
  connect(ShellPopupMenu1, &ShellContextMenu::OnShBeforPopup, this, &TFKivo::ShellPopupMenu1ShBeforPopup);

  DisableLater(kLaterCommands);
}

void TFKivo::BuildMoveMenu() {
  const auto setShell = [this](const QString& name, ShellNamespace::Kind kind, const QString& path) {
    QAction* item = Command(name);
    const QIcon icon = GetShellIcon(path, false, false);
    if (icon.isNull() || path.isEmpty()) {
      item->setVisible(false);
      return;
    }
    item->setText(ShellNamespace::DisplayName(kind));
    item->setIcon(icon);
  };
  setShell(QStringLiteral("mnDesktop"), ShellNamespace::Kind::Desktop, ShellNamespace::DesktopPath());
  setShell(QStringLiteral("mnMyDoc"), ShellNamespace::Kind::Home, ShellNamespace::HomePath());
  setShell(QStringLiteral("mnNetWork"), ShellNamespace::Kind::Network, QStringLiteral("/"));
  // The Windows folder stands for the program's system folder; the start
  // menu, favorites and send-to folders do not exist on this desktop.
  Command(QStringLiteral("mnWindows"))->setIcon(GetShellIcon(GetWindowsDir(), false, false));
  for (const QString& name : {QStringLiteral("mnPrograms"), QStringLiteral("mnFavorites"), QStringLiteral("mnSendTo")})
    Command(name)->setVisible(false);
  QAction* network = Command(QStringLiteral("mnNetWork"));
  for (const QStorageInfo& volume : SystemInfo::Drives()) {
    auto* item = new TMenuItemEx(volume.rootPath() == QStringLiteral("/") ? QStringLiteral("/") : volume.displayName(),
                                 mnMove);
    item->Path = volume.rootPath();
    item->setObjectName(QStringLiteral("mnDrive"));
    item->setIcon(GetShellIcon(item->Path, false, false));
    SetMenuTag(item, -1);
    connect(item, &QAction::triggered, this, [this, item] { Dispatch(QStringLiteral("Move"), item); });
    mnMove->insertAction(network, item);
  }
}

void TFKivo::RunCommand(const QString& handler, int tag) {
  QAction item;
  SetMenuTag(&item, tag);
  Dispatch(handler, &item);
}

void TFKivo::Dispatch(const QString& handler, QAction* item) {
  if (handler == QStringLiteral("File"))
    MenuFileClick(item);
  else if (handler == QStringLiteral("Show"))
    MenuShowClick(item);
  else if (handler == QStringLiteral("Move"))
    MenuMoveClick(item);
  else if (handler == QStringLiteral("Tool"))
    MenuToolClick(item);
  else if (handler == QStringLiteral("Contents"))
    MenuContentsClick(item);
  else if (handler == QStringLiteral("Help"))
    MenuHelpClick(item);
}

void TFKivo::OpenNewWindow(const QString& location) {
  Launch::StartProgram(ProgramFile(), {location}, FCurrentFolder);
}

void TFKivo::MenuFileClick(QAction* item) {
  QCoreApplication::processEvents();
  StopSlideShow();
  switch (MenuTag(item)) {
    case 1:
      CreateNewItem(0);
      break;
    case 2:
      CreateNewItem(1);
      break;
    case 5:
      OpenNewWindow(FolderMoniker(ShellTreeView1->Selected()));
      break;
    case 7:
      RunGrep(FGrepExe);
      break;
    case 8:
      if (QFileInfo(FCurrentFolder).isDir()) {
        FOftenDir->Add(FCurrentFolder);
        FOftenDir->Store(GetIniPath());
        QCoreApplication::processEvents();
        NotifyHiddenInstance(KVC_RELOAD_OFTENDIR);
      }
      break;
    case 11:
      close();
      break;
    case 20:
      if (ShellListView1->CanPaste())
        ShellListView1->PasteFromClipboard();
      break;
    case 22:
      ShellListView1->SelectAll();
      break;
    case 23: {
      if (FCurrentFolder.isEmpty())
        break;
      QAction* command = Command(QStringLiteral("ppThumbDisable"));
      command->setChecked(FThumbDisable.IndexOf(FCurrentFolder) < 0);
      const qsizetype listed = FThumbDisable.IndexOf(FCurrentFolder);
      if (command->isChecked() && listed < 0)
        FThumbDisable.append(FCurrentFolder);
      else if (!command->isChecked() && listed >= 0)
        FThumbDisable.removeAt(listed);
      FThumbDisable.Store(GetIniPath());
      ApplyAutoViewStyle();
      NotifyHiddenInstance(KVC_RELOAD_THUMBDISABLE);
      break;
    }
    case 111:
      ShellListView1->InvertSelection();
      break;
    default:
      break;
  }
}

void TFKivo::MenuShowClick(QAction* item) {
  const bool shift = IsKeyDown(VK_SHIFT);  // as it was when the command was chosen
  QCoreApplication::processEvents();
  const bool wasRunning = FSlideTimer != nullptr;
  StopSlideShow();
  const int tag = MenuTag(item);
  const auto checked = [this](const char* name) { return Command(QString::fromLatin1(name))->isChecked(); };
  switch (tag) {
    case 8:
      if (!wasRunning)
        StartSlideShow();
      break;
    case 9:
      ShellTreeView1->Refresh();
      ShellListView1->Refresh();
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      SetWindowMode(tag - 10);
      break;
    case 20: SetToolBarVisible(!checked("mnToolBar")); break;
    case 21: SetAddressBarVisible(!checked("mnAddressBar")); break;
    case 22: SetISearchBarVisible(!checked("mnISearchBar")); break;
    case 23: SetStatusBarVisible(!checked("mnStatusBar")); break;
    case 24: SetContentsView(!checked("mnContentsView")); break;
    case 25: SetThumbView(!checked("mnThumbView")); break;
    case 26: SetAutoContents(!checked("mnAutoContents")); break;
    case 27: SetToolCaptions(!checked("mnToolCaption")); break;
    case 30: ShellListView1->SortByColumn(0); break;
    case 31: ShellListView1->SortByColumn(2); break;
    case 32: ShellListView1->SortByColumn(1); break;
    case 33: ShellListView1->SortByColumn(3); break;
    case 40:
    case 41:
    case 42:
    case 43:
      SetViewStyle(tag - 40, shift);
      break;
    case 100:
      SetViewStyle(4, shift);
      break;
    default:
      break;
  }
}

bool TFKivo::SelectHistory(const std::optional<THistory::Entry>& entry, int previousIndex) {
  if (!entry)
    return false;
  FByHistory = true;
  // A folder that has gone since is detected here: the move is dropped.
  if (!ShellTreeView1->NavigateTo(entry->Location)) {
    FByHistory = false;
    FHistory.Index = previousIndex;
    UpdateMoveCommands();
    return false;
  }
  return true;
}

void TFKivo::MenuMoveClick(QAction* item) {
  QCoreApplication::processEvents();
  StopSlideShow();
  const int previous = FHistory.Index;
  switch (MenuTag(item)) {
    case 1:
      SelectHistory(FHistory.Back(), previous);
      break;
    case 2:
      SelectHistory(FHistory.Forward(), previous);
      break;
    case 3:
      if (QTreeWidgetItem* node = ShellTreeView1->Selected(); node && node != ShellTreeView1->FirstNode())
        if (QTreeWidgetItem* parent = ShellTreeView::NodeParent(node))
          ShellTreeView1->SelectNode(parent);
      break;
    case 4:
      ShellTreeView1->SelectNode(ShellTreeView1->FirstNode());
      break;
    case 5:
      ShellTreeView1->NavigateTo(QString::fromLatin1(ShellMoniker::MyDocuments));
      break;
    case 6:
      ShellTreeView1->NavigateTo(QString::fromLatin1(ShellMoniker::Network));
      break;
    case 7:
      ForceDirs(GetWindowsDir());
      ShellTreeView1->NavigateTo(GetWindowsDir());
      break;
    case -1:
      if (auto* drive = qobject_cast<TMenuItemEx*>(item))
        ShellTreeView1->NavigateTo(drive->Path);
      break;
    default:
      break;
  }
}

int TFKivo::CollectSelection(QStringList& list, bool keepFolders) const {
  list.clear();
  if (FCurrentFolder.isEmpty())
    return 0;
  for (const QString& path : ShellListView1->SelectedPaths())
    if (!path.isEmpty() && (keepFolders || !QFileInfo(path).isDir()))
      list.append(path);
  return static_cast<int>(list.size());
}

void TFKivo::CopyToClipboard(int tag, const QStringList& entries) {
  QStringList lines;
  try {
    for (const QString& entry : entries) {
      if (tag == 6) {
        lines.append(QFileInfo(entry).fileName());
      } else if (tag == 7) {
        lines.append(entry);
      } else {
        const QString ext = QFileInfo(entry).suffix().toLower();
        if (ext == QStringLiteral("lnk") || ext == QStringLiteral("desktop")) {
          const QString target = ResolveLink(entry);
          if (target.compare(entry, Qt::CaseInsensitive) != 0)
            lines.append(target);
        } else if (ext == QStringLiteral("url")) {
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
  QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void TFKivo::MenuToolClick(QAction* item) {
  QCoreApplication::processEvents();
  StopSlideShow();
  const int tag = MenuTag(item);
  QStringList entries;
  if (CollectSelection(entries, TCommandRules::KeepsFolders(tag)) == 0) {
    ShowWarning(QStringLiteral("ファイルが選択されていません。"));
    return;
  }
  if (tag >= 6 && tag <= 8)
    CopyToClipboard(tag, entries);
}

void TFKivo::MenuContentsClick(QAction* item) {
  QCoreApplication::processEvents();
  StopSlideShow();
  item = Command(QStringLiteral("mnContMode%1").arg(MenuTag(item)));
  if (item)
    item->setChecked(true);
  ShowContents(FFocusedFile);
}

void TFKivo::MenuHelpClick(QAction* item) {
  QCoreApplication::processEvents();
  StopSlideShow();
  if (MenuTag(item) != 1)
    return;
  // The read-me ships with the program's data; a copy in the program home wins.
  const QString own = FExeDir + QStringLiteral("Readme.htm");
  const QString shipped = ProgramPaths::DataDir() + QStringLiteral("/Readme.htm");
  Launch::OpenDocument(QFileInfo::exists(own) ? own : shipped);
}

void TFKivo::PopupMenu1Popup() {
  QAction* thumbDisable = Command(QStringLiteral("ppThumbDisable"));
  thumbDisable->setEnabled(!FCurrentFolder.isEmpty());
  thumbDisable->setChecked(!FCurrentFolder.isEmpty() && FThumbDisable.IndexOf(FCurrentFolder) >= 0);
  Command(QStringLiteral("ppPaste"))
      ->setEnabled(QFileInfo(FCurrentFolder).isDir() && ShellClipboard::HasFiles(QApplication::clipboard()->mimeData()));
}

void TFKivo::CreateNewItem(int kind) {
  ShellListView1->SuspendWatching();
  const QString folder = IncludeBackslash(FCurrentFolder);
  if (!FCurrentFolder.isEmpty() && QFileInfo(folder).isDir()) {
    QStringList names;
    ListFolder(folder, QStringLiteral("*.*"), faAnyFile, names, false);
    const QString name = TCommandRules::NewItemName(kind, names);
    bool made = false;
    if (kind == 0) {
      made = QDir().mkdir(folder + name);
    } else {
      QFile file(folder + name);
      made = file.open(QIODevice::NewOnly);
    }
    if (!made) {
      ShowWarning(QStringLiteral("%1 を作成できません。").arg(folder + name));
    } else {
      ShellListView1->setFocus();
      ShellListView1->Refresh();
      // The list fills in the background: edit the name once the new item is in.
      auto connection = std::make_shared<QMetaObject::Connection>();
      *connection = connect(ShellListView1, &ShellListView::OnShListChange, this, [this, name, connection] {
        disconnect(*connection);
        const int index = ShellListView1->IndexOfName(name);
        if (index < 0)
          return;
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
  const QString program = command.takeFirst();
  Launch::StartProgram(program, command, FCurrentFolder);
}

void TFKivo::UpdateMoveCommands() {
  QCoreApplication::processEvents();
  const bool normal = FModes.Mode != 3;
  const bool exists = normal && !FCurrentFolder.isEmpty() && QFileInfo(FCurrentFolder).isDir();
  const bool back = normal && FHistory.CanGoBack();
  const bool forward = normal && FHistory.CanGoForward();
  QTreeWidgetItem* node = ShellTreeView1->Selected();
  const bool up = normal && node && node != ShellTreeView1->FirstNode();
  for (const char* name : {"mnNew", "ppNew", "mnAddOften", "ppAddOften"})
    Command(QString::fromLatin1(name))->setEnabled(exists);
  btnNewDir->setEnabled(exists);
  for (const char* name : {"mnRefresh", "ppRefresh"})
    Command(QString::fromLatin1(name))->setEnabled(normal);
  Command(QStringLiteral("mnBack"))->setEnabled(back);
  btnPrev->setEnabled(back);
  Command(QStringLiteral("mnForward"))->setEnabled(forward);
  btnNext->setEnabled(forward);
  Command(QStringLiteral("mnUp"))->setEnabled(up);
  btnParentDir->setEnabled(up);
}

bool TFKivo::FormKeyDown(QKeyEvent* event, QWidget* target) {
  // Keys reach the focused control first, so target is the control with the focus.
  const bool inControls = target && (target == ShellTreeView1 || ShellTreeView1->isAncestorOf(target) ||
                                     ShellListView1->isAncestorOf(target) || target == ShellListView1 ||
                                     ShComboBox1->isAncestorOf(target) || target == ShComboBox1);
  if (!inControls)
    return false;
  if (event->key() == Qt::Key_F12 && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
    SetViewStyle(4);
    return true;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::AltModifier && event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
    const int index = event->key() - Qt::Key_1 + 1 + 3;
    QList<QAction*> items;
    for (QAction* item : mnMove->actions())
      if (item->isVisible())
        items.append(item);
    if (index < items.size())
      items[index]->trigger();
    return true;
  }
  return false;
}

void TFKivo::FillHistoryMenu(QMenu* menu, bool forward) {
  menu->clear();
  for (const THistory::MenuEntry& entry : forward ? FHistory.ForwardItems() : FHistory.BackItems()) {
    QAction* item = menu->addAction(entry.Caption);
    SetMenuTag(item, entry.Tag);
    connect(item, &QAction::triggered, this, [this, item] { HistoryMenuClick(item); });
  }
}
