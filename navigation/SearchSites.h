#pragma once
// The internet search bar's sites: records of eight lines from
// "ISearch.dat" (or the built-in list), and the search address made from
// the typed words. Safe on any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct TSiteItem {
  QByteArray Prefix, ShiftPrefix, Suffix, ShiftSuffix, Joiner, ShiftJoiner;
};

struct TSearchSite {
  QString Name;
  TSiteItem Item;
};

class TSearchSites {
public:
  static constexpr int kLinesPerRecord = 8;
  static constexpr int kMaxSites = 20;
  static constexpr qint64 kMaxFileBytes = 1 << 20;

  // The built-in list as "ISearch.dat" holds it (CR LF line ends).
  static QByteArray BuiltInData();
  // Whole records only; a trailing partial one is ignored.
  static std::vector<TSearchSite> Parse(const QByteArray& data);
  // "ISearch.dat" in the program home when it is there, else the built-in list.
  static std::vector<TSearchSite> Load();
  // "/CR_ISEARCH": the built-in list written out for the user to edit.
  static bool WriteBuiltIn();
  static QString DataPath();

  // Every byte of s except ASCII letters, digits and "-._~" as "%XX" in
  // upper-case hexadecimal, so a typed word stays inside the query.
  static QByteArray Encode(const QByteArray& s);
  // The address for the typed text (trimmed of blanks), with each blank
  // between words replaced by the joiner; empty when the text is blank,
  // the joiner is empty, or prefix and suffix are both empty.
  static QByteArray Address(const TSiteItem& site, const QString& text, bool shift);
};
