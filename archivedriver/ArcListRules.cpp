#include "archivedriver/ArcListRules.h"

#include "archivedriver/ArchiveItem.h"
#include "core/DateTimeFormat.h"
#include "platform/FileName.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

int Sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

QString TArcListRules::FolderText(const TArchiveItem& item) {
  QString folder = item.Path();
  folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
  while (folder.startsWith(QLatin1Char('\\')))
    folder.remove(0, 1);
  return folder;
}

QString TArcListRules::SizeText(quint32 size) {
  const quint64 kb = (quint64(size) + 512) / 1024;
  QString digits = QString::number(kb);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(i, QLatin1Char(','));
  return digits + QStringLiteral("KB");
}

QString TArcListRules::RatioText(int ratio) {
  if (ratio == 0)
    return QStringLiteral(" ");
  return QStringLiteral("%1%").arg((1005 - ratio) / 10);
}

QString TArcListRules::TimeText(const TArchiveItem& item) { return DateTimeToStr(item.DateTime()); }

QString TArcListRules::Text(const TArchiveItem& item, int column) {
  switch (column) {
    case colName: return item.Name();
    case colFolder: return FolderText(item);
    case colSize: return SizeText(item.Size());
    case colType: return item.TypeName();
    case colTime: return TimeText(item);
    case colRatio: return RatioText(item.Ratio());
    default: return QString();
  }
}

namespace {

// The sort keys of all rows in one buffer. A key is its texts case-folded
// and joined by U+0000, as UTF-16 code units written big-endian, so that
// memcmp orders two keys as QString::compare orders their folded texts part
// by part. When every text is ASCII (most large listings) a unit takes one
// byte, which orders the same, and names are folded from their bytes.
class SortKeys {
public:
  explicit SortKeys(bool wide) : FWide(wide) {}
  void Begin() { FStart = FBytes.size(); }
  void Separator() { Unit(0); }
  // Above every character (the highest code unit).
  void Highest() { Unit(0xFFFF); }
  void Bytes(QByteArrayView bytes) {
    if (FWide && !IsAscii(bytes)) {
      Text(FileName::Decode(bytes));
      return;
    }
    char* out = Grow(bytes.size());
    if (!FWide) {
      for (const char c : bytes)
        *out++ = Folded(c);
      return;
    }
    for (const char c : bytes) {
      *out++ = 0;
      *out++ = Folded(c);
    }
  }
  // Wide keys only.
  void Text(const QString& text) {
    const QString folded = text.toCaseFolded();
    char* out = Grow(folded.size());
    for (const QChar c : folded) {
      *out++ = char(c.unicode() >> 8);
      *out++ = char(c.unicode() & 0xFF);
    }
  }
  static bool IsAscii(QByteArrayView bytes) {
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      quint64 word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if (word & 0x8080808080808080ull)
        return false;
    }
    for (; i < bytes.size(); ++i)
      if (static_cast<unsigned char>(bytes[i]) >= 0x80)
        return false;
    return true;
  }
  // Where the key begun last lies in the buffer.
  std::pair<size_t, size_t> End() const { return {FStart, FBytes.size() - FStart}; }
  static int Compare(const SortKeys& aKeys, std::pair<size_t, size_t> a, const SortKeys& bKeys,
                     std::pair<size_t, size_t> b) {
    const int r =
        std::memcmp(aKeys.FBytes.data() + a.first, bKeys.FBytes.data() + b.first, std::min(a.second, b.second));
    return r != 0 ? r : Sign(qint64(a.second) - qint64(b.second));
  }

  void Reserve(size_t units) { FBytes.reserve(FWide ? 2 * units : units); }
  void Clear() { FBytes.clear(); }

private:
  void Unit(char16_t u) {
    char* out = Grow(1);
    if (FWide)
      *out++ = char(u >> 8);
    *out = char(u & 0xFF);
  }
  // Room for units more code units at the end.
  char* Grow(qsizetype units) {
    const size_t at = FBytes.size();
    FBytes.resize(at + (FWide ? 2 : 1) * size_t(units));
    return FBytes.data() + at;
  }

  bool FWide;
  std::vector<char> FBytes;
  size_t FStart = 0;
};

// The name and folder parts of the entry's path, as bytes.
void NameAndFolder(QByteArrayView path, QByteArrayView& name, QByteArrayView& folder) {
  qsizetype cut = path.size();
  while (cut > 0 && path[cut - 1] != '/' && path[cut - 1] != '\\')
    --cut;
  folder = path.first(cut);
  name = path.sliced(cut);
}

// The MS-DOS date and time as one number ordered as their
// "yyyymmddhhnnss" text; -1 when they name no moment.
qint64 TimeKey(const TArchiveItem& item) {
  const unsigned date = item.DosDate(), time = item.DosTime();
  if (!QDate::isValid(1980 + int(date >> 9), int((date >> 5) & 15), int(date & 31)) ||
      !QTime::isValid(int(time >> 11), int((time >> 5) & 63), int(time & 31) * 2))
    return -1;
  return (qint64(date) << 16) | time;
}

// What the numeric columns order by; 0 for the others.
qint64 NumberKey(const TArchiveItem& item, int column) {
  switch (column) {
    case TArcListRules::colSize: return item.Size();
    case TArcListRules::colTime: return TimeKey(item);
    case TArcListRules::colRatio: return -item.Ratio();
    default: return 0;
  }
}

// Where a and b first differ, byte for byte (the shorter one's length when one starts the other).
qsizetype Mismatch(QByteArrayView a, QByteArrayView b) {
  const qsizetype common = std::min(a.size(), b.size());
  qsizetype i = 0;
  for (; i + 8 <= common; i += 8) {
    quint64 x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y)
      break;
  }
  while (i < common && a[i] == b[i])
    ++i;
  return i;
}

