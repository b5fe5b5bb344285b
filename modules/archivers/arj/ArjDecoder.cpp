/*
 * Turns one entry's compressed bits back into bytes through a 64 KiB ring window. Both decode
 * loops pull bits with Get or DecodeSymbol, which refill a small bit buffer from the input
 * callback, and hand literals to PutByte and matches to Copy; Flush passes finished stretches to
 * the output callback. The bit reader, the window and the count of bytes still owed are shared
 * state that is not reset, so one object serves one decode call.
 */
#include "modules/archivers/arj/ArjDecoder.h"

#include <algorithm>
#include <array>

namespace arj {

namespace {

constexpr int kLiteralCodes = 510;  // 256 literals + lengths 3..256
// Symbols 0 to 2 mark runs of unused literals; 3 to 18 stand for code lengths 1 to 16.
constexpr int kLengthCodes = 19;
constexpr int kLengthCountBits = 5;
constexpr int kLiteralCountBits = 9;
constexpr int kPositionCodes = 17;
constexpr int kPositionCountBits = 5;
constexpr int kMaxCodeLength = 16;
constexpr int kFastBits = 10;
// Must stay a power of two, since positions are masked with kWindowSize - 1.
constexpr size_t kWindowSize = 1 << 16;
// One symbol adds at most 256 bytes, so flushing from this level on keeps pending data well below
// a full window and none is overwritten before it goes out.
constexpr size_t kFlushAt = 1 << 15;

}  // namespace

// A canonical Huffman code: a direct table for short codes and the
// per-length counts for the rest; or one symbol that takes no bits.
struct ArjDecoder::Code {
  int single = -1;
  std::array<uint16_t, kMaxCodeLength + 1> count{};
  std::vector<uint16_t> sorted;                 // symbols by (length, symbol)
  std::array<uint16_t, 1 << kFastBits> fast{};  // symbol | length << 11, 0 = use the slow path

  bool Build(const std::vector<uint8_t>& lengths) {
    single = -1;
    count.fill(0);
    for (uint8_t l : lengths)
      ++count[l];
    count[0] = 0;
    // Over-subscribed lengths describe no code.
    int left = 1;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
      // left counts the codes still free at this length. Lengths 1, 1, 1 give 2 - 3 = -1 and are
      // refused, which also keeps the fast table writes in range; 1, 2, 2 end at 0. A positive
      // rest is accepted, and DecodeSymbol fails on a pattern that no symbol owns.
      left = (left << 1) - count[l];
      if (left < 0)
        return false;
    }
    std::array<uint16_t, kMaxCodeLength + 2> offset{};
    for (int l = 1; l <= kMaxCodeLength; ++l)
      offset[l + 1] = offset[l] + count[l];
    sorted.assign(offset[kMaxCodeLength + 1], 0);
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s])
        sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);
    fast.fill(0);
    uint32_t code = 0;
    size_t index = 0;
    for (int l = 1; l <= kFastBits; ++l) {
      for (int i = 0; i < count[l]; ++i, ++code, ++index) {
        // Every index that begins with the code gets its entry: 101 at length 3 fills 640 to 767.
        // Symbols stay below 2048, so the length fits above them from bit 11 up.
        uint32_t first = code << (kFastBits - l), span = 1u << (kFastBits - l);
        for (uint32_t k = 0; k < span; ++k)
          fast[first + k] = static_cast<uint16_t>(sorted[index] | (l << 11));
      }
      code <<= 1;
    }
    return true;
  }
};

ArjDecoder::ArjDecoder(Input input, Output output, uint64_t originalSize)
    : input_(std::move(input)),
      output_(std::move(output)),
      remaining_(originalSize),
      inBuffer_(1 << 16),
      window_(kWindowSize, 0) {}

bool ArjDecoder::Refill() {
  // The end is remembered, so the input callback is not called again after it returned 0 or an
  // error.
  if (inEof_)
    return false;
  std::ptrdiff_t n = input_(inBuffer_.data(), inBuffer_.size());
  if (n < 0)
    readError_ = true;
  if (n <= 0) {
    inEof_ = true;
    return false;
  }
  inPos_ = 0;
  inEnd_ = static_cast<size_t>(n);
  return true;
}

