#pragma once
// TArchiveControl stands for one archive file at a time: it recognises the
// archive's kind, lists its entries and runs extract, add, delete and
// self-extracting commands through the archiver modules (ArchiveApi), with
// switch strings from the kind's option object and names from a
// TArchiveStrings. Its watcher reports changes other programs make to the
// archive; the control's own operations pause it.
//
// Results of the operations: 0 success, 1 the kind's module is busy
// (nothing done), 2 failure, 3 the kind does not support the command.
//
// Threading: UI thread only; operations block until the module is done.

#include "archivedriver/ArchiveApi.h"
#include "archivedriver/ArchiveItem.h"
#include "archivedriver/ArchiveOptions.h"
#include "archivedriver/ArchiveStrings.h"
#include "archivedriver/ArchiveTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TArchiveNotifyThread;

class TArchiveControl : public QObject {
  Q_OBJECT

public:
  enum Result { arSuccess = 0, arBusy = 1, arFailed = 2, arNotSupported = 3 };

  explicit TArchiveControl(QObject* parent = nullptr);
  ~TArchiveControl() override;

  // Published properties.
  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool value);  // true re-lists at once
  unsigned BufferSize = 32128;
  bool CheckAllPath = false;
  bool SilentMode = false;
  QString ResponseFile;  // empty: "Response.txt" in the program home
  TArcSortType SortType() const { return FSortType; }
  void SetSortType(TArcSortType type);  // re-sorts the current list
  TSupportArchives SupportArchives = AllSupportArchives;

  TLhaOptions& LhaOptions() { return *FLhaOptions; }
  TCabOptions& CabOptions() { return *FCabOptions; }
  TTarOptions& TarOptions() { return *FTarOptions; }
  TArjOptions& ArjOptions() { return *FArjOptions; }
  TRarOptions& RarOptions() { return *FRarOptions; }
  TZipOptions& ZipOptions() { return *FZipOptions; }

  // Events.
  std::function<void(TArchiveControl*)> OnChange;
  std::function<void(TArchiveControl*, const QString&fileName, int counter, int total, int fileDone, bool&cancel)>
      OnCompress, OnExtract;
  std::function<void(TArchiveControl*, TArcOperation, int resultCode)> OnEnd;
  std::function<void(TArchiveControl*, const QString& fileName)> OnInvalid;
  std::function<void(TArchiveControl*, TArcOperation)> OnStart;
  std::function<void(TArchiveControl*, const QByteArray& log, int resultCode)> OnLog;
  std::function<void(TArchiveControl*)> OnNotification;
  std::function<void(const TArchiveOptions*, TCommandType, QString& switches)> OnSwitch;

  // State.
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& path);
  TArchiveType ArchiveType() const { return FArchiveType; }
  int Count() const { return FList.Count(); }
  TArchiveItem* Items(int index) const { return FList.Item(index); }

  static TArchiveType ArchiveTypeByExt(const QString& fileName);
  TArchiveType CheckArchiveType(const QString& fileName);
  QString ArchiveName();
  bool IsRunning();
  bool CanCompress();
  bool CanExtract();
  bool CanDelete();
  bool CanMakeSfx();

  int ListFiles(const QString& pattern = QStringLiteral("*.*"));
  int ExtractFiles(const QString& destination, const QStringList& names);
  int ExtractFiles(const QString& destination, const TArchiveStrings& names);
  int AddFiles(const QString& baseFolder, const QStringList& names);
  int CompressFiles(const TArchiveStrings& names);
  int DeleteFiles(const QStringList& names);
  int MakeSfx(const QString& destination);
  // LZH and ARJ get the set; CAB, TAR, ZIP and RAR the set without
  // eoIncludeHidden. allKinds false: only the current kind's object.
  void SetExtractOptions(TExtractOptions options, bool allKinds);

  // The option object a command of the current kind uses; nullptr when the
  // kind has none for it.
  TArchiveOptions* GetOptions(TCommandType command);
  QString ResponseFilePath() const;
  // The watcher, for tests and owners that tune its quiet time.
  TArchiveNotifyThread* Notifier() const { return FNotifier; }

  // The module that does a command for a kind (ZIP: UnZip lists and
  // extracts, Zip writes).
  static TArchiverDll DllFor(TArchiveType type, TCommandType command);

private:
  struct Operation;
  TArchiveType TypeOfExisting(const QString& fileName);
  int LhaArjCheck(TArchiverDll dll, const QString& fileName, int mode);
  int RunOperation(TArcOperation operation, TCommandType command, const QString& folder, const QStringList* names,
                   const TArchiveStrings* strings);
  int RunCommand(TArchiverDll dll, const QByteArray& line);
  int MakeTarSfx(const QString& destination);
  void StartEvent(TArcOperation operation, const QStringList& names);
  void EndEvent(TArcOperation operation, int result);
  int CountEntries(const QStringList& names);
  void SortList();
  void FireChange();
  void Notification(const QString& fileName);
  static int ExtractCallback(HWND, unsigned, unsigned state, void* info);
  static int CompressCallback(HWND, unsigned, unsigned state, void* info);

  bool FAutomatic = true;
  TArcSortType FSortType = stNoSort;
  std::unique_ptr<TLhaOptions> FLhaOptions;
  std::unique_ptr<TCabOptions> FCabOptions;
  std::unique_ptr<TTarOptions> FTarOptions;
  std::unique_ptr<TArjOptions> FArjOptions;
  std::unique_ptr<TRarOptions> FRarOptions;
  std::unique_ptr<TZipOptions> FZipOptions;
  QString FFileName;
  TArchiveType FArchiveType = atNone;
  TArchiveList FList;
  int FExtractCounter = 0, FExtractTotal = 0;
  int FCompressCounter = 0, FCompressTotal = 0;
  bool FExtractSilent = false, FCompressSilent = false;
  bool FExtractCallback = false, FCompressCallbackOn = false;
  TArchiverDll FCallbackDll = TArchiverDll::Unlha;
  TArchiveNotifyThread* FNotifier = nullptr;
};
