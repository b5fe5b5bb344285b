/*
 * Builds the options dialog in code, one function per tab, and moves values between its widgets
 * and the settings file. The widgets are the only working copy: FormCreate fills them, the buttons
 * and the event filter change them, and btnOKClick reads them all back and writes them out. The
 * pages must exist before FormCreate runs, because it touches widgets on every one of them. Lists,
 * swatches and radio groups are tied to their stored keys by index, so the order of the tables
 * here is part of the file format.
 */
#include "mainwindow/SetupDialog.h"

#include "contents/KvExamine.h"
#include "core/Useful_R.h"
#include "mainwindow/ColorSwatch.h"
#include "mainwindow/ExtColorDialog.h"
#include "mainwindow/KvExtColor.h"
#include "platform/ProfileFile.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kCustom = QStringLiteral("Custom");
const QString kThumbnail = QStringLiteral("Thumbnail");
const QString kLancher = QStringLiteral("Lancher");
const QString kColorsDefault = QStringLiteral("ListColors.Default");
const QString kColorsExts = QStringLiteral("ListColors.Exts");

// Label i stands over ListBoxes[i], which is loaded and saved as ContentKind i + 1. Moving a label
// alone would put it over another kind's extensions.
constexpr const char* kListLabels[6] = {"イメージ(&I)：", "テキスト(&T)：",   "ムービー(&M)：",
                                        "ブラウザ(&B)：", "16進ダンプ(&D)：", "アーカイブ(&A)："};
// The swatches in the order they are shown, with their keys and standard colours.
struct SwatchKey {
  const char* caption;
  const char* key;
  quint32 standard;
};
// Row i describes Shapes[i] when loading, saving and resetting. The keys and standard values are
// the same ones TKvExtColor::LoadFrom uses, so an unset key looks the same here as in the file
// list; keep the two in step.
constexpr SwatchKey kSwatches[5] = {{"通常", "Normal", 0x80000008},
                                    {"フォルダ", "Folder", 0xFF0000},
                                    {"システムファイル", "System", 0x008000},
                                    {"読み取り専用", "ReadOnly", 0x0000FF},
                                    {"隠しファイル", "Hidden", 0x808080}};
// Each row of the colour list keeps its colour number under this role, since the icon is only a
// picture of it. Saving and editing read the number from here.
constexpr int kColorRole = Qt::UserRole;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Paints a filled box with a black frame. A one-pixel outline covers one pixel more than the size
// given to drawRect, so 48 by 16 reaches the last column and row of the 49 by 17 image. The colour
// list sets its icon size to the same 49 by 17.
QIcon SwatchIcon(quint32 color) {
  QImage image(49, 17, QImage::Format_RGB888);
  image.fill(TKvExtColor::ToQColor(color));
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 48, 16);
  return QIcon(QPixmap::fromImage(image));
}
}  // namespace

TSetupDialog::TSetupDialog(PluginExtensions pluginExtensions, QWidget* parent)
    : QDialog(parent), FPluginExtensions(std::move(pluginExtensions)) {
  setWindowTitle(QStringLiteral("設定"));
  setObjectName(QStringLiteral("SetupDialog"));
  setFixedSize(570, 347);
  auto* column = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setFocusPolicy(Qt::NoFocus);
  PageControl1->addTab(BasicPage(), QStringLiteral("基本設定"));
  PageControl1->addTab(ThumbnailPage(), QStringLiteral("サムネイル"));
  PageControl1->addTab(ExtensionPage(), QStringLiteral("拡張子"));
  PageControl1->addTab(ColorPage(), QStringLiteral("カラー"));
  PageControl1->addTab(OtherPage(), QStringLiteral("その他"));
  column->addWidget(PageControl1);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TSetupDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // This has to come after all the pages and their connections: it checks buttons whose toggled
  // signals run UpdateEnabling, and that reads widgets of both the first and the second tab.
  FormCreate();
}

