/*
 * Turns a block of tokens into its compressed form: the token count, the Huffman code lengths,
 * then the coded tokens. Write goes over the tokens twice, because the codes depend on counts of
 * the whole block and a reader needs the tables first. LzhTokenStats gathers those counts and can
 * also estimate a block's size without building codes. The order of the Put calls is the format
 * itself, so it must not change.
 */
#include "modules/archivers/lzh/LzhBlockWriter.h"

#include <algorithm>
#include <cmath>

#include "modules/archivers/lzh/HuffmanLengths.h"

namespace lzh {

namespace {

constexpr int kLengthCodes = 19;  // the code-length alphabet
constexpr int kLengthCountBits = 5;
constexpr int kLiteralCountBits = 9;
constexpr int kMaxCodeLength = 16;

// Returns -1 both for no used symbol and for two or more, so a caller that must tell these apart
// has to check further.
int SingleSymbol(const std::vector<uint32_t>& freq) {
  int found = -1;
  for (size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] == 0)
      continue;
    if (found >= 0)
      return -1;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

void LzhTokenStats::Add(const LzhToken& t) {
  ++literal[t.code];
  if (t.code >= 256)
    ++position[BitLength(t.offset)];
}

void LzhTokenStats::Merge(const LzhTokenStats& other) {
  for (size_t i = 0; i < literal.size(); ++i)
    literal[i] += other.literal[i];
  for (size_t i = 0; i < position.size(); ++i)
    position[i] += other.position[i];
}

// Adds f * log2(total / f), the ideal cost of each symbol, and a flat charge per used table entry.
// Two literals seen once each cost 2 * (1 + 4) = 10 bits on top of the fixed 136.
uint64_t LzhTokenStats::EstimateBits() const {
  double bits = 16 + 120;
  auto cost = [&bits](const std::vector<uint32_t>& freq, int perEntry) {
    uint64_t total = 0;
    for (uint32_t f : freq)
      total += f;
    if (total == 0)
      return;
    const double logTotal = std::log2(static_cast<double>(total));
    for (uint32_t f : freq)
      if (f)
        bits += f * (logTotal - std::log2(static_cast<double>(f))) + perEntry;
  };
  cost(literal, 4);
  cost(position, 3);
  for (size_t p = 2; p < position.size(); ++p)
    bits += static_cast<double>(position[p]) * (p - 1);
  return static_cast<uint64_t>(bits);
}

// Position symbols run from 0 to dictBits: 13 gives 14 symbols, which 4 bits can count, and larger
// dictionaries use 5.
LzhBlockWriter::LzhBlockWriter(LzhBitOutput& out, int dictBits)
    : out_(out), positionCodes_(dictBits + 1), positionCountBits_(dictBits <= 13 ? 4 : 5) {}

void LzhBlockWriter::Write(const LzhToken* tokens, size_t count) {
  LzhTokenStats stats(positionCodes_);
  for (size_t i = 0; i < count; ++i)
    stats.Add(tokens[i]);
  std::vector<uint8_t> literalLen = HuffmanLengths::Build(stats.literal, kMaxCodeLength);
  std::vector<uint8_t> positionLen = HuffmanLengths::Build(stats.position, kMaxCodeLength);
  std::vector<uint16_t> literalCode = HuffmanLengths::Codes(literalLen);
  std::vector<uint16_t> positionCode = HuffmanLengths::Codes(positionLen);

  // The count goes out in 16 bits, so a block must not hold more than 65535 tokens.
  out_.Put(16, static_cast<uint32_t>(count));
  int literalSingle = SingleSymbol(stats.literal);
  // A count of 0 says that a single symbol follows in place of a table. The first pair stands for
  // the code-length table, the second for the literal table.
  if (literalSingle >= 0) {
    out_.Put(kLengthCountBits, 0);
    out_.Put(kLengthCountBits, 0);
    out_.Put(kLiteralCountBits, 0);
    out_.Put(kLiteralCountBits, static_cast<uint32_t>(literalSingle));
  } else {
    WriteLiteralLengths(literalLen);
  }
  // A block without matches uses no position symbol; it takes the same short form, with symbol 0.
  int positionSingle = SingleSymbol(stats.position);
  if (positionSingle >= 0 || std::all_of(positionLen.begin(), positionLen.end(), [](uint8_t l) { return l == 0; })) {
    out_.Put(positionCountBits_, 0);
    out_.Put(positionCountBits_, static_cast<uint32_t>(std::max(positionSingle, 0)));
  } else {
    WriteSmallLengths(positionLen, positionCountBits_, -1);
  }

  for (size_t i = 0; i < count; ++i) {
    const LzhToken& t = tokens[i];
    out_.Put(literalLen[t.code], literalCode[t.code]);
    if (t.code < 256)
      continue;
    int p = BitLength(t.offset);
    out_.Put(positionLen[p], positionCode[p]);
    // Put masks the value to p - 1 bits, which drops the top bit that p already implies: offset 5
    // (binary 101) with p = 3 goes out as 01.
    if (p > 1)
      out_.Put(p - 1, t.offset);
  }
}

// The literal/length code lengths go through a second code whose symbols
// are 0 (one zero), 1 (3-18 zeros), 2 (20 or more zeros) and n + 2 (a length n).
void LzhBlockWriter::WriteLiteralLengths(const std::vector<uint8_t>& len) {
  int n = kLiteralCodes;
  while (n > 0 && len[n - 1] == 0)
    --n;
  struct Item {
    uint8_t symbol;
    int extraBits;
    uint32_t extra;
  };
  std::vector<Item> items;
  for (int i = 0; i < n;) {
    if (len[i] != 0) {
      // Lengths 1 to 16 become symbols 3 to 18, the last of the 19 in this alphabet.
      items.push_back({static_cast<uint8_t>(len[i] + 2), 0, 0});
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < n && len[i + run] == 0)
      ++run;
    i += run;
    while (run > 0) {
      // A run of 19 fits neither form, as four extra bits reach only 18 and the nine-bit form
      // starts at 20, so it is split into 1 + 18. A run of 21 becomes symbol 2 with extra 1.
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
  for (const Item& it : items)
    ++freq[it.symbol];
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
void LzhBlockWriter::WriteSmallLengths(const std::vector<uint8_t>& len, int countBits, int skipAfter) {
  int n = static_cast<int>(len.size());
  while (n > 0 && len[n - 1] == 0)
    --n;
  out_.Put(countBits, static_cast<uint32_t>(n));
  for (int i = 0; i < n;) {
    int k = len[i++];
    // Length 6 is sent as 110, 7 as 1110 and 8 as 11110; the closing 0 ends the tail.
    if (k <= 6)
      out_.Put(3, static_cast<uint32_t>(k));
    else
      out_.Put(k - 3, (1u << (k - 3)) - 2);
    // i is at least 1 here, so a skipAfter of -1 turns this count off, as the position table
    // needs.
    if (i == skipAfter) {
      int zeros = 0;
      while (zeros < 3 && i + zeros < n && len[i + zeros] == 0)
        ++zeros;
      out_.Put(2, static_cast<uint32_t>(zeros));
      i += zeros;
    }
  }
}

}  // namespace lzh
