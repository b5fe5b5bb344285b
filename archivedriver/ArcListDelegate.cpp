/*
 * Paints a cell in three steps: the style's panel, the icon, then one line of text. paint fills a
 * style option from the model's roles and asks LayoutFor where the style would put icon and text.
 * Those rectangles are kept relative to the cell's corner and moved to the cell's place when
 * drawn. SurelyFits spares the eliding of texts that plainly fit.
 */
#include "archivedriver/ArcListDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// Whether text fits width without eliding, told from the advances of its
// characters (no text layout); false when unsure, and then it is elided as
// the style would.
bool SurelyFits(const QFontMetrics& metrics, const QString& text, int width) {
  // Kerning and shaping may move glyphs a little either way.
  int advance = 1 + int(text.size()) / 8;
  // A text of 20 characters starts with 1 + 20 / 8 = 3 pixels of reserve before its first advance
  // is added.
  for (const QChar c : text) {
    // The advance of such a unit by itself is no measure: surrogate halves make one glyph
    // together, and marks combine with their neighbour.
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format)
      return false;
    advance += metrics.horizontalAdvance(c);
    if (advance > width)
      return false;
  }
  return true;
}

}  // namespace

// The reference returned points into FLayouts and holds only until the next call, which may erase
// an entry or make the vector grow.
const TArcListDelegate::Layout& TArcListDelegate::LayoutFor(const QStyleOptionViewItem& option, QStyle* style) const {
  const bool hasDecoration = option.features & QStyleOptionViewItem::HasDecoration;
  for (const Layout& layout : FLayouts)
    if (layout.cell == option.rect.size() && layout.hasDecoration == hasDecoration &&
        (!hasDecoration || layout.decoration == option.decorationSize))
      return layout;
  // Column widths and icon sizes change seldom: the oldest answers go.
  if (FLayouts.size() >= 16)
    FLayouts.erase(FLayouts.begin());
  // The style measures the text it is given; an empty one gives the same rectangles without a text layout.
  QStyleOptionViewItem probe(option);
  // Measured at the origin, one layout serves every row of the same cell size.
  probe.rect.moveTo(0, 0);
  probe.text.clear();
  probe.features |= QStyleOptionViewItem::HasDisplay;
  Layout layout;
  layout.cell = option.rect.size();
  layout.decoration = option.decorationSize;
  layout.hasDecoration = hasDecoration;
  if (hasDecoration)
    layout.icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &probe, option.widget);
  layout.text = style->subElementRect(QStyle::SE_ItemViewItemText, &probe, option.widget);
  layout.textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
  FLayouts.push_back(layout);
  return FLayouts.back();
}

void TArcListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  opt.index = index;
  // Set anew rather than kept from option, so a cell without a pixmap gets a layout with no room
  // for an icon.
  opt.features = QStyleOptionViewItem::HasDisplay;
  opt.text = index.data(Qt::DisplayRole).toString();
  opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  const QVariant decoration = index.data(Qt::DecorationRole);
  QPixmap pixmap;
  if (decoration.userType() == QMetaType::QPixmap) {
    pixmap = decoration.value<QPixmap>();
    opt.features |= QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = pixmap.deviceIndependentSize().toSize();
  }
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const Layout& layout = LayoutFor(opt, style);
  const QPoint origin = opt.rect.topLeft();

  painter->save();
  // Keeps a glyph that overhangs its advance out of the neighbouring cell.
  painter->setClipRect(opt.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

  if (!pixmap.isNull()) {
    QIcon::Mode mode = QIcon::Normal;
    if (!(opt.state & QStyle::State_Enabled))
      mode = QIcon::Disabled;
    else if (opt.state & QStyle::State_Selected)
      mode = QIcon::Selected;
    QIcon(pixmap).paint(painter, layout.icon.translated(origin), opt.decorationAlignment, mode,
                        opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
  }

  if (!opt.text.isEmpty()) {
    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // Disabled wins over inactive: only an enabled cell in an inactive window takes the Inactive
    // colours.
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
      group = QPalette::Inactive;
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const QRect text = layout.text.translated(origin).adjusted(layout.textMargin, 0, -layout.textMargin, 0);
    const bool fits = SurelyFits(opt.fontMetrics, opt.text, text.width());
    painter->drawText(text, int(opt.displayAlignment) | Qt::TextSingleLine,
                      fits ? opt.text : opt.fontMetrics.elidedText(opt.text, opt.textElideMode, text.width()));
  }

  painter->restore();
}
