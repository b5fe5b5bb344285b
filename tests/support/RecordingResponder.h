/*
 * Installs itself as the prompt responder when constructed and sets none when destroyed, so two
 * must not overlap: the end of one would also take out the other.
 */
#pragma once
// Answers every prompt while it lives and keeps the texts it was shown.

#include "platform/Prompt.h"

#include <QStringList>

class RecordingResponder : public PromptResponder {
public:
  RecordingResponder() { Prompt::SetResponder(this); }
  ~RecordingResponder() override { Prompt::SetResponder(nullptr); }

  void ShowWarning(const QString& text) override { warnings.append(text); }
  bool AskYesNo(const QString& text) override {
    questions.append(text);
    return answer;
  }
  bool InputBox(const QString&, const QString&, QString& value) override {
    // A null input cancels the box, while an empty but non-null one counts as entered text.
    if (input.isNull())
      return false;
    value = input;
    return true;
  }
  bool FileDialog(FileDialogRequest&) override { return false; }

  QStringList warnings;
  QStringList questions;
  bool answer = true;
  QString input;
};
