#include "modules/archivers/lzh/LzhEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "modules/archivers/lzh/Crc16.h"
#include "modules/archivers/lzh/HuffmanLengths.h"

namespace lzh {

namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kLengthCodes = 19;                                // code-length alphabet
constexpr int kLengthCountBits = 5;
constexpr int kLiteralCountBits = 9;
constexpr int kMaxCodeLength = 16;
constexpr int kHashBits = 16;
// Blocks are decided in chunks of this many tokens; a block holds at most
// 65535 tokens because its count is a 16-bit field.
constexpr size_t kChunkTokens = 2048;
constexpr size_t kMaxBlockTokens = 65535 - kChunkTokens;
// A three-byte match further away than this costs more than three literals.
constexpr int kTooFar = 4096;
constexpr int kGoodLength = 32;

// Most significant bit first, as the lh5 family reads its bit stream.
class BitOutput {
public:
  explicit BitOutput(const LzhWriter& write) : write_(write) {}

  void Put(int bits, uint32_t value) {
    if (bits == 0) return;
    acc_ = (acc_ << bits) | (value & ((1u << bits) - 1));
    count_ += bits;
    while (count_ >= 8) {
      count_ -= 8;
      buffer_.push_back(static_cast<uint8_t>(acc_ >> count_));
    }
    acc_ &= (1u << count_) - 1;
    if (buffer_.size() >= 1 << 16) Drain();
  }

  bool Finish() {
    if (count_ > 0) Put(8 - count_, 0);
    Drain();
    return ok_;
  }