uint32_t ArjDecoder::Peek(int bits) {
  while (bitCount_ < bits) {
    uint8_t byte = 0;
    if (inPos_ < inEnd_ || Refill()) {
      byte = inBuffer_[inPos_++];
    } else {
      ++overrun_;  // the stream may look a little past its end
    }
    // New bytes enter at the low end, so the next unread bit is the highest of the bitCount_ valid
    // ones. Bits already skipped linger above it and are masked off on return.
    bitBuffer_ = (bitBuffer_ << 8) | byte;
    bitCount_ += 8;
  }
  return static_cast<uint32_t>(bitBuffer_ >> (bitCount_ - bits)) & ((1u << bits) - 1);
}

void ArjDecoder::Skip(int bits) { bitCount_ -= bits; }

uint32_t ArjDecoder::Get(int bits) {
  if (bits == 0)
    return 0;
  uint32_t v = Peek(bits);
  Skip(bits);
  return v;
}

int ArjDecoder::DecodeSymbol(const Code& code) {
  if (code.single >= 0)
    return code.single;
  uint32_t peek = Peek(kMaxCodeLength);
  uint16_t e = code.fast[peek >> (kMaxCodeLength - kFastBits)];
  if (e != 0) {
    Skip(e >> 11);
    return e & 0x7FF;
  }
  // Longer codes: walk the lengths canonically.
  uint32_t first = 0, index = 0, value = 0;
  // first is the lowest code of length l and index its place in sorted. A value beyond this
  // length's codes is at least first + n, so after the shift it is not below the new first and the
  // unsigned subtraction holds.
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    value = (value << 1) | ((peek >> (kMaxCodeLength - l)) & 1);
    uint32_t n = code.count[l];
    if (value - first < n) {
      Skip(l);
      return code.sorted[index + value - first];
    }
    index += n;
    first = (first + n) << 1;
  }
  failed_ = true;
  return -1;
}

bool ArjDecoder::ReadSmallLengths(Code& code, int symbols, int countBits, int skipAfter) {
  int n = static_cast<int>(Get(countBits));
  std::vector<uint8_t> lengths(symbols, 0);
  // A count of 0 means the table is one symbol, whose number follows. Tables left from an earlier
  // block do no harm, as DecodeSymbol looks at single first.
  if (n == 0) {
    int c = static_cast<int>(Get(countBits));
    if (c >= symbols)
      return false;
    code.single = c;
    return true;
  }
  if (n > symbols)
    return false;
  for (int i = 0; i < n;) {
    int c = static_cast<int>(Get(3));
    // Lengths 0 to 6 take three bits; 7 goes on in unary, so 111 followed by 110 gives 9.
    if (c == 7) {
      while (Get(1) == 1) {
        if (++c > kMaxCodeLength)
          return false;
      }
    }
    lengths[i++] = static_cast<uint8_t>(c);
    // In the length code, two bits after the third length tell how many zero lengths follow. The
    // position code passes -1, which i never equals.
    if (i == skipAfter) {
      int zeros = static_cast<int>(Get(2));
      while (zeros-- > 0 && i < n)
        lengths[i++] = 0;
    }
    if (Failed())
      return false;
  }
  return code.Build(lengths);
}