QWidget* TSetupDialog::BasicPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  gbFirstFolder = new QGroupBox(QStringLiteral("初期表示フォルダ"), page);
  auto* group = new QGridLayout(gbFirstFolder);
  rbFirstFolder1 = new QRadioButton(QStringLiteral("前回終了時のフォルダ(&P)"), gbFirstFolder);
  rbFirstFolder2 = new QRadioButton(QStringLiteral("フォルダを指定(&A)"), gbFirstFolder);
  edtFirstFolder = new QLineEdit(gbFirstFolder);
  btnFirstFolder = new QPushButton(QStringLiteral("参照(&F)..."), gbFirstFolder);
  group->addWidget(rbFirstFolder1, 0, 0, 1, 3);
  group->addWidget(rbFirstFolder2, 1, 0);
  group->addWidget(edtFirstFolder, 1, 1);
  group->addWidget(btnFirstFolder, 1, 2);
  column->addWidget(gbFirstFolder);
  chkFolderSize = new QCheckBox(QStringLiteral("フォルダのサイズも表示する(&S)  （サブフォルダは含まれません）"), page);
  chkBuildViewer = new QCheckBox(QStringLiteral("画像ファイルは内蔵ビューワーを使用する(&B)"), page);
  column->addWidget(chkFolderSize);
  column->addWidget(chkBuildViewer);
  auto* tick = new QHBoxLayout;
  lblSlideTick = new QLabel(QStringLiteral("スライドショー切替間隔(&T)："), page);
  edtSlideTick = new QLineEdit(page);
  edtSlideTick->setFixedWidth(60);
  // Sends the key presses of this box through eventFilter, which drops characters that
  // FilterNumericKey refuses.
  edtSlideTick->installEventFilter(this);
  lblSlideTick->setBuddy(edtSlideTick);
  tick->addWidget(lblSlideTick);
  tick->addWidget(edtSlideTick);
  tick->addWidget(new QLabel(QStringLiteral("秒"), page));
  tick->addStretch();
  column->addLayout(tick);
  column->addStretch();
  // A switch between the two buttons toggles both and so calls UpdateEnabling twice. That does no
  // harm, because it works from the current state and not from the signal's argument.
  for (QRadioButton* button : {rbFirstFolder1, rbFirstFolder2})
    connect(button, &QRadioButton::toggled, this, &TSetupDialog::UpdateEnabling);
  connect(btnFirstFolder, &QPushButton::clicked, this, [this] { BrowseFolder(edtFirstFolder); });
  return page;
}

QWidget* TSetupDialog::ThumbnailPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  chkCreateCatalog = new QCheckBox(QStringLiteral("カタログファイルを作成する(&C)"), page);
  column->addWidget(chkCreateCatalog);
  auto* autoRow = new QHBoxLayout;
  chkAutoThumb = new QCheckBox(QStringLiteral("以下の種類のファイルが多く含まれるフォルダは自動的に"), page);
  cbAutoViewStyle = new QComboBox(page);
  // The position in this box is what gets stored as AutoViewStyle: 0 for the first entry, 1 for
  // the second. A new entry also needs the upper bound in FormCreate raised.
  cbAutoViewStyle->addItems({QStringLiteral("サムネイル"), QStringLiteral("カタログ")});
  auto* styleLabel = new QLabel(QStringLiteral("表示にする(&A)"), page);
  styleLabel->setBuddy(cbAutoViewStyle);
  autoRow->addWidget(chkAutoThumb);
  autoRow->addWidget(cbAutoViewStyle);
  autoRow->addWidget(styleLabel);
  autoRow->addStretch();
  column->addLayout(autoRow);
  auto* kinds = new QHBoxLayout;
  chkAutoImage = new QCheckBox(QStringLiteral("画像(&I)"), page);
  chkAutoText = new QCheckBox(QStringLiteral("テキスト(&T)"), page);
  chkAutoMovie = new QCheckBox(QStringLiteral("動画(&M)"), page);
  chkAutoHtml = new QCheckBox(QStringLiteral("HTML(&H)"), page);
  kinds->addSpacing(20);
  for (QCheckBox* box : {chkAutoImage, chkAutoText, chkAutoMovie, chkAutoHtml})
    kinds->addWidget(box);
  kinds->addStretch();
  column->addLayout(kinds);
  lblAutoThumb =
      new QLabel(QStringLiteral("（表示スタイルが ”サムネイル” や ”カタログ” の時は意味を持ちません）"), page);
  column->addWidget(lblAutoThumb);
  rgTextFont = new QGroupBox(QStringLiteral("テキスト画像のフォントサイズ"), page);
  auto* fonts = new QHBoxLayout(rgTextFont);
  const char* sizes[4] = {"&9pt", "&6pt", "&4.5pt", "&2.25pt"};
  // The button's index is stored as TxtPtn, so the order of sizes matters: 2, the default when the
  // key is missing, selects 4.5pt.
  for (int i = 0; i < 4; ++i) {
    rbTextFont[size_t(i)] = new QRadioButton(QString::fromLatin1(sizes[i]), rgTextFont);
    fonts->addWidget(rbTextFont[size_t(i)]);
  }
  column->addWidget(rgTextFont);
  column->addStretch();
  connect(chkAutoThumb, &QCheckBox::toggled, this, &TSetupDialog::UpdateEnabling);
  return page;
}

