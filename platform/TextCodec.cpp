/*
 * Converts file bytes to editor text and back by way of iconv, Qt and a charset detector. Detect
 * chooses the encoding and mark, Decode reads the same bytes with that format and fills in its
 * crlf, and Encode needs the finished format to rebuild the file. Decoding goes in layers: bytes
 * to characters, CR LF to LF, then escapes for characters the control would alter. Real text that
 * looks like an escape is itself escaped, so Encode can take a pair in that range as one byte.
 * Calls share no state; converters are opened and closed inside them.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

// The detector sees at most this much of a file; more does not change its
// answer and costs time on large files.
constexpr qsizetype DetectSample = 256 << 10;

// Owns one converter. iconv_open reports failure as (iconv_t)-1, not null, so ok() tests for that
// value and the destructor must not close it. Copies are deleted because two owners would close
// the same descriptor twice.
struct IconvHandle {
  iconv_t cd;
  IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (ok())
      iconv_close(cd);
  }
  bool ok() const { return cd != iconv_t(-1); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
};

struct UchardetHandle {
  uchardet_t handle = uchardet_new();
  ~UchardetHandle() { uchardet_delete(handle); }
};

// The UTF-16 names state the byte order so that iconv neither writes nor expects a mark; Decode
// and Encode handle the mark themselves.
const char* IconvName(TextFormat::Encoding encoding) {
  switch (encoding) {
    case TextFormat::Utf8: return "UTF-8";
    case TextFormat::Utf16LE: return "UTF-16LE";
    case TextFormat::Utf16BE: return "UTF-16BE";
    case TextFormat::ShiftJis: return "CP932";
    case TextFormat::EucJp: return "EUC-JP-MS";
  }
  return "UTF-8";
}

// The high half is 0xDBFF for the whole escape range and the low half is 0xDE00 + byte: byte 0x82
// gives U+10FE82, stored as DBFF DE82. IsEscapeAt and Encode rely on this layout.
void AppendEscape(QString& out, quint8 byte) {
  const char32_t code = TextCodec::EscapeBase + byte;
  out.append(QChar::highSurrogate(code));
  out.append(QChar::lowSurrogate(code));
}

// A lone 0xDBFF at the end of the text is not an escape; the length test also keeps the read of i
// + 1 in range.
bool IsEscapeAt(const QString& text, qsizetype i) {
  return i + 1 < text.size() && text[i].unicode() == 0xDBFF && text[i + 1].unicode() >= 0xDE00 &&
         text[i + 1].unicode() <= 0xDEFF;
}

bool EncodeRun(const char* encoding, const QChar* text, qsizetype length, QByteArray& out);

// Appends decoded text; a real U+10FExx in it would read as an escape, so it
// is kept as escapes of the bytes that spelled it.
void AppendDecoded(QString& out, const QChar* text, qsizetype length, const char* encoding) {
  // start is the first unit not yet copied, so ordinary text is appended in long runs and not unit
  // by unit.
  qsizetype start = 0;
  for (qsizetype i = 0; i + 1 < length; ++i) {
    if (text[i].unicode() != 0xDBFF || text[i + 1].unicode() < 0xDE00 || text[i + 1].unicode() > 0xDEFF)
      continue;
    out.append(text + start, i - start);
    // The pair is encoded back to its bytes first. In a UTF-8 file U+10FE41 is F4 8F B9 81 and
    // becomes four escapes, which Encode writes out as those four bytes; left alone, it would be
    // written as the single byte 41.
    QByteArray bytes;
    EncodeRun(encoding, text + i, 2, bytes);
    for (char byte : bytes)
      AppendEscape(out, quint8(byte));
    // Steps onto the low surrogate and sets start behind it; the loop's own increment then moves
    // past the pair.
    start = ++i + 1;
  }
  out.append(text + start, length - start);
}

// Strict check that also refuses overlong forms, surrogates and values above U+10FFFF. Empty data
// passes. Detect uses it to tell UTF-8 from Japanese encodings, and Decode to choose between Qt
// and iconv.
bool IsValidUtf8(const QByteArray& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
  const auto* end = p + data.size();
  while (p < end) {
    // Skips eight ASCII bytes at once when no byte has its top bit set. memcpy is used because p
    // may not be aligned for a 64-bit read.
    if (end - p >= 8) {
      quint64 word;
      std::memcpy(&word, p, 8);
      if (!(word & 0x8080808080808080ULL)) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    char32_t code;
    // C0 and C1 could only start overlong forms, F5 and above would pass U+10FFFF, and 80 to BF
    // are continuation bytes; as lead bytes they all end in the false branch.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes, so a character cut off at the end of the data is refused
    // before p[k] is read.
    if (end - p <= extra)
      return false;
    for (int k = 1; k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80)
        return false;
      code = (code << 6) | (p[k] & 0x3F);
    }
    // Catches what the lead byte alone does not show. E0 80 AF, for example, yields code 0x2F,
    // which is below 0x800 and so an overlong form.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += extra + 1;
  }
  return true;
}

// Decodes with iconv; every byte it refuses becomes an escape.
QString DecodeBulk(const char* encoding, const QByteArray& data) {
  IconvHandle cd("UTF-16LE", encoding);
  QString out;
  if (!cd.ok())
    return out;
  // One UTF-16 unit per input byte plus some slack. Should that be too little, iconv stops with
  // E2BIG and the loop goes round again with the buffer emptied.
  std::u16string buffer(size_t(data.size()) + 16, u'\0');
  char* in = const_cast<char*>(data.constData());
  size_t inLeft = size_t(data.size());
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer.data());
    size_t outLeft = buffer.size() * 2;
    const size_t result = iconv(cd.cd, &in, &inLeft, &outPtr, &outLeft);
    AppendDecoded(out, reinterpret_cast<const QChar*>(buffer.data()),
                  qsizetype((reinterpret_cast<char16_t*>(outPtr) - buffer.data())), encoding);
    if (result != size_t(-1))
      break;
    // iconv has already moved in past what it converted, and that part was appended above, so the
    // next round simply carries on.
    if (errno == E2BIG)
      continue;
    // EILSEQ or EINVAL (cut short at the end): keep the byte and go on.
    AppendEscape(out, quint8(*in));
    ++in;
    --inLeft;
    // A call without input resets the converter, so the refused byte leaves no state behind for
    // the next one.
    iconv(cd.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// One character at a time: a character whose bytes do not come back the same
// when encoded (duplicate code points) is kept as escapes of its bytes.
QString DecodeExact(const char* encoding, const QByteArray& data) {
  // UTF-32 gives each code point exactly four bytes, so a four-byte output buffer makes iconv stop
  // after one character.
  IconvHandle decoder("UTF-32LE", encoding);
  IconvHandle encoder(encoding, "UTF-32LE");
  QString out;
  if (!decoder.ok() || !encoder.ok())
    return out;
  char* in = const_cast<char*>(data.constData());
  size_t inLeft = size_t(data.size());
  while (inLeft > 0) {
    char32_t code = 0;
    char* outPtr = reinterpret_cast<char*>(&code);
    size_t outLeft = 4;
    char* start = in;
    const size_t result = iconv(decoder.cd, &in, &inLeft, &outPtr, &outLeft);
    // Tested before result because a full buffer with input left over is reported as an E2BIG
    // error, which is the normal case here.
    if (outLeft == 0) {
      const size_t used = size_t(in - start);
      char back[16];
      char* codePtr = reinterpret_cast<char*>(&code);
      size_t codeLeft = 4;
      char* backPtr = back;
      size_t backLeft = sizeof back;
      // Compares both length and bytes. If 87 90 decoded to a character that encodes as 81 E0, the
      // text would keep U+10FE87 and U+10FE90 in its place.
      const bool same = iconv(encoder.cd, &codePtr, &codeLeft, &backPtr, &backLeft) != size_t(-1) &&
                        size_t(backPtr - back) == used && std::memcmp(back, start, used) == 0;
      if (same) {
        const QString decoded = QString::fromUcs4(&code, 1);
        AppendDecoded(out, decoded.constData(), decoded.size(), encoding);
      } else {
        for (size_t k = 0; k < used; ++k)
          AppendEscape(out, quint8(start[k]));
      }
      continue;
    }
    // No character came out. A byte counts as refused only if the call failed without moving in;
    // otherwise the loop continues from the new position.
    if (result != size_t(-1) || in != start)
      continue;
    AppendEscape(out, quint8(*in));
    ++in;
    --inLeft;
    iconv(decoder.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

// Appends the text in the given encoding to out. Each round is appended before the error is looked
// at, so on false out may already hold what came before the refused character.
bool EncodeRun(const char* encoding, const QChar* text, qsizetype length, QByteArray& out) {
  if (length == 0)
    return true;
  IconvHandle cd(encoding, "UTF-16LE");
  if (!cd.ok())
    return false;
  // iconv takes a non-const pointer but does not write to its input. Reading QChar memory as
  // UTF-16LE presumes a little-endian machine.
  char* in = reinterpret_cast<char*>(const_cast<QChar*>(text));
  size_t inLeft = size_t(length) * 2;
  QByteArray buffer(qsizetype(inLeft * 2 + 16), Qt::Uninitialized);
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = size_t(buffer.size());
    const size_t result = iconv(cd.cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer.constData(), qsizetype(outPtr - buffer.data()));
    if (result != size_t(-1))
      break;
    if (errno != E2BIG)
      return false;
  }
  return true;
}

// Characters the editor control does not keep as they are: stored as the
// escapes of their bytes in the file's encoding.
bool NeedsProtection(QChar c) {
  return c == u'\r' || c.unicode() == 0x2029 || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

}  // namespace

QString TextFormat::Name() const {
  QString name;
  switch (encoding) {
    case Utf8: name = QStringLiteral("UTF-8"); break;
    case Utf16LE: name = QStringLiteral("UTF-16LE"); break;
    case Utf16BE: name = QStringLiteral("UTF-16BE"); break;
    case ShiftJis: name = QStringLiteral("Shift_JIS"); break;
    case EucJp: name = QStringLiteral("EUC-JP"); break;
  }
  if (bom)
    name += QStringLiteral(" (BOM)");
  return name + (crlf ? QStringLiteral(" CRLF") : QStringLiteral(" LF"));
}

// Marks are tried first, then the whole data is tested as UTF-8, so empty and plain ASCII files
// come out as UTF-8 without a mark. UTF-16 is recognised by its mark alone.
TextFormat TextCodec::Detect(const QByteArray& data) {
  TextFormat format;
  if (data.startsWith("\xEF\xBB\xBF")) {
    format.bom = true;
  } else if (data.startsWith("\xFF\xFE")) {
    format.encoding = TextFormat::Utf16LE;
    format.bom = true;
  } else if (data.startsWith("\xFE\xFF")) {
    format.encoding = TextFormat::Utf16BE;
    format.bom = true;
  } else if (!IsValidUtf8(data)) {
    UchardetHandle detector;
    const QByteArray sample = data.left(DetectSample);
    uchardet_handle_data(detector.handle, sample.constData(), size_t(sample.size()));
    uchardet_data_end(detector.handle);
    // The returned string belongs to the detector, so it is copied before the handle is freed. The
    // upper-casing lets the comparison below ignore case.
    const QByteArray name = QByteArray(uchardet_get_charset(detector.handle)).toUpper();
    // Any answer other than EUC-JP, an empty one included, falls back to Shift-JIS.
    format.encoding = name == "EUC-JP" ? TextFormat::EucJp : TextFormat::ShiftJis;
  }
  return format;
}

QString TextCodec::Decode(const QByteArray& data, TextFormat& format, bool exact) {
  // The mark's length is cut without looking at the bytes, so format.bom must be true of this
  // data: three bytes for UTF-8, two for UTF-16.
  const qsizetype bomLength = !format.bom ? 0 : format.encoding == TextFormat::Utf8 ? 3 : 2;
  const QByteArray body = data.mid(bomLength);
  const char* name = IconvName(format.encoding);
  QString text;
  if (format.encoding == TextFormat::Utf8 && IsValidUtf8(body)) {
    // A U+FEFF at the start of the text after the mark is text, not a mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    text = decoder.decode(body);
    // 0xDBFF occurs only in characters from U+10FC00 up, so nearly all files skip the rescan for
    // text that looks like an escape.
    if (text.contains(QChar(0xDBFF))) {
      const QString decoded = text;
      text.clear();
      AppendDecoded(text, decoded.constData(), decoded.size(), name);
    }
  } else {
    text = DecodeBulk(name, body);
    // Encodes the bulk result again without mark or CR LF and compares it with the body. Only a
    // difference leads to the slow pass by single characters. This has to come before the line
    // ends are folded, or the bytes would differ in CR LF files.
    QByteArray back;
    TextFormat plain{format.encoding, false, false};
    if (exact && (!Encode(text, plain, back) || back != body))
      text = DecodeExact(name, body);
  }

  qsizetype crlfCount = 0, lfCount = 0;
  for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
    ++lfCount;
    if (i > 0 && text[i - 1] == u'\r')
      ++crlfCount;
  }
  // "a\r\nb\n" has two LF but one CR LF, so it counts as LF and its CR stays in the text. A file
  // without line ends is LF too.
  format.crlf = crlfCount > 0 && crlfCount == lfCount;
  if (format.crlf)
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  // Runs after the folding, so a CR still present is a lone one or belongs to a file with mixed
  // line ends. Text without such characters is returned as it is.
  qsizetype i = 0;
  while (i < text.size() && !NeedsProtection(text[i]))
    ++i;
  if (i == text.size())
    return text;
  QString out = text.left(i);
  for (; i < text.size(); ++i) {
    if (!NeedsProtection(text[i])) {
      out.append(text[i]);
      continue;
    }
    QByteArray bytes;
    // The number of escapes depends on the encoding: a lone CR is one byte in UTF-8, but 0D 00 and
    // so two escapes in UTF-16LE.
    EncodeRun(name, text.constData() + i, 1, bytes);
    for (char byte : bytes)
      AppendEscape(out, quint8(byte));
  }
  return out;
}

bool TextCodec::Encode(const QString& text, const TextFormat& format, QByteArray& out) {
  out.clear();
  if (format.bom) {
    switch (format.encoding) {
      case TextFormat::Utf8: out = "\xEF\xBB\xBF"; break;
      case TextFormat::Utf16LE: out = "\xFF\xFE"; break;
      case TextFormat::Utf16BE: out = "\xFE\xFF"; break;
      default: break;
    }
  }
  // Widens line ends before the escapes are resolved, so bytes that come out of escapes are not
  // touched. The text is expected to hold bare "\n", as Decode leaves it.
  const QString lines = format.crlf ? QString(text).replace(u'\n', QStringLiteral("\r\n")) : text;
  const char* name = IconvName(format.encoding);
  qsizetype runStart = 0;
  // i runs one past the last unit so that the final run is flushed by the same code as the runs
  // that end at an escape.
  for (qsizetype i = 0; i <= lines.size(); ++i) {
    const bool escape = i < lines.size() && IsEscapeAt(lines, i);
    if (!escape && i < lines.size())
      continue;
    const QChar* run = lines.constData() + runStart;
    const qsizetype length = i - runStart;
    if (format.encoding == TextFormat::Utf8) {
      out.append(QStringView(run, length).toUtf8());
    } else if (!EncodeRun(name, run, length, out)) {
      return false;
    }
    if (escape) {
      // Undoes AppendEscape: low half 0xDE82 gives byte 0x82. The byte goes straight to out and
      // does not pass through the encoder.
      out.append(char(lines[i + 1].unicode() - 0xDE00));
      ++i;
    }
    runStart = i + 1;
  }
  return true;
}