  uint64_t Written() const { return written_ + buffer_.size(); }

private:
  void Drain() {
    if (ok_ && !buffer_.empty()) ok_ = write_(buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
  }

  const LzhWriter& write_;
  std::vector<uint8_t> buffer_;
  uint32_t acc_ = 0;
  int count_ = 0;
  uint64_t written_ = 0;
  bool ok_ = true;
};

int BitLength(uint32_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

struct Token {
  uint16_t code;    // literal byte, or 256 + length - 3
  uint16_t offset;  // distance - 1, for matches
};

// Frequencies of one stretch of tokens.
struct Stats {
  std::vector<uint32_t> literal = std::vector<uint32_t>(kLiteralCodes, 0);
  std::vector<uint32_t> position;

  explicit Stats(int positionCodes) : position(positionCodes, 0) {}

  void Add(const Token& t) {
    ++literal[t.code];
    if (t.code >= 256) ++position[BitLength(t.offset)];
  }
  void Merge(const Stats& other) {
    for (size_t i = 0; i < literal.size(); ++i) literal[i] += other.literal[i];
    for (size_t i = 0; i < position.size(); ++i) position[i] += other.position[i];
  }
};

// Bits a block of these statistics takes: the entropy of each code plus a
// rough price for its table. Close enough to compare two ways of cutting.
uint64_t EstimateBits(const Stats& s) {
  double bits = 16 + 120;
  auto cost = [&bits](const std::vector<uint32_t>& freq, int perEntry) {
    uint64_t total = 0;
    for (uint32_t f : freq) total += f;
    if (total == 0) return;
    const double logTotal = std::log2(static_cast<double>(total));
    for (uint32_t f : freq)
      if (f) bits += f * (logTotal - std::log2(static_cast<double>(f))) + perEntry;
  };
  cost(s.literal, 4);
  cost(s.position, 3);
  for (size_t p = 2; p < s.position.size(); ++p) bits += static_cast<double>(s.position[p]) * (p - 1);
  return static_cast<uint64_t>(bits);
}

class BlockWriter {
public:
  BlockWriter(BitOutput& out, int positionCodes, int positionCountBits)
      : out_(out), positionCodes_(positionCodes), positionCountBits_(positionCountBits) {}

  void Write(const Token* tokens, size_t count) {
    Stats stats(positionCodes_);
    for (size_t i = 0; i < count; ++i) stats.Add(tokens[i]);
    std::vector<uint8_t> literalLen = HuffmanLengths::Build(stats.literal, kMaxCodeLength);
    std::vector<uint8_t> positionLen = HuffmanLengths::Build(stats.position, kMaxCodeLength);
    std::vector<uint16_t> literalCode = HuffmanLengths::Codes(literalLen);
    std::vector<uint16_t> positionCode = HuffmanLengths::Codes(positionLen);

    out_.Put(16, static_cast<uint32_t>(count));
    int literalSingle = SingleSymbol(stats.literal);
    if (literalSingle >= 0) {
      out_.Put(kLengthCountBits, 0);
      out_.Put(kLengthCountBits, 0);
      out_.Put(kLiteralCountBits, 0);
      out_.Put(kLiteralCountBits, static_cast<uint32_t>(literalSingle));
    } else {
      WriteLiteralLengths(literalLen);
    }
    int positionSingle = SingleSymbol(stats.position);
    if (positionSingle >= 0 || std::all_of(positionLen.begin(), positionLen.end(), [](uint8_t l) { return l == 0; })) {
      out_.Put(positionCountBits_, 0);
      out_.Put(positionCountBits_, static_cast<uint32_t>(std::max(positionSingle, 0)));
    } else {
      WriteSmallLengths(positionLen, positionCountBits_, -1);
    }

    for (size_t i = 0; i < count; ++i) {
      const Token& t = tokens[i];
      out_.Put(literalLen[t.code], literalCode[t.code]);
      if (t.code < 256) continue;
      int p = BitLength(t.offset);
      out_.Put(positionLen[p], positionCode[p]);
      if (p > 1) out_.Put(p - 1, t.offset);
    }
  }

private:
  static int SingleSymbol(const std::vector<uint32_t>& freq) {
    int found = -1;
    for (size_t i = 0; i < freq.size(); ++i) {
      if (freq[i] == 0) continue;
      if (found >= 0) return -1;
      found = static_cast<int>(i);
    }
    return found;
  }

  // The literal/length code lengths go through a second code whose symbols
  // are 0 (one zero), 1 (3-18 zeros), 2 (20 or more zeros) and n + 2 (a length n).
  void WriteLiteralLengths(const std::vector<uint8_t>& len) {
    int n = kLiteralCodes;
    while (n > 0 && len[n - 1] == 0) --n;
    struct Item {
      uint8_t symbol;
      int extraBits;
      uint32_t extra;
    };
    std::vector<Item> items;
    for (int i = 0; i < n;) {
      if (len[i] != 0) {
        items.push_back({static_cast<uint8_t>(len[i] + 2), 0, 0});
        ++i;
        continue;
      }
      int run = 1;
      while (i + run < n && len[i + run] == 0) ++run;
      i += run;
      while (run > 0) {
        if (run <= 2) {
          items.push_back({0, 0, 0});
          --run;
        } else if (run <= 18) {
          items.push_back({1, 4, static_cast<uint32_t>(run - 3)});
          run = 0;
        } else if (run == 19) {
          items.push_back({0, 0, 0});
          items.push_back({1, 4, 15});
          run = 0;
        } else {
          int take = std::min(run, 20 + 511);
          items.push_back({2, kLiteralCountBits, static_cast<uint32_t>(take - 20)});
          run -= take;
        }
      }
    }
    std::vector<uint32_t> freq(kLengthCodes, 0);
    for (const Item& it : items) ++freq[it.symbol];
    std::vector<uint8_t> tLen = HuffmanLengths::Build(freq, kMaxCodeLength);
    std::vector<uint16_t> tCode = HuffmanLengths::Codes(tLen);
    int single = SingleSymbol(freq);
    if (single >= 0) {
      out_.Put(kLengthCountBits, 0);
      out_.Put(kLengthCountBits, static_cast<uint32_t>(single));
    } else {
      WriteSmallLengths(tLen, kLengthCountBits, 3);
    }
    out_.Put(kLiteralCountBits, static_cast<uint32_t>(n));
    for (const Item& it : items) {
      out_.Put(tLen[it.symbol], tCode[it.symbol]);
      out_.Put(it.extraBits, it.extra);
    }
  }

  // Lengths in three bits, 7 and more as 7 plus a unary tail; after the
  // entry at skipAfter, two bits give a count of zero lengths that follow.
  void WriteSmallLengths(const std::vector<uint8_t>& len, int countBits, int skipAfter) {
    int n = static_cast<int>(len.size());
    while (n > 0 && len[n - 1] == 0) --n;
    out_.Put(countBits, static_cast<uint32_t>(n));
    for (int i = 0; i < n;) {
      int k = len[i++];
      if (k <= 6)
        out_.Put(3, static_cast<uint32_t>(k));
      else
        out_.Put(k - 3, (1u << (k - 3)) - 2);
      if (i == skipAfter) {
        int zeros = 0;
        while (zeros < 3 && i + zeros < n && len[i + zeros] == 0) ++zeros;
        out_.Put(2, static_cast<uint32_t>(zeros));
        i += zeros;
      }
    }
  }

  BitOutput& out_;
  int positionCodes_;
  int positionCountBits_;
};

// Finds matches in a sliding window with hash chains and parses lazily.
class Matcher {
public:
  Matcher(int dictBits, int level)
      : windowSize_(1 << dictBits),
        maxDistance_((1 << dictBits) - 1),
        buffer_(2 * static_cast<size_t>(windowSize_) + 2 * kMaxMatch),
        head_(1 << kHashBits, -1),
        prev_(windowSize_, -1) {
    static constexpr int kChain[10] = {4, 8, 16, 32, 64, 96, 128, 256, 1024, 4096};
    level = std::clamp(level, 1, 9);
    maxChain_ = kChain[level];
    niceLength_ = level >= 8 ? kMaxMatch : level >= 5 ? 128 : 32;
    lazyLimit_ = level >= 6 ? kMaxMatch : 32;
  }

  // Tokenises all input, handing tokens to emit in order.
  template <typename Emit>
  bool Run(const LzhReader& read, uint16_t& crc, uint64_t& total, Emit&& emit) {
    int pos = 0;
    bool matchAvailable = false;
    int prevLen = 0, prevDist = 0;
    for (;;) {
      if (!eof_ && end_ - pos < kMaxMatch + 2) {
        if (!Fill(read, pos, crc, total)) return false;
      }
      int lookahead = end_ - pos;
      if (lookahead <= 0) break;
      if (lookahead >= kMinMatch) Insert(pos);
      int curLen = 0, curDist = 0;
      if (prevLen < lazyLimit_ && lookahead >= kMinMatch) {
        // A good match in hand is only worth a shorter search for a better one.
        int chain = prevLen >= kGoodLength ? maxChain_ / 4 : maxChain_;
        FindMatch(pos, std::min(lookahead, kMaxMatch), chain, curLen, curDist);
        if (curLen == kMinMatch && curDist > kTooFar) curLen = 0;
      }
      if (prevLen >= kMinMatch && curLen <= prevLen) {
        emit(Token{static_cast<uint16_t>(256 + prevLen - kMinMatch), static_cast<uint16_t>(prevDist - 1)});
        int last = pos - 1 + prevLen;
        for (++pos; pos < last; ++pos)
          if (end_ - pos >= kMinMatch) Insert(pos);
        matchAvailable = false;
        prevLen = 0;
      } else if (matchAvailable) {
        emit(Token{buffer_[pos - 1], 0});
        prevLen = curLen;
        prevDist = curDist;
        ++pos;
      } else {
        matchAvailable = true;
        prevLen = curLen;
        prevDist = curDist;
        ++pos;
      }
    }
    if (matchAvailable) emit(Token{buffer_[pos - 1], 0});
    return true;
  }

private:
  uint32_t Hash(int pos) const {
    uint32_t v = buffer_[pos] | (buffer_[pos + 1] << 8) | (buffer_[pos + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(int pos) {
    uint32_t h = Hash(pos);
    prev_[pos & (windowSize_ - 1)] = head_[h];
    head_[h] = pos;
  }

  // The current position is already inserted; its chain starts one back.
  void FindMatch(int pos, int maxLen, int chain, int& bestLen, int& bestDist) {
    bestLen = 0;
    int candidate = prev_[pos & (windowSize_ - 1)];
    const uint8_t* here = buffer_.data() + pos;
    while (candidate >= 0 && pos - candidate <= maxDistance_ && chain-- > 0) {
      const uint8_t* there = buffer_.data() + candidate;
      if (there[bestLen] == here[bestLen] && there[0] == here[0] && there[1] == here[1]) {
        int len = MatchLength(there, here, maxLen);
        if (len > bestLen) {
          bestLen = len;
          bestDist = pos - candidate;
          if (len >= niceLength_ || len >= maxLen) break;
        }
      }
      int next = prev_[candidate & (windowSize_ - 1)];
      if (next >= candidate) break;
      candidate = next;
    }
    if (bestLen < kMinMatch) bestLen = 0;
  }

  // Compares eight bytes at a time; the buffer has room past maxLen.
  static int MatchLength(const uint8_t* a, const uint8_t* b, int maxLen) {
    int len = 0;
    while (std::endian::native == std::endian::little && len + 8 <= maxLen) {
      uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      if (x != y) return len + (__builtin_ctzll(x ^ y) >> 3);
      len += 8;
    }
    while (len < maxLen && a[len] == b[len]) ++len;
    return len;
  }

  bool Fill(const LzhReader& read, int& pos, uint16_t& crc, uint64_t& total) {
    if (end_ == static_cast<int>(buffer_.size())) {
      // Slide by one window; positions before the new start are forgotten.
      std::memmove(buffer_.data(), buffer_.data() + windowSize_, buffer_.size() - windowSize_);
      end_ -= windowSize_;
      pos -= windowSize_;
      for (int& h : head_) h = h >= windowSize_ ? h - windowSize_ : -1;
      for (int& p : prev_) p = p >= windowSize_ ? p - windowSize_ : -1;
    }
    while (end_ < static_cast<int>(buffer_.size())) {
      std::ptrdiff_t got = read(buffer_.data() + end_, buffer_.size() - end_);
      if (got < 0) return false;
      if (got == 0) {
        eof_ = true;
        break;
      }
      crc = Crc16::Update(crc, buffer_.data() + end_, static_cast<size_t>(got));
      total += static_cast<uint64_t>(got);
      end_ += static_cast<int>(got);
    }
    return true;
  }

  int windowSize_;
  int maxDistance_;
  int maxChain_ = 0;
  int niceLength_ = 0;
  int lazyLimit_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<int> head_;
  std::vector<int> prev_;
  int end_ = 0;
  bool eof_ = false;
};

}  // namespace

LzhEncoder::LzhEncoder(LzhMethod method, int level) : dictBits_(DictionaryBits(method)), level_(level) {}

int LzhEncoder::DictionaryBits(LzhMethod method) {
  switch (method) {
    case LzhMethod::Lh6: return 15;
    case LzhMethod::Lh7: return 16;
    default: return 13;
  }
}

LzhEncodeResult LzhEncoder::Encode(const LzhReader& read, const LzhWriter& write) {
  LzhEncodeResult result;
  const int positionCodes = dictBits_ + 1;
  const int positionCountBits = dictBits_ <= 13 ? 4 : 5;
  BitOutput out(write);
  BlockWriter blocks(out, positionCodes, positionCountBits);
  Matcher matcher(dictBits_, level_);

  // Tokens wait here until a block is decided: a chunk joins the current
  // block unless coding the two apart is clearly cheaper.
  std::vector<Token> pending;
  pending.reserve(kMaxBlockTokens + kChunkTokens);
  size_t blockEnd = 0;  // tokens [0, blockEnd) form the current block
  Stats blockStats(positionCodes);
  uint64_t blockBits = 0;
  auto decideChunk = [&](size_t chunkEnd) {
    Stats chunk(positionCodes);
    for (size_t i = blockEnd; i < chunkEnd; ++i) chunk.Add(pending[i]);
    if (blockEnd == 0) {
      blockStats = chunk;
      blockBits = EstimateBits(chunk);
      blockEnd = chunkEnd;
      return;
    }
    Stats joined = blockStats;
    joined.Merge(chunk);
    uint64_t joinedBits = EstimateBits(joined);
    uint64_t chunkBits = EstimateBits(chunk);
    if (joinedBits <= blockBits + chunkBits && chunkEnd <= kMaxBlockTokens) {
      blockStats = joined;
      blockBits = joinedBits;
      blockEnd = chunkEnd;
      return;
    }
    blocks.Write(pending.data(), blockEnd);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(blockEnd));
    blockStats = chunk;
    blockBits = chunkBits;
    blockEnd = chunkEnd - blockEnd;
  };

  bool ok = matcher.Run(read, result.crc, result.originalSize, [&](const Token& t) {
    pending.push_back(t);
    if (pending.size() - blockEnd == kChunkTokens) decideChunk(pending.size());
  });
  if (!ok) return result;
  if (pending.size() > blockEnd) decideChunk(pending.size());
  if (blockEnd > 0) blocks.Write(pending.data(), blockEnd);
  result.ok = out.Finish();
  result.compressedSize = out.Written();
  return result;
}

}  // namespace lzh