bool ArjDecoder::ReadLiteralLengths(Code& literal, const Code& lengthCode) {
  int n = static_cast<int>(Get(kLiteralCountBits));
  if (n == 0) {
    int c = static_cast<int>(Get(kLiteralCountBits));
    if (c >= kLiteralCodes)
      return false;
    literal.single = c;
    return true;
  }
  if (n > kLiteralCodes)
    return false;
  std::vector<uint8_t> lengths(kLiteralCodes, 0);
  for (int i = 0; i < n;) {
    int c = DecodeSymbol(lengthCode);
    if (c < 0 || Failed())
      return false;
    if (c <= 2) {
      // Symbol 1 covers 3 to 18 zeros, symbol 2 covers 20 to 531; symbol 1 followed by the bits
      // 0101 skips 8.
      int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(Get(4)) + 3 : static_cast<int>(Get(kLiteralCountBits)) + 20;
      if (i + zeros > n)
        return false;
      i += zeros;
    } else {
      lengths[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  return literal.Build(lengths);
}

void ArjDecoder::PutByte(uint8_t b) {
  window_[windowPos_++ & (kWindowSize - 1)] = b;
  ++produced_;
  --remaining_;
}

bool ArjDecoder::Copy(uint32_t distance, uint32_t length) {
  // Until the window has filled once, produced_ is the tighter bound: it refuses matches that
  // reach before the first output byte.
  if (distance > produced_ || distance > kWindowSize)
    return false;
  length = static_cast<uint32_t>(std::min<uint64_t>(length, remaining_));
  // Byte by byte, because source and target may overlap: distance 1 repeats the last byte length
  // times.
  for (uint32_t i = 0; i < length; ++i)
    PutByte(window_[(windowPos_ - distance) & (kWindowSize - 1)]);
  return true;
}

bool ArjDecoder::Flush() {
  // Both positions keep growing and are masked only for access. A pending stretch that crosses the
  // window's end goes out in two calls.
  while (flushedPos_ < windowPos_) {
    size_t start = flushedPos_ & (kWindowSize - 1);
    size_t n = std::min(windowPos_ - flushedPos_, kWindowSize - start);
    if (!output_(window_.data() + start, n)) {
      writeError_ = true;
      return false;
    }
    flushedPos_ += n;
  }
  return true;
}

ArjDecoder::Result ArjDecoder::DecodeHuffman() {
  Code lengthCode, literal, position;
  uint32_t blockLeft = 0;
  while (remaining_ > 0) {
    if (blockLeft == 0) {
      // The block size counts symbols, not output bytes. The order of the tables is fixed, since
      // the literal lengths are themselves coded with lengthCode.
      blockLeft = Get(16);
      if (!ReadSmallLengths(lengthCode, kLengthCodes, kLengthCountBits, 3) ||
          !ReadLiteralLengths(literal, lengthCode) ||
          !ReadSmallLengths(position, kPositionCodes, kPositionCountBits, -1))
        return readError_ ? Result::ReadError : Result::BrokenData;
      if (blockLeft == 0)
        blockLeft = 1 << 16;
    }
    --blockLeft;
    int c = DecodeSymbol(literal);
    if (c < 0)
      return Result::BrokenData;
    if (c < 256) {
      PutByte(static_cast<uint8_t>(c));
    } else {
      int p = DecodeSymbol(position);
      if (p < 0)
        return Result::BrokenData;
      // The position symbol gives the number of bits in the offset: 5 means 16 plus four more
      // bits, so 16 to 31. The largest, 16, reaches offset 65535, distance 65536, exactly the
      // window size.
      uint32_t offset = p == 0 ? 0 : (1u << (p - 1)) + Get(p - 1);
      if (!Copy(offset + 1, static_cast<uint32_t>(c - 253)))
        return Result::BrokenData;
    }
    // Checked before the flush, so after a failure the bytes still pending in the window are not
    // delivered.
    if (Failed())
      return readError_ ? Result::ReadError : Result::BrokenData;
    if (windowPos_ - flushedPos_ >= kFlushAt && !Flush())
      return Result::WriteError;
  }
  return Flush() ? Result::Ok : Result::WriteError;
}

ArjDecoder::Result ArjDecoder::DecodeFast() {
  // Lengths: a unary prefix of up to 7 ones picks the width of the rest;
  // positions the same with widths 9 to 13.
  auto variable = [this](int startWidth, int stopWidth) {
    // plus sums the sizes of the narrower ranges passed over. With widths 0 to 7, the bits 110
    // give plus 3 and two more bits, so values 3 to 6. At stopWidth no closing zero is read.
    uint32_t plus = 0, power = 1u << startWidth;
    int width = startWidth;
    for (; width < stopWidth; ++width) {
      if (Get(1) == 0)
        break;
      plus += power;
      power <<= 1;
    }
    return plus + Get(width);
  };
  while (remaining_ > 0) {
    uint32_t c = variable(0, 7);
    if (c == 0) {
      PutByte(static_cast<uint8_t>(Get(8)));
    } else {
      uint32_t distance = variable(9, 13) + 1;
      // c runs from 1 to 254 here, so lengths are 3 to 256; distances end at 15872.
      if (!Copy(distance, c + 2))
        return Result::BrokenData;
    }
    if (Failed())
      return readError_ ? Result::ReadError : Result::BrokenData;
    if (windowPos_ - flushedPos_ >= kFlushAt && !Flush())
      return Result::WriteError;
  }
  return Flush() ? Result::Ok : Result::WriteError;
}

}  // namespace arj
