#pragma once
// The find-files window: where to look (with or without sub-folders), a
// name pattern, contained text, size and date ranges and hidden files; the
// results stream in from a worker while the window stays usable, with a
// count and a cancel. The result list has the file list's columns, sorting,
// icons and shell context menu; Enter or a double-click opens an item as
// the file list does, and "フォルダを開く" asks the owner to show it.
// Threading: UI thread only; the search runs on a Job.

#include "platform/shell/FileSearch.h"

#include <QWidget>
#include <functional>

class FoundFilesModel;
class Job;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTreeView;
class ShellContextMenu;

class FindFilesWindow : public QWidget {
  Q_OBJECT
public:
  explicit FindFilesWindow(const QString& folder, QWidget* parent = nullptr);
  ~FindFilesWindow() override;

  // How an item is opened; by default as the shell menu's 開く does.
  void SetOpenHandler(std::function<void(const QString& path)> open) { open_ = std::move(open); }

  FileSearchCriteria Criteria() const;
  bool IsSearching() const;
  QStringList ResultPaths() const;  // in the list's current order

  QLineEdit* edtLookIn = nullptr;
  QCheckBox* chkSubFolders = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtText = nullptr;
  QCheckBox* chkFold = nullptr;
  QCheckBox* chkMinSize = nullptr;
  QSpinBox* spnMinSize = nullptr;
  QCheckBox* chkMaxSize = nullptr;
  QSpinBox* spnMaxSize = nullptr;
  QCheckBox* chkFrom = nullptr;
  QDateEdit* dteFrom = nullptr;
  QCheckBox* chkTo = nullptr;
  QDateEdit* dteTo = nullptr;
  QCheckBox* chkHidden = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnStop = nullptr;
  QTreeView* lvResults = nullptr;
  QLabel* lblStatus = nullptr;

public Q_SLOTS:
  void StartSearch();
  void StopSearch();

Q_SIGNALS:
  // "フォルダを開く": show the folder holding path, with path focused.
  void ShowInFolder(const QString& path);
  void SearchFinished();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildForm();
  void Browse();
  void OpenCurrent();
  void ShowContextMenu(const QPoint& position);
  QStringList SelectedPaths() const;
  void ShowStatus();

  FoundFilesModel* model_;
  QSortFilterProxyModel* sorted_;
  Job* job_;
  ShellContextMenu* menu_;
  FileSearchCounts counts_;
  std::function<void(const QString&)> open_;
};
