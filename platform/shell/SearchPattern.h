#pragma once
// The name part of a file search: "*.jpg;*.png" (wildcards, the whole name
// must match) or a part of the name ("report"), several separated by ";".
// With folding, case and full-width/half-width forms are ignored, so
// "ＡＢＣ" finds "abc" and "ｶﾀﾛｸﾞ" finds "カタログ". Pure logic; any thread.

#include <QString>
#include <QStringList>

class SearchPattern {
public:
  SearchPattern() = default;
  SearchPattern(const QString& text, bool fold);

  // True for an empty pattern: every name matches.
  bool IsEmpty() const { return parts_.isEmpty(); }
  bool Matches(const QString& name) const;

  // The form names and patterns are compared in when folding.
  static QString Folded(const QString& text);

private:
  struct Part {
    QString text;
    bool wildcard = false;
  };
  static bool WildcardMatch(const QChar* pattern, const QChar* patternEnd, const QChar* name, const QChar* nameEnd);

  QList<Part> parts_;
  bool fold_ = false;
};
