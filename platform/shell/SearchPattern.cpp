#include "platform/shell/SearchPattern.h"

namespace {
// Half-width katakana U+FF66..U+FF9D as their full-width forms.
constexpr char16_t kFullKatakana[] = {
    u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ',
    u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ',
    u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ',
    u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン'};

// A half-width voiced (U+FF9E) or semi-voiced (U+FF9F) mark joins the kana
// before it: ｶﾞ is ガ, ﾊﾟ is パ, ｳﾞ is ヴ.
char16_t Voiced(char16_t kana, char16_t mark) {
  if (mark == 0xFF9E) {
    if (kana == u'ウ')
      return u'ヴ';
    if ((kana >= u'カ' && kana <= u'チ' && kana % 2 == u'カ' % 2) ||
        (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0))
      return kana + 1;
    if (kana == u'ツ' || kana == u'テ' || kana == u'ト')
      return kana + 1;
  } else if (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) {
    return kana + 2;
  }
  return 0;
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

// Case and width only, character by character: a whole text file is folded
// this way when its text is searched, which full Unicode normalisation
// would make several times slower.
QString SearchPattern::Folded(const QString& text) {
  QString out;
  out.reserve(text.size());
  const QChar* p = text.constData();
  const QChar* end = p + text.size();
  for (; p < end; ++p) {
    char16_t c = p->unicode();
    if (c < 0x80) {
      out.append(QChar(c >= 'A' && c <= 'Z' ? c + 32 : c));
      continue;
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {  // full-width ASCII
      c = c - 0xFF01 + 0x21;
      out.append(QChar(c >= 'A' && c <= 'Z' ? c + 32 : c));
      continue;
    }
    if (c == 0x3000) {  // the ideographic space
      out.append(QLatin1Char(' '));
      continue;
    }
    if (c >= 0xFF66 && c <= 0xFF9D) {
      const char16_t kana = kFullKatakana[c - 0xFF66];
      const char16_t joined = p + 1 < end ? Voiced(kana, p[1].unicode()) : 0;
      out.append(QChar(joined ? joined : kana));
      p += joined ? 1 : 0;
      continue;
    }
    if (c == 0xFF9E || c == 0xFF9F) {  // a mark on its own: the full-width one
      out.append(QChar(c == 0xFF9E ? u'゛' : u'゜'));
      continue;
    }
    out.append(p->isSurrogate() ? *p : p->toCaseFolded());
  }
  return out;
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
