/*
 * Holds found files in two parallel arrays, the files themselves and their type names, the latter
 * made on first request and kept. Append grows both together and Clear empties both, inside the
 * matching begin and end calls, so views and proxies are not told of a change until the arrays
 * agree. data serves display text and, for sorting, raw sizes and times.
 */
#include "platform/shell/FoundFilesModel.h"

#include "platform/ShellIcons.h"
#include "platform/shell/ListTexts.h"

#include <QFileInfo>

void FoundFilesModel::Clear() {
  beginResetModel();
  files_.clear();
  typeNames_.clear();
  endResetModel();
}

void FoundFilesModel::Append(QVector<FoundFile> files) {
  if (files.isEmpty())
    return;
  // The last row is inclusive: adding 2 files to 3 announces rows 3 to 4. An empty batch would put
  // the last row before the first, hence the early return.
  beginInsertRows({}, files_.size(), files_.size() + files.size() - 1);
  files_.append(std::move(files));
  // The new slots are empty strings, which TypeName takes as not made yet.
  typeNames_.resize(files_.size());
  endInsertRows();
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : files_.size(); }

int FoundFilesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString FoundFilesModel::TypeName(int row) const {
  // Type names come from the MIME database; only rows that are shown or
  // sorted by type ask for theirs.
  if (typeNames_[row].isEmpty())
    typeNames_[row] = files_[row].isDir ? QStringLiteral("ファイル フォルダ") : ShellIcons::TypeName(files_[row].path);
  return typeNames_[row];
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size())
    return {};
  const FoundFile& file = files_[index.row()];
  // Used just to split the path text into name and folder, which needs no disk access.
  const QFileInfo info(file.path);
  if (role == Qt::DecorationRole && index.column() == Name)
    return ShellIcons::Instance().IconFor(file.path);
  if (role == Qt::ToolTipRole)
    return file.path;
  if (role == Qt::TextAlignmentRole && index.column() == Size)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != SortRole)
    return {};
  const bool sorting = role == SortRole;
  switch (index.column()) {
    case Name: return sorting ? info.fileName().toLower() : info.fileName();
    case Size:
      if (sorting)
        return file.size;
      return file.isDir ? QString() : KiloBytesText(file.size);
    case Type: return TypeName(index.row());
    case Date: return sorting ? QVariant(file.mtimeSecs) : QVariant(ListDateText(file.mtimeSecs));
    case Folder: return info.path();
    default: return {};
  }
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  if (section == Folder)
    return QStringLiteral("フォルダ");
  return section >= 0 && section < ListColumnHeaders().size() ? ListColumnHeaders()[section] : QVariant();
}
