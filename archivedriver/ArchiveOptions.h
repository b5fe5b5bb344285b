#pragma once
// One option object per archive kind: what the user wants of an extraction,
// a compression, a self-extracting archive or a delete, and the switch
// string of the kind's archiver module for one command. GetSwitch also reads
// the owning control's SilentMode and CheckAllPath and lets its OnSwitch
// handler edit the result last.
// Threading: UI thread, like the control that owns them.

#include "archivedriver/ArchiveTypes.h"

#include <QString>

class TArchiveControl;

class TArchiveOptions {
public:
  // Raises KvError "Owner パラメータが不正です" without a control.
  explicit TArchiveOptions(TArchiveControl* control);
  virtual ~TArchiveOptions() = default;
  TArchiveOptions(const TArchiveOptions&) = delete;
  TArchiveOptions& operator=(const TArchiveOptions&) = delete;

  // Copies every property of an object of the same class; raises KvError for another class.
  virtual void Assign(const TArchiveOptions& source) = 0;
  QString GetSwitch(TCommandType command) const;
  TArchiveControl* Control() const { return FControl; }

  // Appends one piece: a space before it unless the text is empty or ends
  // in one, and a space after it unless the piece ends in one.
  static void AppendPiece(QString& text, const QString& piece);

protected:
  virtual QString BuildSwitch(TCommandType command) const = 0;
  bool Silent() const;
  bool CheckAll() const;

private:
  TArchiveControl* FControl;
};

class TLhaOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  bool AdjustArcTime = false;
  TLhaCompressType CompressType = ctLh5;
  TCompressOptions CompressOptions{coIncludeHidden, coOverWrite, coIncludeDir};
  TExtractOptions ExtractOptions{eoIncludeDir, eoIncludeHidden};
  bool FileRecurseMode = false;
  bool IgnoreBrokenHeader = false;
  bool SfxDialog = true;
  TLhaSfxType SfxType = stWinSfx32;
  bool ShortFileName = false;

protected:
  QString BuildSwitch(TCommandType command) const override;
};

class TCabOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  TCabCompressType CompressType() const { return FCompressType; }
  // ctQuantum is refused; any other type re-applies CompressLevel's rule.
  void SetCompressType(TCabCompressType type);
  int CompressLevel() const { return FCompressLevel; }
  // LZX: clamped to 15..21; MS-ZIP and no compression: ignored.
  void SetCompressLevel(int level);

  TCompressOptions CompressOptions{coIncludeDir};
  TExtractOptions ExtractOptions{eoIncludeDir};
  bool MultiVolume = false;
  bool ShortFileName = false;
  unsigned VolumeSize = 1423;

protected:
  QString BuildSwitch(TCommandType command) const override;

private:
  TCabCompressType FCompressType = ctMsZip;
  int FCompressLevel = 21;
};

class TTarOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  int CompressLevel() const { return FCompressLevel; }
  // A changed level of 10 or more becomes 9, 0 becomes 1.
  void SetCompressLevel(int level);

  TTarCompressType CompressType = ctGZip;
  TCompressOptions CompressOptions{coIncludeHidden, coIncludeDir};
  TExtractOptions ExtractOptions{eoIncludeDir, eoOverWrite};
  bool GNUTarHeader = false;

protected:
  QString BuildSwitch(TCommandType command) const override;

private:
  int FCompressLevel = 9;
};

class TArjOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  TExtractOptions ExtractOptions{eoIncludeDir, eoIncludeHidden};

protected:
  QString BuildSwitch(TCommandType command) const override;
};

class TRarOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  TExtractOptions ExtractOptions{eoIncludeDir};

protected:
  QString BuildSwitch(TCommandType command) const override;
};

class TZipOptions : public TArchiveOptions {
public:
  using TArchiveOptions::TArchiveOptions;
  void Assign(const TArchiveOptions& source) override;

  int CompressLevel() const { return FCompressLevel; }
  // A changed level of 10 or more becomes 9.
  void SetCompressLevel(int level);

  TCompressOptions CompressOptions{coIncludeHidden, coOverWrite, coIncludeDir};
  TExtractOptions ExtractOptions{eoIncludeDir};

protected:
  QString BuildSwitch(TCommandType command) const override;

private:
  int FCompressLevel = 6;
};
