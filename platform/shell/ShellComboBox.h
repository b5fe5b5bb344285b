#pragma once
// Base of the address box: an editable combo box that shows a path or the
// display name of a virtual folder and reports each edit of
// the text through Change(). Subclasses build their drop-down list there.
// Threading: UI thread only.

#include <QComboBox>

class ShellComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit ShellComboBox(QWidget* parent = nullptr);

  // Shows pathOrMoniker: a path as it is, a moniker as its display name.
  void SetPath(const QString& pathOrMoniker);
  // The path shown, or the moniker of the virtual folder shown.
  QString Path() const;
  // Shows again what the last SetPath showed, dropping the user's edit.
  void RestorePath();

  QString Text() const;
  void SetText(const QString& text);

Q_SIGNALS:
  void Changed(const QString& text);

protected:
  // After every edit of the text by the user, while no list item is chosen.
  // The base raises Changed; subclasses rebuild their drop-down list.
  virtual void Change();

private:
  QString moniker_;
  QString set_;
};
