#include "platform/shell/SearchPattern.h"

namespace {
bool IsAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80)
      return false;
  return true;
}
}  // namespace

SearchPattern::SearchPattern(const QString& text, bool fold) : fold_(fold) {
  for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString trimmed = piece.trimmed();
    if (trimmed.isEmpty())
      continue;
    Part part;
    part.text = fold ? Folded(trimmed) : trimmed;
    part.wildcard = trimmed.contains(QLatin1Char('*')) || trimmed.contains(QLatin1Char('?'));
    parts_.append(part);
  }
}

QString SearchPattern::Folded(const QString& text) {
  // Most names are ASCII, which compatibility normalisation leaves alone.
  if (IsAscii(text))
    return text.toLower();
  return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

bool SearchPattern::Matches(const QString& name) const {
  if (parts_.isEmpty())
    return true;
  const QString subject = fold_ ? Folded(name) : name;
  for (const Part& part : parts_) {
    if (part.wildcard) {
      if (WildcardMatch(part.text.constData(), part.text.constData() + part.text.size(), subject.constData(),
                        subject.constData() + subject.size()))
        return true;
    } else if (subject.contains(part.text)) {
      return true;
    }
  }
  return false;
}

// "*" takes any run of characters, "?" one; the rest compare as they stand.
// Backtracks only to the last "*", so the cost stays linear in practice.
bool SearchPattern::WildcardMatch(const QChar* pattern, const QChar* patternEnd, const QChar* name,
                                  const QChar* nameEnd) {
  const QChar* star = nullptr;
  const QChar* resume = nullptr;
  while (name != nameEnd) {
    if (pattern != patternEnd && *pattern == QLatin1Char('*')) {
      star = pattern++;
      resume = name;
    } else if (pattern != patternEnd && (*pattern == QLatin1Char('?') || *pattern == *name)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (pattern != patternEnd && *pattern == QLatin1Char('*'))
    ++pattern;
  return pattern == patternEnd;
}
