#pragma once
// The options dialog "設定": start folder, slide-show step, folder sizes,
// built-in viewer, automatic thumbnails, catalogs, text-thumbnail font, the
// six extension lists of the viewers, list colours, grep application and
// launcher folder. It reads the settings file when made and writes it only
// on OK, in one atomic replace; Cancel leaves the file untouched.
// UI thread only.

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TColorSwatch;

class TSetupDialog : public QDialog {
  Q_OBJECT
public:
  // The extensions the picture loader reads, for "検索".
  using PluginExtensions = std::function<QStringList()>;

  explicit TSetupDialog(PluginExtensions pluginExtensions, QWidget* parent = nullptr);

  // ".txt" from "TXT" or ".TXT"; empty for empty input.
  static QString NormalizeExtension(const QString& typed);

  QTabWidget* PageControl1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  // "基本設定"
  QGroupBox* gbFirstFolder = nullptr;
  QRadioButton* rbFirstFolder1 = nullptr;
  QRadioButton* rbFirstFolder2 = nullptr;
  QLineEdit* edtFirstFolder = nullptr;
  QPushButton* btnFirstFolder = nullptr;
  QCheckBox* chkFolderSize = nullptr;
  QCheckBox* chkBuildViewer = nullptr;
  QLabel* lblSlideTick = nullptr;
  QLineEdit* edtSlideTick = nullptr;
  // "サムネイル"
  QCheckBox* chkCreateCatalog = nullptr;
  QCheckBox* chkAutoThumb = nullptr;
  QComboBox* cbAutoViewStyle = nullptr;
  QCheckBox* chkAutoImage = nullptr;
  QCheckBox* chkAutoText = nullptr;
  QCheckBox* chkAutoMovie = nullptr;
  QCheckBox* chkAutoHtml = nullptr;
  QLabel* lblAutoThumb = nullptr;
  QGroupBox* rgTextFont = nullptr;
  std::array<QRadioButton*, 4> rbTextFont{};
  // "拡張子": ListBox1 ... ListBox6 in the order of the viewer kinds.
  std::array<QListWidget*, 6> ListBoxes{};
  std::array<QPushButton*, 6> AddButtons{};
  std::array<QPushButton*, 6> DeleteButtons{};
  QPushButton* btnFind = nullptr;
  QCheckBox* chkAnimeGif = nullptr;
  // "カラー": 通常, フォルダ, システムファイル, 読み取り専用, 隠しファイル
  std::array<TColorSwatch*, 5> Shapes{};
  QPushButton* btnDefaultColor = nullptr;
  QTreeWidget* lvExtColor = nullptr;
  QPushButton* btnColorAdd = nullptr;
  QPushButton* btnColorEdit = nullptr;
  QPushButton* btnColorDelete = nullptr;
  // "その他"
  QLabel* lblGrep = nullptr;
  QLineEdit* edtGrep = nullptr;
  QPushButton* btnGrep = nullptr;
  QLabel* lblLanch = nullptr;
  QLineEdit* edtLanch = nullptr;
  QPushButton* btnLanch = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* BasicPage();
  QWidget* ThumbnailPage();
  QWidget* ExtensionPage();
  QWidget* ColorPage();
  QWidget* OtherPage();
  void FormCreate();
  void btnOKClick();
  void UpdateEnabling();
  void BrowseFolder(QLineEdit* edit);
  void btnGrepClick();
  void AddExtension(QListWidget* list);
  void DeleteExtension(QListWidget* list);
  // A row of the colour list: index -1 (or past the end) adds one.
  void SetColorRow(int index, quint32 color, const QString& text);
  void EditColorRow(int index);

  PluginExtensions FPluginExtensions;
};
