/*
 * Shows the progress of a file operation and passes on the wish to cancel. SetProgress may be
 * called repeatedly and redraws the labels and bar from one snapshot. The button, Esc and the
 * window's close box meet in reject, which emits CancelAsked but leaves the window open; its owner
 * is expected to call ShowCancelling and later delete it.
 */
#include "platform/shell/FileJobDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

FileJobDialog::FileJobDialog(const QString& caption, const QString& doing, QWidget* parent)
    : QDialog(parent),
      doing_(new QLabel(doing)),
      item_(new QLabel),
      counts_(new QLabel),
      bar_(new QProgressBar),
      cancel_(new QPushButton(QStringLiteral("キャンセル"))) {
  setWindowTitle(caption);
  setModal(false);
  // Keeps a file name containing something like "<b>" from being shown as rich text.
  item_->setTextFormat(Qt::PlainText);
  item_->setMinimumWidth(320);
  // An empty range makes the bar a busy indicator until SetProgress learns a total.
  bar_->setRange(0, 0);
  bar_->setTextVisible(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(doing_);
  layout->addWidget(item_);
  layout->addWidget(bar_);
  layout->addWidget(counts_);
  layout->addLayout(buttons);
  setSizeGripEnabled(false);
  connect(cancel_, &QPushButton::clicked, this, &FileJobDialog::reject);
}

QString FileJobDialog::ByteText(qint64 bytes) {
  if (bytes < 1024)
    return QStringLiteral("%1 バイト").arg(bytes);
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes) / 1024;
  int unit = 0;
  // Stops at TB, so larger values just grow in number. 1536 gives "1.50 KB" and 12900000 gives
  // "12.3 MB": fewer decimals as the number gets longer.
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f',
                         value < 10    ? 2
                         : value < 100 ? 1
                                       : 0) +
         QLatin1Char(' ') + QLatin1String(units[unit]);
}

void FileJobDialog::SetProgress(const Job::Progress& progress) {
  // Elided in the middle: the start and the extension of a long name say most.
  item_->setText(item_->fontMetrics().elidedText(progress.item, Qt::ElideMiddle, item_->width()));
  QString counts;
  if (progress.totalItems > 0)
    counts = QStringLiteral("%1 / %2 個").arg(progress.items).arg(progress.totalItems);
  if (progress.totalBytes > 0)
    counts += QStringLiteral("　%1 / %2").arg(ByteText(progress.bytes), ByteText(progress.totalBytes));
  counts_->setText(counts);
  // The bar follows bytes where there are any, else items; it counts in
  // thousandths so that totals beyond int range still fit.
  const qint64 total = progress.totalBytes > 0 ? progress.totalBytes : progress.totalItems;
  const qint64 done = progress.totalBytes > 0 ? progress.bytes : progress.items;
  if (total > 0) {
    bar_->setRange(0, 1000);
    // Three of eight items give 375. The bound holds the bar at its end if more bytes are copied
    // than were measured, say because a file grew meanwhile.
    bar_->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
  }
}

void FileJobDialog::ShowCancelling() {
  doing_->setText(QStringLiteral("キャンセルしています…"));
  cancel_->setEnabled(false);
}

// Does not call QDialog::reject, which would hide the window while the job is still stopping. The
// disabled button doubles as the mark that a cancel was already asked for, so the signal is not
// sent again.
void FileJobDialog::reject() {
  if (cancel_->isEnabled())
    Q_EMIT CancelAsked();
}
