/*
 * Shows messages, questions and choice dialogs, each through one switch: if a responder is set it
 * answers and no window opens, otherwise a modal Qt dialog runs and the call returns when it
 * closes. The responder and the title are plain globals without a lock. In the Qt path, values
 * passed by reference are both the starting value and the result, and they change only when the
 * user accepts.
 */
#include "Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Not owned: whoever sets it must keep it alive until another responder or null is set.
PromptResponder* g_responder = nullptr;
QString g_title = QStringLiteral("Kivo");

// Without a parent the active window is used, so the dialog stays in front of it and blocks it.
QWidget* Owner(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

QString Title() { return g_title; }
}  // namespace

void Prompt::SetApplicationTitle(const QString& title) { g_title = title; }
QString Prompt::ApplicationTitle() { return g_title; }

void Prompt::SetResponder(PromptResponder* responder) { g_responder = responder; }
PromptResponder* Prompt::Responder() { return g_responder; }

void Prompt::ShowWarning(const QString& text, QWidget* parent) {
  if (g_responder)
    return g_responder->ShowWarning(text);
  QMessageBox::warning(Owner(parent), Title(), text, QMessageBox::Ok);
}

bool Prompt::AskYesNo(const QString& text, QWidget* parent) {
  if (g_responder)
    return g_responder->AskYesNo(text);
  // Closing the box without choosing counts as No.
  return QMessageBox::question(Owner(parent), Title(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool Prompt::InputBox(const QString& caption, const QString& prompt, QString& value, QWidget* parent) {
  if (g_responder)
    return g_responder->InputBox(caption, prompt, value);
  bool ok = false;
  // The flag tells a cancelled dialog from an accepted empty text, which is a valid answer.
  const QString answer = QInputDialog::getText(Owner(parent), caption, prompt, QLineEdit::Normal, value, &ok);
  if (ok)
    value = answer;
  return ok;
}

bool Prompt::FontDialog(QFont& font, bool fixedPitchOnly, QWidget* parent) {
  if (g_responder)
    return g_responder->FontDialog(font, fixedPitchOnly);
  bool ok = false;
  const QFont chosen =
      QFontDialog::getFont(&ok, font, Owner(parent), QString(),
                           fixedPitchOnly ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions());
  if (ok)
    font = chosen;
  return ok;
}

// Takes pairs of description and patterns: "Text|*.txt;*.ini|All|*.*" gives "Text (*.txt *.ini)"
// and "All (*)". The order is kept, so the 1-based filter index of a request still fits. A last
// field without a partner is dropped, and an empty string gives no filters.
QStringList Prompt::QtFilters(const QString& windowsFilter) {
  QStringList filters;
  const QStringList fields = windowsFilter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    QString patterns = fields[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt matches "*.*" literally, which would hide names without a dot; the Windows pattern means
    // all files.
    if (patterns.trimmed() == QStringLiteral("*.*"))
      patterns = QStringLiteral("*");
    filters.append(fields[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters;
}

bool Prompt::FileDialog(FileDialogRequest& request, QWidget* parent) {
  if (g_responder)
    return g_responder->FileDialog(request);

  QFileDialog dialog(Owner(parent), request.title);
  if (request.kind == FileDialogRequest::Folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // For folders, fileName is the folder chosen before, and the dialog opens there if it is set.
    dialog.setDirectory(request.fileName.isEmpty() ? request.initialFolder : request.fileName);
  } else {
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    // The index counts from 1. Zero or a number past the end leaves the dialog's own first choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.initialFolder.isEmpty())
      dialog.setDirectory(request.initialFolder);
    if (request.kind == FileDialogRequest::Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
      // Following the chosen type needs control over the name field.
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      if (request.nameForType) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
          const int index = static_cast<int>(filters.indexOf(filter)) + 1;
          const QStringList current = dialog.selectedFiles();
          const QString name = request.nameForType(index, current.isEmpty() ? QString() : current.first());
          if (!name.isEmpty())
            dialog.selectFile(name);
        });
      }
    } else {
      dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // Selected last, when folder and mode are set, so that the name lands in the dialog as
    // configured.
    if (!request.fileName.isEmpty())
      dialog.selectFile(request.fileName);
  }
  if (dialog.exec() != QDialog::Accepted)
    return false;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty())
    return false;
  if (request.kind != FileDialogRequest::Folder) {
    // Reports the type the user ended with. If it is not found, the request keeps its old index.
    const int index = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    if (index >= 0)
      request.filterIndex = index + 1;
  }
  // Sorting makes the order independent of how the files were clicked; fileName is then the first
  // by name, not the first selected.
  chosen.sort(Qt::CaseInsensitive);
  request.fileNames = chosen;
  request.fileName = chosen.first();
  return true;
}
