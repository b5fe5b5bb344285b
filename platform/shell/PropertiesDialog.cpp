/*
 * The constructor reads the item's properties once and lays them out as caption and value rows
 * above an OK button, so an open dialog is a snapshot that does not follow later changes on disk.
 * Each value label made by the add lambda carries its caption as object name, and FieldText finds
 * the value again by that name.
 */
#include "platform/shell/PropertiesDialog.h"

#include "platform/ShellIcons.h"
#include "platform/shell/FileProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QString DateText(const QDateTime& time) {
  return time.isValid() ? time.toString(QStringLiteral("yyyy年M月d日 H:mm:ss")) : QStringLiteral("-");
}

// Digits are grouped the Japanese way whatever the system locale is: 1234567 gives "1,234,567
// バイト".
QString SizeText(qint64 bytes) { return QLocale(QLocale::Japanese).toString(bytes) + QStringLiteral(" バイト"); }

}  // namespace

PropertiesDialog::PropertiesDialog(const QString& path, QWidget* parent) : QDialog(parent) {
  const FileProperties props = FileProperties::Read(path);
  setWindowTitle(props.name + QStringLiteral("のプロパティ"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto add = [form](const QString& label, const QString& text) {
    auto* value = new QLabel(text);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The caption, colon included, is the lookup key. Two rows with the same caption would leave
    // FieldText able to reach just one of them.
    value->setObjectName(label);
    form->addRow(label, value);
  };
  auto* icon = new QLabel;
  icon->setPixmap(ShellIcons::Instance().IconFor(path).pixmap(32, 32));
  form->addRow(icon, new QLabel(props.name));
  add(QStringLiteral("種類:"), props.typeName);
  add(QStringLiteral("場所:"), props.location);
  // After a failed read the size, dates, permissions and owner rows do not exist, so FieldText
  // returns an empty string for their captions.
  if (!props.ok) {
    add(QStringLiteral("エラー:"), props.errorText);
  } else {
    add(QStringLiteral("サイズ:"), SizeText(props.size));
    if (props.isDir)
      add(QStringLiteral("内容:"),
          QStringLiteral("ファイル数 %1、フォルダ数 %2").arg(props.fileCount).arg(props.folderCount));
    add(QStringLiteral("作成日時:"), DateText(props.created));
    add(QStringLiteral("更新日時:"), DateText(props.modified));
    add(QStringLiteral("アクセス日時:"), DateText(props.accessed));
    add(QStringLiteral("アクセス許可:"), props.permissions);
    add(QStringLiteral("所有者:"), props.owner + QStringLiteral(" / ") + props.group);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

QString PropertiesDialog::FieldText(const QString& label) const {
  const auto* value = findChild<QLabel*>(label);
  return value ? value->text() : QString();
}
