#pragma once
// Modal message boxes, input boxes and file and folder dialogs. Tests install
// a PromptResponder that answers instead, so no test blocks on a modal box.
// UI thread only.

#include <QString>
#include <QStringList>
#include <functional>

class QFont;
class QWidget;

struct FileDialogRequest {
  enum Kind { Open, Save, Folder };
  Kind kind = Open;
  QString title;
  // Windows-style filter: "description|*.a;*.b|description|*.c".
  QString filter;
  // 1-based index into the filter's pairs, updated on OK.
  int filterIndex = 1;
  // In: preset name (or folder for Folder); out: the chosen path.
  QString fileName;
  QString initialFolder;
  bool multiSelect = false;
  // Out with multiSelect: every chosen file, sorted by name.
  QStringList fileNames;
  bool confirmOverwrite = true;
  // Save dialogs: the file name to show when the user picks another type
  // (1-based index); empty function keeps the name.
  std::function<QString(int filterIndex, const QString& currentName)> nameForType;
};

class PromptResponder {
public:
  virtual ~PromptResponder() = default;
  virtual void ShowWarning(const QString& text) = 0;
  virtual bool AskYesNo(const QString& text) = 0;
  virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
  virtual bool FileDialog(FileDialogRequest& request) = 0;
  // Responders that do not pick fonts cancel the font dialog.
  virtual bool FontDialog(QFont&, bool /*fixedPitchOnly*/) { return false; }
};

class Prompt {
public:
  static void ShowWarning(const QString& text, QWidget* parent = nullptr);
  static bool AskYesNo(const QString& text, QWidget* parent = nullptr);
  static bool InputBox(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);
  static bool FileDialog(FileDialogRequest& request, QWidget* parent = nullptr);
  // The font dialog preset with font, limited to installed (and with
  // fixedPitchOnly to fixed-pitch) fonts; font is the choice on OK.
  static bool FontDialog(QFont& font, bool fixedPitchOnly, QWidget* parent = nullptr);

  // The caption of message boxes: the application's title, which the main
  // window keeps equal to its own caption.
  static void SetApplicationTitle(const QString& title);
  static QString ApplicationTitle();

  // The responder answers every prompt until it is removed (nullptr).
  static void SetResponder(PromptResponder* responder);
  static PromptResponder* Responder();

  // "a|*.x;*.y|b|*.z" as Qt name filters: "a (*.x *.y)", "b (*.z)".
  static QStringList QtFilters(const QString& windowsFilter);
};
