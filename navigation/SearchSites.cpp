/*
 * Supplies the search sites and builds the address for a search. Load takes the records from the
 * data file, or from the built-in table put into the same text form, so both go through Parse.
 * Address then joins the encoded words with the site's own pieces, in the normal or the Shift
 * variant.
 */
#include "navigation/SearchSites.h"

#include "core/Useful_R.h"
#include "platform/CheckedFileWriter.h"
#include "platform/FileName.h"
#include "platform/RegularFile.h"
#include "platform/SystemCodec.h"

namespace {
// Name, prefix, Shift prefix, suffix, Shift suffix, joiner, Shift joiner.
// The Shift variant asks for pages with any of the words where the service
// has a query key for it.
struct BuiltInSite {
  const char* name;
  const char* prefix;
  const char* shiftPrefix;
  const char* suffix;
  const char* shiftSuffix;
  const char* joiner;
  const char* shiftJoiner;
};
// Joiners go into the address unencoded, so special characters are written here in percent form:
// "+%26+" is an "&" between two blanks.
constexpr BuiltInSite kBuiltIn[] = {
    {"Google", "https://www.google.com/search?q=", "https://www.google.com/search?as_oq=", "&ie=UTF-8", "&ie=UTF-8",
     "+", "+"},
    {"goo", "https://search.goo.ne.jp/web.jsp?MT=", "https://search.goo.ne.jp/web.jsp?MT=", "&IE=UTF-8", "&IE=UTF-8",
     "+", "+"},
    {"Yahoo!Japan", "https://search.yahoo.co.jp/search?p=", "https://search.yahoo.co.jp/search?vo=", "&ei=UTF-8",
     "&ei=UTF-8", "+", "+"},
    {"Infoseek", "https://websearch.rakuten.co.jp/Web?qt=", "https://websearch.rakuten.co.jp/Web?qt=", "", "", "+",
     "+"},
    {"Excite", "https://websearch.excite.co.jp/?q=", "https://websearch.excite.co.jp/?q=", "", "", "+AND+", "+OR+"},
    {"LYCOS", "https://search.lycos.com/web/?q=", "https://search.lycos.com/web/?q=", "", "", "+", "+"},
    {"フレッシュアイ", "https://search.fresheye.com/?kw=", "https://search.fresheye.com/?kw=", "&ie=UTF-8", "&ie=UTF-8",
     "+%26+", "+%7C+"},
    {"Yahoo!Download", "https://search.yahoo.co.jp/search?p=", "https://search.yahoo.co.jp/search?vo=",
     "+download&ei=UTF-8", "+download&ei=UTF-8", "+", "+"},
};

// Written out as ASCII ranges, so the result does not depend on the locale as isalnum would.
bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

QByteArray TSearchSites::BuiltInData() {
  QByteArray data;
  // Each record is seven fields and an empty line. Parse steps by kLinesPerRecord, so the number
  // of lines written here must agree with it.
  for (const BuiltInSite& site : kBuiltIn)
    for (const char* line :
         {site.name, site.prefix, site.shiftPrefix, site.suffix, site.shiftSuffix, site.joiner, site.shiftJoiner, ""})
      data += QByteArray(line) + "\r\n";
  return data;
}

std::vector<TSearchSite> TSearchSites::Parse(const QByteArray& data) {
  QList<QByteArray> lines = data.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r'))
      line.chop(1);
  // "a\r\n" splits into "a" and an empty piece; the piece is dropped, while a blank line before it
  // is kept as a field.
  if (!data.isEmpty() && data.endsWith('\n'))
    lines.removeLast();  // the end of the last line, not a line of its own
  std::vector<TSearchSite> sites;
  // The division rounds down, so an incomplete record at the end is ignored, and empty data gives
  // no site.
  for (qsizetype r = 0; r < qMin<qsizetype>(lines.size() / kLinesPerRecord, kMaxSites); ++r) {
    const QByteArray* line = lines.constData() + r * kLinesPerRecord;
    // Only the name is decoded to text; the other fields stay bytes, as Address joins them with
    // encoded bytes.
    sites.push_back({SystemCodec::Decode(line[0]), {line[1], line[2], line[3], line[4], line[5], line[6]}});
  }
  return sites;
}

QString TSearchSites::DataPath() { return GetExeDir() + QStringLiteral("ISearch.dat"); }

std::vector<TSearchSite> TSearchSites::Load() {
  const QString path = DataPath();
  // The built-in sites stand in for a file that does not exist. A file without one full record
  // gives an empty list instead.
  if (!FileName::Exists(path))
    return Parse(BuiltInData());
  return Parse(ReadRegularFile(path, kMaxFileBytes).data);
}

bool TSearchSites::WriteBuiltIn() { return CheckedFileWriter::Save(DataPath(), BuiltInData()); }

QByteArray TSearchSites::Encode(const QByteArray& s) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  // The worst case is three characters for each byte, so the buffer need not grow.
  out.reserve(s.size() * 3);
  for (const char c : s) {
    if (Unreserved(c)) {
      out += c;
    } else {
      // A plain char may be negative, and the shift would then give a negative index. As unsigned,
      // E3 hex gives 14 and 3, hence "%E3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

QByteArray TSearchSites::Address(const TSiteItem& site, const QString& text, bool shift) {
  // Blanks at the ends would otherwise become empty words with a joiner beside them.
  const QString trimmed = text.trimmed();
  const QByteArray& prefix = shift ? site.ShiftPrefix : site.Prefix;
  const QByteArray& suffix = shift ? site.ShiftSuffix : site.Suffix;
  const QByteArray& joiner = shift ? site.ShiftJoiner : site.Joiner;
  // An empty result means there is nothing to open: no words, no joiner, or neither prefix nor
  // suffix. The caller tests for it.
  if (trimmed.isEmpty() || joiner.isEmpty() || (prefix.isEmpty() && suffix.isEmpty()))
    return QByteArray();
  // Each blank gives one joiner, so two blanks in a row give two. The
  // joiner is the site's own text and goes in as it stands.
  QByteArrayList words;
  // Only the ordinary space separates words; a full-width space inside the text stays in its word
  // and is encoded with it.
  for (const QString& word : trimmed.split(QLatin1Char(' ')))
    words.append(Encode(SystemCodec::Encode(word)));
  // "cat dog" with the joiner "+AND+" becomes "cat+AND+dog" between prefix and suffix; a single
  // word has no joiner.
  return prefix + words.join(joiner) + suffix;
}
