#pragma once
// TFDumpEditor ("16進ダンプ") is the contents viewer that shows any file as a
// hexadecimal dump (THexEditor): bytes can be edited and undone, text or
// byte sequences searched, an offset jumped to, and the data saved. Saving
// streams the pieces of the grid into a temporary file beside the target
// and renames it over the target only when all was written.
//
// Searches run on a worker thread over a snapshot of the data, with the
// wait cursor and, after half a second, a progress window that cancels.
//
// Threading: UI thread only (the search worker touches only its snapshot).

#include "contents/UContentsView.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class QLabel;
class QProgressDialog;
class QTimer;
class THexEditor;

class TFDumpEditor : public TContentsView {
  Q_OBJECT

public:
  // statusPanel may be null.
  TFDumpEditor(QWidget* owner, QLabel* statusPanel);
  ~TFDumpEditor() override;

  bool LoadFile(const QString& path) override;
  void Save() override;
  void SaveAs() override;
  bool CanSave() const override { return true; }
  bool CanSaveAs() const override { return true; }

  // False (after the warning) when path could not be written; the old file
  // is then unchanged.
  bool WriteFile(const QString& path);

  THexEditor* HexEditor1;

  bool Searching() const { return FSearch != nullptr; }
  QByteArray SearchPattern() const { return FPattern; }
  bool IgnoreCase() const { return FIgnoreCase; }

protected:
  void ActionClick(int tag) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Search;
  void ReadSettings();
  void SearchDialog();
  void FindNext();
  void StartFind(qint64 from, bool ignoreCase);
  void EndFind(const std::shared_ptr<Search>& search, qint64 hit);
  void CancelFind();
  void GoToOffset();
  void ChooseFont();
  void ShowState();

  QLabel* FStatusPanel;
  QString FCurrentFile;
  bool FLoaded = false;
  QByteArray FPattern;
  bool FIgnoreCase = false;
  // What the search dialog shows next time.
  QString FSearchAnswer;
  std::shared_ptr<Search> FSearch;
};