QWidget* TSetupDialog::ExtensionPage() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* lists = new QGridLayout;
  // Each list takes two grid columns, so that its two buttons fit side by side under it: list 2
  // spans columns 4 and 5, with the add button in 4 and the delete button in 5.
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(Text(kListLabels[i]), page);
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("ListBox%1").arg(i + 1));
    // Lets eventFilter see the Delete key pressed in this list.
    list->installEventFilter(this);
    label->setBuddy(list);
    auto* add = new QPushButton(QStringLiteral("追加..."), page);
    auto* remove = new QPushButton(QStringLiteral("削除"), page);
    ListBoxes[size_t(i)] = list;
    AddButtons[size_t(i)] = add;
    DeleteButtons[size_t(i)] = remove;
    lists->addWidget(label, 0, i * 2, 1, 2);
    lists->addWidget(list, 1, i * 2, 1, 2);
    lists->addWidget(add, 2, i * 2);
    lists->addWidget(remove, 2, i * 2 + 1);
    // The lambdas capture the list pointer by value, so each button stays bound to its own list
    // after the loop moves on.
    connect(add, &QPushButton::clicked, this, [this, list] { AddExtension(list); });
    connect(remove, &QPushButton::clicked, this, [this, list] { DeleteExtension(list); });
  }
  column->addLayout(lists);
  auto* row = new QHBoxLayout;
  btnFind = new QPushButton(QStringLiteral("検索"), page);
  chkAnimeGif = new QCheckBox(QStringLiteral("アニメーションGIFはブラウザを使用する(&G)"), page);
  row->addWidget(btnFind);
  row->addWidget(chkAnimeGif);
  row->addStretch();
  column->addLayout(row);
  // Replaces the whole first list, entries typed by hand included, with what the callback returns.
  // The callback may be empty, and calling an empty std::function throws, hence the test before
  // the list is cleared. Nothing reaches the file until OK.
  connect(btnFind, &QPushButton::clicked, this, [this] {
    if (!FPluginExtensions)
      return;
    ListBoxes[0]->clear();
    ListBoxes[0]->addItems(FPluginExtensions());
  });
  return page;
}