// ASCII texts compared as their folded keys compare.
int CompareFolded(QByteArrayView a, QByteArrayView b) {
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = Mismatch(a, b); i < common; ++i) {
    const unsigned char x = Folded(a[i]), y = Folded(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return Sign(a.size() - b.size());
}

// An empty folder comes after every other.
int CompareFolders(QByteArrayView a, QByteArrayView b) {
  if (a.isEmpty() || b.isEmpty())
    return Sign(int(a.isEmpty()) - int(b.isEmpty()));
  return CompareFolded(a, b);
}

bool HasSeparator(QByteArrayView text) {
  for (const char c : text)
    if (c == '/' || c == '\\')
      return true;
  return false;
}

// Two rows whose names are ASCII, in the order of their keys (the type column aside), without making them.
int CompareAsciiRows(const TArchiveItem& a, const TArchiveItem& b, int column) {
  const int r = Sign(NumberKey(a, column) - NumberKey(b, column));
  if (r != 0)
    return r;
  const QByteArrayView pathA = a.RawFileName(), pathB = b.RawFileName();
  // With no separator past their first difference both lie in one folder: every column then orders them by
  // what follows it.
  const qsizetype from = Mismatch(pathA, pathB);
  if (!HasSeparator(pathA.sliced(from)) && !HasSeparator(pathB.sliced(from)))
    return CompareFolded(pathA.sliced(from), pathB.sliced(from));
  QByteArrayView nameA, folderA, nameB, folderB;
  NameAndFolder(pathA, nameA, folderA);
  NameAndFolder(pathB, nameB, folderB);
  if (column == TArcListRules::colFolder) {
    const int byFolder = CompareFolders(folderA, folderB);
    return byFolder != 0 ? byFolder : CompareFolded(nameA, nameB);
  }
  int byName = column < 0 || column >= TArcListRules::ColumnCount ? CompareFolded(pathA, pathB) : 0;
  if (byName == 0)
    byName = CompareFolded(nameA, nameB);
  return byName != 0 ? byName : CompareFolders(folderA, folderB);
}

}  // namespace

void TArcListRules::Sort(std::vector<TArchiveItem*>& items, int column, bool ascending) {
  // Text compares without regard to case; ties go by name, then by folder
  // (an empty folder after every other); a larger ratio comes first, so the
  // shown percentage grows. Equal rows keep their order either way.
  struct Row {
    TArchiveItem* item;
    qint64 number;
    std::pair<size_t, size_t> key;
  };
  const bool numeric = column == colSize || column == colTime || column == colRatio;
  auto makeRow = [&](TArchiveItem* item, SortKeys& keys) {
    const QByteArrayView path = item->RawFileName();
    QByteArrayView name, folder;
    NameAndFolder(path, name, folder);
    auto addFolder = [&] {
      if (folder.isEmpty())
        keys.Highest();
      else
        keys.Bytes(folder);
    };
    keys.Begin();
    switch (column) {
      case colName: break;
      case colFolder:
        addFolder();
        keys.Separator();
        break;
      case colType:
        keys.Text(item->TypeName());
        keys.Separator();
        break;
      case colSize:
      case colTime:
      case colRatio: break;
      default:
        keys.Bytes(path);
        keys.Separator();
        break;
    }
    keys.Bytes(name);
    if (column != colFolder) {
      keys.Separator();
      addFolder();
    }
    return Row{item, NumberKey(*item, column), keys.End()};
  };
  auto order = [&](const Row& a, const SortKeys& aKeys, const Row& b, const SortKeys& bKeys) {
    int r = numeric ? Sign(a.number - b.number) : 0;
    if (r == 0)
      r = SortKeys::Compare(aKeys, a.key, bKeys, b.key);
    return ascending ? r : -r;
  };

  // Archivers often store entries in this very order: one pass over
  // neighbours tells. Two rows of ASCII names compare straight from their
  // bytes; others by their keys, made once per row, and wide as they are
  // whenever a name goes beyond ASCII or types are compared.
  {
    SortKeys previousKeys(true), keys(true);
    Row previous{};
    bool previousKeyed = false;
    bool inOrder = true;
    auto ascii = [&](size_t i) { return SortKeys::IsAscii(items[i]->RawFileName()); };
    bool previousAscii = !items.empty() && ascii(0);
    for (size_t i = 1; i < items.size() && inOrder; ++i) {
      const bool rowAscii = ascii(i);
      if (column != colType && previousAscii && rowAscii) {
        const int r = CompareAsciiRows(*items[i - 1], *items[i], column);
        inOrder = (ascending ? r : -r) <= 0;
        previousKeyed = false;
      } else {
        if (!previousKeyed) {
          previousKeys.Clear();
          previous = makeRow(items[i - 1], previousKeys);
        }
        keys.Clear();
        const Row row = makeRow(items[i], keys);
        inOrder = order(previous, previousKeys, row, keys) <= 0;
        previous = row;
        std::swap(previousKeys, keys);
        previousKeyed = true;
      }
      previousAscii = rowAscii;
    }
    if (inOrder)
      return;
  }

  // Type names come from the MIME database in the user's language.
  bool wide = column == colType;
  for (size_t i = 0; i < items.size() && !wide; ++i)
    wide = !SortKeys::IsAscii(items[i]->RawFileName());
  SortKeys keys(wide);
  keys.Reserve(items.size() * 40);
  std::vector<Row> rows;
  rows.reserve(items.size());
  for (TArchiveItem* item : items)
    rows.push_back(makeRow(item, keys));
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return order(a, keys, b, keys) < 0; });
  for (size_t i = 0; i < rows.size(); ++i)
    items[i] = rows[i].item;
}
