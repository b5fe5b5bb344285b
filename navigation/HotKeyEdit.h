#pragma once
// The hot-key field: pressing a combination sets it; the field shows it as
// "Ctrl + Alt + F1", or "なし" for none (Backspace or Delete alone clears
// it). Values use HotKey's encoding. UI thread only.

#include <QLineEdit>

class THotKeyEx : public QLineEdit {
  Q_OBJECT
public:
  explicit THotKeyEx(QWidget* parent = nullptr);

  quint32 HotKey() const { return FHotKey; }
  void SetHotKey(quint32 value);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  quint32 FHotKey = 0;
};