QWidget* TSetupDialog::ColorPage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  auto* swatches = new QGridLayout;
  for (int i = 0; i < 5; ++i) {
    Shapes[size_t(i)] = new TColorSwatch(page);
    swatches->addWidget(Shapes[size_t(i)], i, 0);
    swatches->addWidget(new QLabel(Text(kSwatches[i].caption), page), i, 1);
  }
  btnDefaultColor = new QPushButton(QStringLiteral("標準に戻す"), page);
  // The five swatches fill rows 0 to 4, so the button goes in row 5, and the empty row 6 takes up
  // the spare height.
  swatches->addWidget(btnDefaultColor, 5, 0, 1, 2);
  swatches->setRowStretch(6, 1);
  row->addLayout(swatches);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(new QLabel(QStringLiteral("拡張子別カラー設定"), page));
  lvExtColor = new QTreeWidget(page);
  lvExtColor->setHeaderHidden(true);
  lvExtColor->setRootIsDecorated(false);
  lvExtColor->setColumnCount(1);
  lvExtColor->setColumnWidth(0, 197);
  lvExtColor->setIconSize(QSize(49, 17));
  lvExtColor->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvExtColor->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Mouse events of an item view arrive at its viewport, not at the view, so the filter must sit
  // there to catch a double click on empty space.
  lvExtColor->viewport()->installEventFilter(this);
  listColumn->addWidget(lvExtColor);
  auto* buttons = new QHBoxLayout;
  btnColorAdd = new QPushButton(QStringLiteral("追加(&I)..."), page);
  btnColorEdit = new QPushButton(QStringLiteral("編集(&E)..."), page);
  btnColorDelete = new QPushButton(QStringLiteral("削除(&D)"), page);
  for (QPushButton* button : {btnColorAdd, btnColorEdit, btnColorDelete})
    buttons->addWidget(button);
  listColumn->addLayout(buttons);
  row->addLayout(listColumn, 1);
  // Resets only the five swatches; the rows for extensions stay as they are.
  connect(btnDefaultColor, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < 5; ++i)
      Shapes[size_t(i)]->SetColor(kSwatches[i].standard);
  });
  connect(btnColorAdd, &QPushButton::clicked, this, [this] { EditColorRow(-1); });
  // Without a current row nothing opens; passing -1 on from here would add a row instead of
  // editing one.
  connect(btnColorEdit, &QPushButton::clicked, this, [this] {
    if (QTreeWidgetItem* row = lvExtColor->currentItem())
      EditColorRow(lvExtColor->indexOfTopLevelItem(row));
  });
  // Deleting a tree item also takes it out of its tree, and with no current row this deletes a
  // null pointer, which does nothing.
  connect(btnColorDelete, &QPushButton::clicked, this, [this] { delete lvExtColor->currentItem(); });
  // This signal comes only for a double click on a row. One on the empty area below is handled in
  // eventFilter and adds a row.
  connect(lvExtColor, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* row) { EditColorRow(lvExtColor->indexOfTopLevelItem(row)); });
  return page;
}

QWidget* TSetupDialog::OtherPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  lblGrep = new QLabel(QStringLiteral("Grep用アプリケーション(&G)："), page);
  edtGrep = new QLineEdit(page);
  btnGrep = new QPushButton(QStringLiteral("参照(&R)..."), page);
  lblGrep->setBuddy(edtGrep);
  lblLanch = new QLabel(QStringLiteral("ランチャー用フォルダ(&L)："), page);
  edtLanch = new QLineEdit(page);
  btnLanch = new QPushButton(QStringLiteral("参照(&B)..."), page);
  lblLanch->setBuddy(edtLanch);
  grid->addWidget(lblGrep, 0, 0, 1, 2);
  grid->addWidget(edtGrep, 1, 0);
  grid->addWidget(btnGrep, 1, 1);
  grid->addWidget(lblLanch, 2, 0, 1, 2);
  grid->addWidget(edtLanch, 3, 0);
  grid->addWidget(btnLanch, 3, 1);
  grid->setRowStretch(4, 1);
  connect(btnGrep, &QPushButton::clicked, this, &TSetupDialog::btnGrepClick);
  connect(btnLanch, &QPushButton::clicked, this, [this] { BrowseFolder(edtLanch); });
  return page;
}

