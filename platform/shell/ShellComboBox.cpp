/*
 * Keeps the text of the line edit in step with moniker_, which is non-empty only while that text
 * stands for a virtual folder. Path() prefers the moniker, so typing and SetText clear it;
 * otherwise Path() would go on returning the old folder. set_ holds the last SetPath argument for
 * RestorePath.
 */
#include "platform/shell/ShellComboBox.h"

#include "platform/shell/ShellNamespace.h"

#include <QLineEdit>

ShellComboBox::ShellComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    moniker_.clear();
    if (currentIndex() == -1)
      Change();
  });
}

void ShellComboBox::SetPath(const QString& pathOrMoniker) {
  set_ = pathOrMoniker;
  moniker_.clear();
  const std::optional<ShellNamespace::Location> where = ShellNamespace::Resolve(pathOrMoniker);
  QString text = pathOrMoniker;
  if (ShellNamespace::IsMoniker(pathOrMoniker) && where && where->kind != ShellNamespace::Kind::FileSystem) {
    moniker_ = pathOrMoniker;
    text = ShellNamespace::DisplayName(where->kind);
  }
  // Resetting the index also clears the text of an editable combo box, so it has to come before
  // setText.
  setCurrentIndex(-1);
  lineEdit()->setText(text);
}

void ShellComboBox::RestorePath() {
  SetPath(set_);
  lineEdit()->selectAll();
}

QString ShellComboBox::Path() const { return moniker_.isEmpty() ? lineEdit()->text() : moniker_; }

QString ShellComboBox::Text() const { return lineEdit()->text(); }

void ShellComboBox::SetText(const QString& text) {
  moniker_.clear();
  lineEdit()->setText(text);
}

void ShellComboBox::Change() { Q_EMIT Changed(lineEdit()->text()); }
