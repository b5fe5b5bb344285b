/*
 * Builds the menu for a set of paths and carries out the chosen command. IsEnabled is the one
 * place that decides what is allowed: BuildMenu uses it to grey out entries, and Run asks it again
 * before acting, because files and clipboard can change while the menu is open. Popup wraps
 * BuildMenu with showing and cleaning up. File changes are handed to FileJob, so Run returns
 * without a result, and the two permanent deletions ask the user first.
 */
#include "platform/shell/ShellContextMenu.h"

#include "platform/FileName.h"
#include "platform/Launch.h"
#include "platform/Prompt.h"
#include "platform/ShellIcons.h"
#include "platform/shell/DesktopApps.h"
#include "platform/shell/FileJob.h"
#include "platform/shell/PropertiesDialog.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/Trash.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// A path that names a real file or folder that may be changed (not a
// virtual folder, not "/" or a mount point shown as a drive).
bool Changeable(const QString& path) {
  return !path.isEmpty() && !ShellNamespace::IsMoniker(path) && path != QLatin1String("/") && FileName::Exists(path);
}

bool AllChangeable(const QStringList& paths) {
  // all_of is true for an empty list, so the emptiness test is what keeps commands disabled when
  // nothing is selected. InTrash needs it for the same reason.
  return !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), Changeable);
}

bool InTrash(const QStringList& paths) {
  return !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), Trash::IsInTrash);
}

bool IsTrashItself(const QStringList& paths) {
  return paths.size() == 1 && paths.first() == QLatin1String(ShellMoniker::RecycleBin);
}

}  // namespace

ShellContextMenu::ShellContextMenu(QObject* parent) : QObject(parent) {}

void ShellContextMenu::AddItem(QAction* action) { items_.append(action); }

QString ShellContextMenu::Caption(Command command) {
  switch (command) {
    case cmOpen: return QStringLiteral("開く(&O)");
    case cmOpenWith: return QStringLiteral("プログラムから開く(&H)");
    case cmCut: return QStringLiteral("切り取り(&T)");
    case cmCopy: return QStringLiteral("コピー(&C)");
    case cmPaste: return QStringLiteral("貼り付け(&P)");
    case cmTrash: return QStringLiteral("ごみ箱へ移動(&D)");
    case cmDelete: return QStringLiteral("完全に削除(&E)");
    case cmRename: return QStringLiteral("名前の変更(&M)");
    case cmProperties: return QStringLiteral("プロパティ(&R)");
    case cmRestore: return QStringLiteral("元に戻す(&R)");
    case cmEmptyTrash: return QStringLiteral("ごみ箱を空にする(&B)");
  }
  return {};
}

// With pasteFolder "/b", a single selected folder "/a" gives "/a", while a selected file, two
// folders or no selection give "/b".
QString ShellContextMenu::PasteTarget(const QStringList& paths, const ShellMenuContext& context) {
  if (paths.size() == 1 && !ShellNamespace::IsMoniker(paths.first()) && FileName::IsFolder(paths.first()))
    return paths.first();
  return context.pasteFolder;
}

bool ShellContextMenu::IsEnabled(Command command, const QStringList& paths, const ShellMenuContext& context) {
  switch (command) {
    case cmOpen: return !paths.isEmpty();
    case cmOpenWith: return paths.size() >= 1 && AllChangeable(paths);
    case cmCut:
    case cmTrash:
    case cmDelete: return AllChangeable(paths);
    // Copying leaves its sources alone, so this is looser than Changeable: "/" may be copied but
    // not cut, and existence is not checked here.
    case cmCopy:
      return !paths.isEmpty() && std::none_of(paths.begin(), paths.end(), [](const QString& path) {
        return path.isEmpty() || ShellNamespace::IsMoniker(path);
      });
    case cmPaste: return !PasteTarget(paths, context).isEmpty() && !ShellClipboard::Get().paths.isEmpty();
    // Without a rename callback the command stays disabled, which is what lets Run call
    // context.rename unchecked.
    case cmRename: return paths.size() == 1 && Changeable(paths.first()) && bool(context.rename);
    case cmProperties:
      return paths.size() == 1 && !paths.first().isEmpty() && !ShellNamespace::IsMoniker(paths.first());
    case cmRestore: return InTrash(paths);
    case cmEmptyTrash: return InTrash(paths) || IsTrashItself(paths);
  }
  return false;
}