// Fills every widget from the settings file. The fallback given with each read is what the dialog
// shows when the key is missing, and OK then writes that value out as an explicit setting.
void TSetupDialog::FormCreate() {
  ProfileFile ini(GetIniPath());
  ini.Flush();
  const bool lastAccess = ini.ReadBool(kCustom, QStringLiteral("LastAccess"), true);
  rbFirstFolder1->setChecked(lastAccess);
  rbFirstFolder2->setChecked(!lastAccess);
  edtFirstFolder->setText(ini.ReadString(kCustom, QStringLiteral("InitFolder"), QString()));
  chkFolderSize->setChecked(ini.ReadBool(kCustom, QStringLiteral("ShowFolderSize"), false));
  chkBuildViewer->setChecked(ini.ReadBool(kCustom, QStringLiteral("BuildViewer"), false));
  // Read as text and shown as it stands; whether it is a number is checked only when OK is
  // pressed.
  edtSlideTick->setText(ini.ReadString(kCustom, QStringLiteral("SlideTick"), QStringLiteral("3")));
  chkAnimeGif->setChecked(ini.ReadBool(kCustom, QStringLiteral("AnimeGif"), true));
  edtGrep->setText(ini.ReadString(kCustom, QStringLiteral("GrepExe"), QString()));
  edtLanch->setText(ini.ReadString(kLancher, QStringLiteral("Folder"), QString()));

  chkCreateCatalog->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("Catalog"), true));
  chkAutoThumb->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("AutoThumbnail"), false));
  chkAutoImage->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("AutoImage"), true));
  chkAutoText->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("AutoText"), false));
  chkAutoMovie->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("AutoMovie"), false));
  chkAutoHtml->setChecked(ini.ReadBool(kThumbnail, QStringLiteral("AutoHtml"), false));
  // A stored number outside the two entries is pulled to the nearer one: 7 selects entry 1 and -3
  // selects entry 0. Unbounded, it could leave the box with no selection.
  cbAutoViewStyle->setCurrentIndex(qBound(0, ini.ReadInteger(kThumbnail, QStringLiteral("AutoViewStyle"), 0), 1));
  // The range test guards the array index. A value outside 0 to 3 leaves all four buttons
  // unchecked, and btnOKClick then stores -1, which loads as no choice again.
  const int font = ini.ReadInteger(kThumbnail, QStringLiteral("TxtPtn"), 2);
  if (font >= 0 && font < 4)
    rbTextFont[size_t(font)]->setChecked(true);

  // The kinds are counted from 1 and the lists from 0, so ListBoxes[0] takes the section of kind 1
  // and ListBoxes[5] that of kind 6.
  for (int i = 0; i < 6; ++i)
    ListBoxes[size_t(i)]->addItems(ini.ReadSection(TKvExamine::ListSection(static_cast<ContentKind>(i + 1))));

  for (int i = 0; i < 5; ++i)
    Shapes[size_t(i)]->SetColor(
        ini.ReadColor(kColorsDefault, QString::fromLatin1(kSwatches[i].key), kSwatches[i].standard));
  // The key is the colour in hexadecimal and the value the extension list: a key of "0000FF" gives
  // a row with colour 255. A key that cannot be parsed gives colour 0, black, so its extensions
  // still appear. SetColorRow drops entries whose text is blank.
  for (const auto& [key, text] : ini.ReadSectionValues(kColorsExts)) {
    int value = 0;
    SetColorRow(-1, ProfileFile::ParseInteger(QLatin1Char('$') + key, &value) ? quint32(value) : 0, text);
  }
  UpdateEnabling();
}

// Enables the controls that depend on the automatic-thumbnail box and on the choice of a fixed
// start folder. Disabled controls keep their contents, and btnOKClick saves them all the same, so
// switching an option off does not lose its details.
void TSetupDialog::UpdateEnabling() {
  const bool automatic = chkAutoThumb->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{cbAutoViewStyle, chkAutoImage, chkAutoText, chkAutoMovie,
                                                          chkAutoHtml, lblAutoThumb})
    control->setEnabled(automatic);
  const bool chosen = rbFirstFolder2->isChecked();
  edtFirstFolder->setEnabled(chosen);
  btnFirstFolder->setEnabled(chosen);
}

