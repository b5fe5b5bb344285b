#pragma once
// The result list of the find-files window: the file list's columns
// (名前, サイズ, ファイルの種類, 更新日時) plus the folder a file is in,
// filled in batches as the search finds files. Sorting goes through a
// proxy on SortRole, which holds raw sizes and times.
// Threading: UI thread only.

#include "platform/shell/FileSearch.h"

#include <QAbstractTableModel>
#include <QVector>

class FoundFilesModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { Name = 0, Size = 1, Type = 2, Date = 3, Folder = 4, ColumnCount };
  static constexpr int SortRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  void Clear();
  void Append(QVector<FoundFile> files);
  const FoundFile& File(int row) const { return files_[row]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  QString TypeName(int row) const;

  QVector<FoundFile> files_;
  mutable QVector<QString> typeNames_;
};
