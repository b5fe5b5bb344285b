#pragma once
// Turns input bytes into literals and matches: a sliding window of twice the
// dictionary, hash chains over three-byte strings and lazy evaluation two
// positions deep (a match is taken only when none of the next two positions
// has a clearly longer one). Computes the CRC-16 and size of the input on
// the way.
// Threading: one encoder's private object.

#include <cstdint>
#include <vector>

#include "modules/archivers/lzh/LzhEncoder.h"
#include "modules/archivers/lzh/LzhToken.h"

namespace lzh {

class LzhMatcher {
public:
  LzhMatcher(int dictBits, int level);
  // Starts over on new input, keeping the allocations.
  void Reset();

  // Appends up to max tokens; false on a read error. Done() tells when
  // the input is used up and every token was handed out.
  bool Next(const LzhReader& read, std::vector<LzhToken>& out, size_t max);
  bool Done() const { return done_; }
  uint16_t Crc() const { return crc_; }
  uint64_t InputSize() const { return total_; }

private:
  uint32_t Hash(int pos) const;
  void Insert(int pos);
  void FindMatch(int pos, int maxLen, int chain, int& bestLen, int& bestDist) const;
  static int MatchLength(const uint8_t* a, const uint8_t* b, int maxLen);
  bool Fill(const LzhReader& read);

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
  // Parse state between calls.
  int pos_ = 0;
  int insertedTo_ = -1;  // last position whose string is in the chains
  bool matchAvailable_ = false;
  int prevLen_ = 0;
  int prevDist_ = 0;
  bool done_ = false;
  uint16_t crc_ = 0;
  uint64_t total_ = 0;
};

}  // namespace lzh