// Writes every widget back between BeginUpdate and EndUpdate, and closes the dialog only if that
// succeeds. A setting added to FormCreate needs its counterpart here, with the same section and
// key, or changes to it are lost.
void TSetupDialog::btnOKClick() {
  ProfileFile ini(GetIniPath());
  // One replace of the whole file: it is written whole or not at all.
  ini.BeginUpdate();
  {
    ini.WriteBool(kCustom, QStringLiteral("AnimeGif"), chkAnimeGif->isChecked());
    ini.WriteBool(kCustom, QStringLiteral("ShowFolderSize"), chkFolderSize->isChecked());
    ini.WriteBool(kCustom, QStringLiteral("LastAccess"), rbFirstFolder1->isChecked());
    ini.WriteString(kCustom, QStringLiteral("InitFolder"), edtFirstFolder->text());
    // toInt reports failure for empty or non-numeric text, and 3 is stored then: "" gives 3, while
    // "12" gives 12.
    bool number = false;
    const int tick = edtSlideTick->text().toInt(&number);
    ini.WriteInteger(kCustom, QStringLiteral("SlideTick"), number ? tick : 3);
    ini.WriteBool(kCustom, QStringLiteral("BuildViewer"), chkBuildViewer->isChecked());
    ini.WriteString(kCustom, QStringLiteral("GrepExe"), edtGrep->text());
    ini.WriteString(kLancher, QStringLiteral("Folder"), edtLanch->text());
    ini.WriteBool(kThumbnail, QStringLiteral("Catalog"), chkCreateCatalog->isChecked());
    ini.WriteBool(kThumbnail, QStringLiteral("AutoThumbnail"), chkAutoThumb->isChecked());
    ini.WriteBool(kThumbnail, QStringLiteral("AutoImage"), chkAutoImage->isChecked());
    ini.WriteBool(kThumbnail, QStringLiteral("AutoText"), chkAutoText->isChecked());
    ini.WriteBool(kThumbnail, QStringLiteral("AutoMovie"), chkAutoMovie->isChecked());
    ini.WriteBool(kThumbnail, QStringLiteral("AutoHtml"), chkAutoHtml->isChecked());
    ini.WriteInteger(kThumbnail, QStringLiteral("AutoViewStyle"), cbAutoViewStyle->currentIndex());
    // Stays -1 when no button is checked, which FormCreate accepts as no choice.
    int font = -1;
    for (int i = 0; i < 4; ++i)
      if (rbTextFont[size_t(i)]->isChecked())
        font = i;
    ini.WriteInteger(kThumbnail, QStringLiteral("TxtPtn"), font);
    for (int i = 0; i < 6; ++i) {
      // The section is written from the rows in the order shown, so additions and deletions take
      // effect together here.
      QStringList entries;
      for (int row = 0; row < ListBoxes[size_t(i)]->count(); ++row)
        entries.append(ListBoxes[size_t(i)]->item(row)->text());
      ini.WriteList(TKvExamine::ListSection(static_cast<ContentKind>(i + 1)), entries);
    }
    for (int i = 0; i < 5; ++i)
      ini.WriteColor(kColorsDefault, QString::fromLatin1(kSwatches[i].key), Shapes[size_t(i)]->Color());
    // The colours are themselves the keys, so a recoloured row is written under a new key. Without
    // erasing the section first, the old key would remain and the row would come back twice;
    // deleted rows would return as well.
    ini.EraseSection(kColorsExts);
    for (int row = 0; row < lvExtColor->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = lvExtColor->topLevelItem(row);
      // Padded to six upper-case digits without the $, the form in which the loaders expect the
      // key: colour 255 becomes "FF" and then "0000FF".
      ini.WriteString(
          kColorsExts,
          QString::number(item->data(0, kColorRole).toUInt(), 16).toUpper().rightJustified(6, QLatin1Char('0')),
          item->text(0));
    }
  }
  // On failure the dialog stays open with all its input, so the user can try again or cancel.
  if (!ini.EndUpdate()) {
    Prompt::ShowWarning(QStringLiteral("設定を保存できませんでした。"), this);
    return;
  }
  ini.Flush();
  accept();
}

