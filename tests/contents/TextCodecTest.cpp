/*
 * Checks that TextCodec loses nothing: bytes decoded to a QString and encoded again with the same
 * TextFormat must come back identical. Random byte strings are tried first with each encoding
 * named outright and then with the format that Detect picks. A second test fixes what Detect
 * answers for short typical inputs, including bytes that are no text.
 */
#include "platform/TextCodec.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

// Whatever the bytes, decoding and encoding again gives them back, in every
// encoding and with either line-end form the decoder picks.
TEST(TextCodec, AnyBytesComeBackUnchanged) {
  const TextFormat::Encoding encodings[] = {TextFormat::Utf8, TextFormat::Utf16LE, TextFormat::Utf16BE,
                                            TextFormat::ShiftJis, TextFormat::EucJp};
  // Bytes that matter to the decoders: line ends, lead and trail bytes of
  // each encoding, surrogate halves, the bytes of the escape range in UTF-8.
  const QByteArray alphabet(
      "\r\n\0aZ\x80\x81\x8e\x8f\x9f\xa0\xa1\xc2\xdf\xe0\xe2\xed\xef\xf0\xf4\xf5\xfd\xfe\xff"
      "\xd8\xdb\xdc\xde\xb8\xbc\x29\x20\x5c\x7e",
      36);
  // The seed is fixed, so a failing round fails again on the next run with the same bytes.
  QRandomGenerator random(7);
  for (const TextFormat::Encoding encoding : encodings) {
    for (int round = 0; round < 400; ++round) {
      QByteArray bytes;
      // Lengths run from 0 to 39, so empty input is covered too, and many strings end in the
      // middle of a character.
      const int length = random.bounded(40);
      // Two bytes in three come from the alphabet, which makes line ends and broken sequences
      // frequent; the rest can have any value.
      for (int i = 0; i < length; ++i)
        bytes += random.bounded(3) ? alphabet[random.bounded(int(alphabet.size()))] : char(random.bounded(256));
      TextFormat format{encoding, false, false};
      const QString text = TextCodec::Decode(bytes, format);
      EXPECT_FALSE(text.contains(u'\r')) << "the control would change a CR";
      QByteArray back;
      ASSERT_TRUE(TextCodec::Encode(text, format, back));
      ASSERT_EQ(back, bytes) << "encoding " << encoding << ", bytes " << bytes.toHex().toStdString();
    }
  }
  // The same through detection, with and without byte-order marks.
  const QByteArray marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF\xEF\xBB\xBF"};
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes = marks[random.bounded(5)];
    const int length = random.bounded(40);
    for (int i = 0; i < length; ++i)
      bytes += random.bounded(3) ? alphabet[random.bounded(int(alphabet.size()))] : char(random.bounded(256));
    TextFormat format = TextCodec::Detect(bytes);
    QByteArray back;
    ASSERT_TRUE(TextCodec::Encode(TextCodec::Decode(bytes, format), format, back));
    ASSERT_EQ(back, bytes) << "bytes " << bytes.toHex().toStdString();
  }
}

TEST(TextCodec, DetectsTheEncodingAsAJapaneseUserExpects) {
  // Plain ASCII counts as UTF-8. The UTF-16 samples give their length because they hold a zero
  // byte, and the four Shift-JIS bytes are not valid UTF-8, since 0x93 cannot begin a character
  // there.
  const struct {
    const char* name;
    QByteArray bytes;
    TextFormat::Encoding encoding;
    bool bom;
  } cases[] = {
      {"ASCII", "plain text\n", TextFormat::Utf8, false},
      {"UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", TextFormat::Utf8, false},
      {"UTF-8 BOM", "\xEF\xBB\xBFx", TextFormat::Utf8, true},
      {"UTF-16LE BOM", QByteArray("\xFF\xFEx\0", 4), TextFormat::Utf16LE, true},
      {"UTF-16BE BOM", QByteArray("\xFE\xFF\0x", 4), TextFormat::Utf16BE, true},
      {"short Shift-JIS", "\x93\xFA\x96\x7B", TextFormat::ShiftJis, false},
      {"no text at all: the Japanese fallback", "\xFD\xFC\xFB", TextFormat::ShiftJis, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextFormat format = TextCodec::Detect(c.bytes);
    EXPECT_EQ(format.encoding, c.encoding);
    EXPECT_EQ(format.bom, c.bom);
  }
}
