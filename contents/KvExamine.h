#pragma once
// TKvExamine classifies a file name into a ContentKind by its extension,
// using six extension lists kept in the settings file. It owns the main
// window's picture loader, whose supported extensions seed the image list.
//
// Threading: UI thread only (the loader it owns is not shared across threads).

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class ProfileFile;
class TPlugIn;

enum ContentKind : std::uint8_t {
  ckNone = 0,
  ckImage = 1,
  ckText = 2,
  ckMedia = 3,
  ckHtml = 4,
  ckDump = 5,
  ckArchive = 6,
};

// True when the first block after a GIF's header (and colour table) is the
// looping application extension NETSCAPE2.0 with sub-block id 1.
bool IsAnimatedGif(const QString& path);

class TKvExamine {
public:
  TKvExamine();
  ~TKvExamine();
  TKvExamine(const TKvExamine&) = delete;
  TKvExamine& operator=(const TKvExamine&) = delete;

  ContentKind Classify(const QString& fileName) const;
  void ReadSettings(ProfileFile& ini);

  TPlugIn* PlugIn() const { return FPlugIn.get(); }
  ContentKind DefaultKind() const { return FDefaultKind; }
  // The list of kind 1..6.
  const QStringList& List(ContentKind kind) const;

  // The settings section of kind 1..6 ("ImageView.Exts" ...).
  static QString ListSection(ContentKind kind);
  // The first-run list of kind 2..6.
  static QStringList DefaultList(ContentKind kind);

private:
  std::unique_ptr<TPlugIn> FPlugIn;
  ContentKind FDefaultKind = ckNone;
  std::array<QStringList, 6> FLists;
};
