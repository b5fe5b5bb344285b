#pragma once
// Turns the bytes of a text file into editable text and back without losing
// a byte. The encoding is found from a byte-order mark, then valid UTF-8,
// then a character-set detector, with CP932 (Shift-JIS) as the fallback for
// Japanese text; the line ends are CR LF when every line of the file ends so,
// else LF.
//
// Bytes the encoding cannot decode (and the few characters the editor
// control would change: lone CR, paragraph separators) are carried in the
// text as escape characters U+10FE00 + byte, shown as unknown glyphs and
// written back as the very bytes they stand for.
//
// Threading: pure functions, any thread.

#include <QByteArray>
#include <QString>

struct TextFormat {
  enum Encoding { Utf8, Utf16LE, Utf16BE, ShiftJis, EucJp };
  Encoding encoding = Utf8;
  bool bom = false;
  bool crlf = false;
  // "UTF-8 (BOM) CRLF", "Shift_JIS LF" ...: what the status bar shows.
  QString Name() const;
  bool operator==(const TextFormat&) const = default;
};

class TextCodec {
public:
  static constexpr char32_t EscapeBase = 0x10FE00;

  // The encoding and byte-order mark of data (line ends are left LF).
  static TextFormat Detect(const QByteArray& data);
  // Decodes data in format.encoding (a BOM is skipped when format.bom) and
  // sets format.crlf; line ends come out as "\n". With exact, a character
  // whose bytes would not come back the same (a code point two byte forms
  // share) is kept as escapes of its bytes; that costs a second pass, which
  // text that is never written back can skip.
  static QString Decode(const QByteArray& data, TextFormat& format, bool exact = true);
  // The bytes of text in format; false when a character has no form in the
  // encoding (then nothing is written).
  static bool Encode(const QString& text, const TextFormat& format, QByteArray& out);
};
