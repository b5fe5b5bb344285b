/*
 * Splits an INI file into lines, marks each as section header, key or other, and writes them back
 * from their stored text. Lookups find the section first and then search for the key up to the
 * next header, so keys above the first header are out of reach. Edits replace, insert or remove
 * whole entries of lines_, and the other lines keep their text.
 */
#include "IniDocument.h"

namespace {
bool SameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Trims outside the quotes only, so blanks inside them survive. The size test keeps a lone quote
// character from counting as a pair.
QByteArray Unquote(QByteArray value) {
  value = value.trimmed();
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}
}  // namespace

IniDocument::Line IniDocument::ParseLine(const QByteArray& text) {
  Line line;
  line.text = text;
  const QByteArray trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(';'))
    return line;
  if (trimmed.startsWith('[')) {
    const qsizetype close = trimmed.indexOf(']');
    line.isSection = true;
    // A header without its closing bracket takes the rest of the line as its name; text after a
    // closing one is ignored.
    line.section = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    return line;
  }
  const qsizetype eq = trimmed.indexOf('=');
  // A line without "=" still counts as a key; readers give it an empty value.
  line.isKey = true;
  line.key = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
  return line;
}

IniDocument IniDocument::Parse(const QByteArray& content) {
  IniDocument doc;
  // One CRLF anywhere chooses the ending that Serialize puts after each line, the last one
  // included.
  if (content.contains("\r\n"))
    doc.eol_ = "\r\n";
  qsizetype start = 0;
  while (start < content.size()) {
    qsizetype end = content.indexOf('\n', start);
    if (end < 0)
      end = content.size();
    QByteArray text = content.mid(start, end - start);
    if (text.endsWith('\r'))
      text.chop(1);
    doc.lines_.append(ParseLine(text));
    start = end + 1;
  }
  return doc;
}

QByteArray IniDocument::Serialize() const {
  QByteArray out;
  for (const Line& line : lines_) {
    out += line.text;
    out += eol_;
  }
  return out;
}

// Leaves end unset when the section is absent, so callers must test the result before using it.
qsizetype IniDocument::FindSection(const QByteArray& section, qsizetype* end) const {
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].isSection || !SameName(lines_[i].section, section))
      continue;
    qsizetype j = i + 1;
    while (j < lines_.size() && !lines_[j].isSection)
      ++j;
    *end = j;
    return i;
  }
  return -1;
}

qsizetype IniDocument::FindKey(qsizetype begin, qsizetype end, const QByteArray& key) const {
  for (qsizetype i = begin; i < end; ++i)
    if (lines_[i].isKey && SameName(lines_[i].key, key))
      return i;
  return -1;
}

bool IniDocument::HasSection(const QByteArray& section) const {
  qsizetype end;
  return FindSection(section, &end) >= 0;
}

bool IniDocument::Value(const QByteArray& section, const QByteArray& key, QByteArray* value) const {
  qsizetype end;
  const qsizetype begin = FindSection(section, &end);
  if (begin < 0)
    return false;
  const qsizetype at = FindKey(begin + 1, end, key);
  if (at < 0)
    return false;
  const QByteArray& text = lines_[at].text;
  // The first "=" splits the line, so "a=b=c" has the key a and the value "b=c".
  const qsizetype eq = text.indexOf('=');
  *value = eq < 0 ? QByteArray() : Unquote(text.mid(eq + 1));
  return true;
}

QList<QByteArray> IniDocument::Keys(const QByteArray& section) const {
  QList<QByteArray> keys;
  for (const auto& entry : Entries(section))
    keys.append(entry.first);
  return keys;
}

QList<QPair<QByteArray, QByteArray>> IniDocument::Entries(const QByteArray& section) const {
  QList<QPair<QByteArray, QByteArray>> entries;
  qsizetype end;
  const qsizetype begin = FindSection(section, &end);
  if (begin < 0)
    return entries;
  // Duplicate keys are all listed here, while Value sees just the first.
  for (qsizetype i = begin + 1; i < end; ++i) {
    if (!lines_[i].isKey)
      continue;
    const QByteArray& text = lines_[i].text;
    const qsizetype eq = text.indexOf('=');
    entries.append({lines_[i].key, eq < 0 ? QByteArray() : Unquote(text.mid(eq + 1))});
  }
  return entries;
}

QList<QByteArray> IniDocument::Sections() const {
  QList<QByteArray> sections;
  for (const Line& line : lines_) {
    if (!line.isSection)
      continue;
    // The first spelling of a repeated name is the one kept.
    bool seen = false;
    for (const QByteArray& s : sections)
      seen = seen || SameName(s, line.section);
    if (!seen)
      sections.append(line.section);
  }
  return sections;
}

void IniDocument::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  Line line = ParseLine(key + '=' + value);
  qsizetype end;
  const qsizetype begin = FindSection(section, &end);
  if (begin < 0) {
    lines_.append(ParseLine('[' + section + ']'));
    lines_.append(line);
    return;
  }
  const qsizetype at = FindKey(begin + 1, end, key);
  if (at >= 0) {
    // The whole line is replaced, with the spacing around the old "=".
    lines_[at] = line;
    return;
  }
  // New keys go after the section's last non-blank line.
  qsizetype insertAt = end;
  // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, the new key goes
  // in at 3 and the blank still separates the sections.
  while (insertAt > begin + 1 && lines_[insertAt - 1].text.trimmed().isEmpty())
    --insertAt;
  lines_.insert(insertAt, line);
}

void IniDocument::RemoveKey(const QByteArray& section, const QByteArray& key) {
  qsizetype end;
  const qsizetype begin = FindSection(section, &end);
  if (begin < 0)
    return;
  const qsizetype at = FindKey(begin + 1, end, key);
  if (at >= 0)
    lines_.removeAt(at);
}

void IniDocument::RemoveSection(const QByteArray& section) {
  qsizetype end;
  const qsizetype begin = FindSection(section, &end);
  if (begin >= 0)
    lines_.remove(begin, end - begin);
}