QMenu* ShellContextMenu::BuildMenu(const QStringList& paths, const ShellMenuContext& context) {
  paths_ = paths;
  // Emitted after paths_ is set and before items_ is read, so a directly connected handler can
  // call Paths(), and items it adds still appear in this menu.
  Q_EMIT OnShBeforPopup(paths);
  auto* menu = new QMenu(context.parent);
  for (QAction* item : std::as_const(items_))
    menu->addAction(item);
  if (!items_.isEmpty())
    menu->addSeparator();
  auto add = [&](Command command) {
    QAction* action = menu->addAction(Caption(command));
    action->setEnabled(IsEnabled(command, paths, context));
    // The lambda copies paths and context, so the command acts on what the menu was built for even
    // if paths_ has changed since. With menu as context object the connection ends with the menu.
    connect(action, &QAction::triggered, menu, [this, command, paths, context] { Run(command, paths, context); });
    return action;
  };
  // Inside the trash things are put back or deleted, not moved or renamed.
  const bool trashed = InTrash(paths);
  QAction* open = add(cmOpen);
  menu->setDefaultAction(open);
  if (trashed || IsTrashItself(paths)) {
    if (trashed)
      add(cmRestore);
    add(cmEmptyTrash);
  }
  AddOpenWith(menu, paths, context);
  menu->addSeparator();
  if (!trashed)
    add(cmCut);
  add(cmCopy);
  add(cmPaste);
  menu->addSeparator();
  if (!trashed)
    add(cmTrash);
  add(cmDelete);
  if (!trashed)
    add(cmRename);
  menu->addSeparator();
  add(cmProperties);
  return menu;
}

void ShellContextMenu::AddOpenWith(QMenu* menu, const QStringList& paths, const ShellMenuContext& context) {
  QMenu* sub = menu->addMenu(Caption(cmOpenWith));
  sub->setEnabled(IsEnabled(cmOpenWith, paths, context));
  // Returning here leaves the submenu empty and skips the application lookup. Past this point
  // paths is known to be non-empty, which the first() calls rely on.
  if (!sub->isEnabled())
    return;
  // The first path alone decides which programs are offered: an image followed by a text file
  // lists the programs for the image, and the chosen one is given both.
  const QString type = ShellIcons::TypeOf(paths.first()).name();
  for (const DesktopApp& app : DesktopApps::ForMimeType(type)) {
    QAction* action = sub->addAction(app.name);
    connect(action, &QAction::triggered, menu, [app, paths] {
      // The first argument is the program and the rest are its parameters. An empty list starts
      // nothing.
      const QStringList arguments = Launch::DesktopExecArguments(app.exec, paths);
      if (!arguments.isEmpty())
        Launch::StartProgram(arguments.first(), arguments.mid(1), QFileInfo(paths.first()).absolutePath());
    });
  }
  if (!sub->isEmpty())
    sub->addSeparator();
  QAction* other = sub->addAction(QStringLiteral("プログラムの選択(&C)..."));
  QWidget* parent = context.parent;
  connect(other, &QAction::triggered, menu, [paths, parent] { ChooseProgram(paths, parent); });
}

void ShellContextMenu::ChooseProgram(const QStringList& paths, QWidget* parent) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Open;
  request.title = QStringLiteral("プログラムから開く");
  request.initialFolder = QStringLiteral("/usr/bin");
  // The selected paths become the arguments of the chosen program, and the first path's folder its
  // working directory.
  if (Prompt::FileDialog(request, parent) && !request.fileName.isEmpty())
    Launch::StartProgram(request.fileName, paths, QFileInfo(paths.first()).absolutePath());
}