// Handles three events before their widgets see them: a character typed in the slide-show box,
// Delete in an extension list, and a double click on the empty part of the colour list. Returning
// true swallows the event; everything else goes on to QDialog.
bool TSetupDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys such as the arrows carry no text and pass through unfiltered.
    if (watched == edtSlideTick && key->text().size() == 1) {
      QChar typed = key->text().at(0);
      // The typed character is handed over as a variable because the answer comes back in it: null
      // afterwards means the key is refused.
      FilterNumericKey(edtSlideTick->text(), 0, typed, false, key->modifiers() & Qt::ControlModifier);
      if (typed.isNull())
        return true;
    }
    for (QListWidget* list : ListBoxes)
      if (watched == list && key->key() == Qt::Key_Delete) {
        DeleteExtension(list);
        return true;
      }
  }
  // The null test is needed because filters are installed on earlier pages before ColorPage
  // creates this list, so an event may arrive in between. The position is relative to the
  // viewport, which is what itemAt expects.
  if (lvExtColor && watched == lvExtColor->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      !lvExtColor->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    EditColorRow(-1);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Adds the dot only if there is none in front, then lowers the case: "tar.GZ" becomes ".tar.gz".
// Blanks are not trimmed.
QString TSetupDialog::NormalizeExtension(const QString& typed) {
  if (typed.isEmpty())
    return QString();
  const QString dotted = typed.startsWith(QLatin1Char('.')) ? typed : QLatin1Char('.') + typed;
  return dotted.toLower();
}

// Asks for an extension, normalises it and appends it unless the list has it already. Cancelling
// or entering nothing changes nothing. Other lists are not searched, so one extension may stand in
// several.
void TSetupDialog::AddExtension(QListWidget* list) {
  QString typed;
  if (!Prompt::InputBox(QStringLiteral("拡張子追加"), QStringLiteral("追加したい拡張子を入力して下さい。"), typed,
                        this))
    return;
  const QString extension = NormalizeExtension(typed);
  if (extension.isEmpty())
    return;
  // The new entry is lower case, but rows loaded from the file may not be, so case is ignored:
  // ".JPG" in the list blocks ".jpg".
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->text().compare(extension, Qt::CaseInsensitive) == 0) {
      Prompt::ShowWarning(QStringLiteral("すでに登録されています。"), this);
      return;
    }
  list->addItem(extension);
}

// Deletes the selected row and moves the selection on, so that Delete can be pressed repeatedly.
// Used by both the button and the key.
void TSetupDialog::DeleteExtension(QListWidget* list) {
  const int index = list->currentRow();
  // A list can have a current row that is not highlighted; such a row is kept, since the user sees
  // no selection.
  if (index < 0 || !list->currentItem() || !list->currentItem()->isSelected())
    return;
  // takeItem removes the row and hands its ownership to the caller, so it must be deleted here.
  delete list->takeItem(index);
  if (list->count() == 0)
    return;
  // The row that moved up is selected, or the new last one: with four rows, deleting row 1 selects
  // row 1 again, and deleting row 3 selects row 2.
  list->setCurrentRow(qMin(index, list->count() - 1));
}

void TSetupDialog::BrowseFolder(QLineEdit* edit) {
  QString path = edit->text();
  // The box's text goes in as the starting value, and the box changes only when the call reports
  // success.
  if (BrowseForFolder(QStringLiteral("フォルダを指定して下さい。"), path))
    edit->setText(path);
}

void TSetupDialog::btnGrepClick() {
  // Programs here carry no extension: every file is offered.
  QString file;
  int index = 1;
  // A quoted %1 is appended to the chosen path, so /usr/bin/tool is entered as /usr/bin/tool "%1".
  // The user can still edit the line before OK.
  if (OpenFileDialog(file, QStringLiteral("アプリケーション (*)|*"), index, false) && !file.isEmpty())
    edtGrep->setText(file + QStringLiteral(" \"%1\""));
}

// Blank text is refused before a row is looked up or made, so editing a row to blank leaves it
// unchanged instead of deleting it. A new item constructed with the tree as parent is appended to
// it and owned by it.
void TSetupDialog::SetColorRow(int index, quint32 color, const QString& text) {
  if (text.trimmed().isEmpty())
    return;
  QTreeWidgetItem* row = index >= 0 && index < lvExtColor->topLevelItemCount() ? lvExtColor->topLevelItem(index)
                                                                               : new QTreeWidgetItem(lvExtColor);
  row->setText(0, text);
  row->setIcon(0, SwatchIcon(color));
  row->setData(0, kColorRole, color);
}

// Opens the colour dialog, filled from the row if index names one and otherwise with the dialog's
// own initial values. The same index then goes to SetColorRow, so -1 ends in a new row and a valid
// index in a changed one. Cancelling leaves the list alone.
void TSetupDialog::EditColorRow(int index) {
  TExtColorDialog dialog(this);
  if (QTreeWidgetItem* row = index >= 0 ? lvExtColor->topLevelItem(index) : nullptr) {
    dialog.Shape1->SetColor(row->data(0, kColorRole).toUInt());
    dialog.Edit1->setText(row->text(0));
  }
  if (dialog.exec() == QDialog::Accepted)
    SetColorRow(index, dialog.Shape1->Color(), dialog.Edit1->text());
}
