#pragma once
// Answers the viewers' prompts from queues and records what was asked.

#include "platform/Prompt.h"

#include <QFont>
#include <QStringList>

#include <deque>

class ScriptedResponder : public PromptResponder {
public:
  ScriptedResponder() { Prompt::SetResponder(this); }
  ~ScriptedResponder() override { Prompt::SetResponder(nullptr); }

  // Input boxes take the next answer; an empty queue cancels.
  std::deque<QString> inputs;
  // Yes/No questions take the next answer; an empty queue says yes.
  std::deque<bool> answers;
  QString saveName;
  QFont font;
  bool pickFont = false;

  QStringList warnings;
  QStringList questions;
  QStringList presets;
  bool fixedPitchAsked = false;

  void ShowWarning(const QString& text) override { warnings << text; }
  bool AskYesNo(const QString& text) override {
    questions << text;
    if (answers.empty())
      return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool InputBox(const QString&, const QString&, QString& value) override {
    presets << value;
    if (inputs.empty())
      return false;
    value = inputs.front();
    inputs.pop_front();
    return true;
  }
  bool FileDialog(FileDialogRequest& request) override {
    if (saveName.isEmpty())
      return false;
    request.fileName = saveName;
    return true;
  }
  bool FontDialog(QFont& chosen, bool fixedPitchOnly) override {
    fixedPitchAsked = fixedPitchOnly;
    if (!pickFont)
      return false;
    chosen = font;
    return true;
  }
};
