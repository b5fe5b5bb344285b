#pragma once
// An INI file held as its lines, read and edited the way the Windows
// private-profile functions do: sections and keys compare case-insensitively,
// the first of duplicate sections or keys wins, values are trimmed and lose
// one pair of surrounding quotes, ";" starts a comment line. Edits keep every
// other line as it was. Works on bytes in the system code page.

#include <QByteArray>
#include <QList>
#include <QPair>

class IniDocument {
public:
  static IniDocument Parse(const QByteArray& content);
  QByteArray Serialize() const;

  bool HasSection(const QByteArray& section) const;
  // The raw (trimmed, unquoted) value; false when the key is absent.
  bool Value(const QByteArray& section, const QByteArray& key, QByteArray* value) const;
  QList<QByteArray> Keys(const QByteArray& section) const;
  QList<QPair<QByteArray, QByteArray>> Entries(const QByteArray& section) const;
  QList<QByteArray> Sections() const;

  void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
  void RemoveKey(const QByteArray& section, const QByteArray& key);
  void RemoveSection(const QByteArray& section);

private:
  struct Line {
    QByteArray text;
    QByteArray section;  // set for section headers
    QByteArray key;      // set for key lines
    bool isSection = false;
    bool isKey = false;
  };
  // [begin, end) line range of the first section with that name; end is the
  // index after its last line. -1 when absent.
  qsizetype FindSection(const QByteArray& section, qsizetype* end) const;
  qsizetype FindKey(qsizetype begin, qsizetype end, const QByteArray& key) const;
  static Line ParseLine(const QByteArray& text);

  QList<Line> lines_;
  QByteArray eol_ = "\n";
};