void ShellContextMenu::Popup(const QStringList& paths, const QPoint& globalPos, const ShellMenuContext& context) {
  QMenu* menu = BuildMenu(paths, context);
  // exec blocks until the menu closes, so the shared items are taken out only after use. They stay
  // alive for the next Popup, while the menu and its own actions are deleted later.
  menu->exec(globalPos);
  // The program's items belong to the owner, not to this menu.
  for (QAction* item : std::as_const(items_))
    menu->removeAction(item);
  menu->deleteLater();
}

void ShellContextMenu::Run(Command command, const QStringList& paths, const ShellMenuContext& context) {
  // Besides refusing stale commands, this check guarantees a non-empty paths for the first() calls
  // below.
  if (!IsEnabled(command, paths, context))
    return;
  QWidget* parent = context.parent;
  switch (command) {
    case cmOpen: {
      // The control shows the first folder itself; files open with their programs.
      bool shown = false;
      // When openFolder is set, only the first folder is shown and later ones are skipped: folder
      // A, file f, folder B shows A and launches f. Without the callback real folders go to
      // Launch::Open too, and monikers do nothing.
      for (const QString& path : paths) {
        const bool folder = ShellNamespace::Resolve(path).has_value();
        if (folder && context.openFolder) {
          if (!std::exchange(shown, true))
            context.openFolder(path);
        } else if (!ShellNamespace::IsMoniker(path)) {
          Launch::Open(path);
        }
      }
      break;
    }
    // Reached when the command is run directly; the submenu entries start their program or
    // ChooseProgram themselves.
    case cmOpenWith: ChooseProgram(paths, parent); break;
    case cmCut:
    case cmCopy: ShellClipboard::Put(paths, command == cmCut); break;
    case cmPaste: {
      const ShellClipboard::Files files = ShellClipboard::Get();
      FileJob* job = FileJob::Start(files.cut ? FileJob::Move : FileJob::Copy, files.paths, PasteTarget(paths, context),
                                    parent, QStringLiteral("貼り付けできなかったファイルがあります。"));
      // Cut files are pasted once; what failed or was cancelled stays on the clipboard to try again.
      if (files.cut)
        QObject::connect(job, &FileJob::Done, [files](const FileOperations::Outcome& outcome, bool cancelled) {
          // The clipboard is read again because the user may have copied something else while the
          // job ran. It is replaced by an empty list only if it still holds the same paths.
          if (outcome.Ok() && !cancelled && ShellClipboard::Get().paths == files.paths)
            ShellClipboard::Put({}, false);
        });
      break;
    }
    case cmTrash: FileJob::Start(FileJob::Trash, paths, {}, parent); break;
    case cmDelete: {
      const QString question = paths.size() == 1
                                   ? QStringLiteral("「%1」を完全に削除しますか？")
                                         .arg(FileName::Display(QFileInfo(paths.first()).fileName()))
                                   : QStringLiteral("これらの %1 個の項目を完全に削除しますか？").arg(paths.size());
      if (Prompt::AskYesNo(question, parent))
        FileJob::Start(FileJob::Delete, paths, {}, parent);
      break;
    }
    case cmRename: context.rename(paths.first()); break;
    case cmProperties: {
      auto* dialog = new PropertiesDialog(paths.first(), parent);
      // show() does not block, so the dialog outlives this call and has to delete itself.
      // Otherwise each closed dialog would remain until its parent goes.
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      dialog->show();
      break;
    }
    case cmRestore: FileJob::Start(FileJob::Restore, paths, {}, parent); break;
    // The job receives no paths: even when chosen on a few items inside the trash, the command is
    // for the whole trash, as the question says.
    case cmEmptyTrash:
      if (Prompt::AskYesNo(QStringLiteral("ごみ箱を空にしますか？\nごみ箱の中のものはすべて完全に削除されます。"),
                           parent))
        FileJob::Start(FileJob::EmptyTrash, {}, {}, parent);
      break;
  }
}
