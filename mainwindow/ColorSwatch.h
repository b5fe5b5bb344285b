#pragma once
// A colour shape (49 x 17, hand cursor): releasing the mouse on it opens the
// colour dialog preset with its colour and takes the choice on OK. Values
// are $00BBGGRR or $800000nn for system colour nn. UI thread only.

#include <QFrame>

class TColorSwatch : public QFrame {
  Q_OBJECT
public:
  explicit TColorSwatch(QWidget* parent = nullptr);

  quint32 Color() const { return FColor; }
  void SetColor(quint32 value);

  static quint32 FromQColor(const QColor& color);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  quint32 FColor = 0;
};
