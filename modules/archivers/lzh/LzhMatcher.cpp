#include "modules/archivers/lzh/LzhMatcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "modules/archivers/lzh/Crc16.h"

namespace lzh {

namespace {

constexpr int kHashBits = 16;
// A three-byte match further away than this costs more than three literals.
constexpr int kTooFar = 4096;
// A match in hand this long is only worth a shorter search for a better one.
constexpr int kGoodLength = 32;

}  // namespace

LzhMatcher::LzhMatcher(int dictBits, int level)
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

void LzhMatcher::Reset() {
  // Chains are reached only through the heads, so stale links are harmless.
  std::fill(head_.begin(), head_.end(), -1);
  end_ = 0;
  eof_ = false;
  pos_ = 0;
  insertedTo_ = -1;
  matchAvailable_ = false;
  prevLen_ = 0;
  prevDist_ = 0;
  done_ = false;
  crc_ = 0;
  total_ = 0;
}

bool LzhMatcher::Next(const LzhReader& read, std::vector<LzhToken>& out, size_t max) {
  for (size_t added = 0; added < max && !done_;) {
    if (!eof_ && end_ - pos_ < kMaxMatch + 2 && !Fill(read))
      return false;
    const int lookahead = end_ - pos_;
    if (lookahead <= 0) {
      if (matchAvailable_)
        out.push_back({buffer_[pos_ - 1], 0});
      matchAvailable_ = false;
      done_ = true;
      break;
    }
    if (lookahead >= kMinMatch && pos_ > insertedTo_)
      Insert(pos_);
    int curLen = 0, curDist = 0;
    if (prevLen_ < lazyLimit_ && lookahead >= kMinMatch) {
      FindMatch(pos_, std::min(lookahead, kMaxMatch), prevLen_ >= kGoodLength ? maxChain_ / 4 : maxChain_, curLen,
                curDist);
      if (curLen == kMinMatch && curDist > kTooFar)
        curLen = 0;
    }
    if (prevLen_ >= kMinMatch && curLen <= prevLen_ && prevLen_ < lazyLimit_ && lookahead > kMinMatch) {
      // One step further: a match two bytes on that is longer by more than
      // the two literals it costs beats the one in hand.
      Insert(pos_ + 1);
      int nextLen = 0, nextDist = 0;
      FindMatch(pos_ + 1, std::min(lookahead - 1, kMaxMatch), maxChain_ / 2, nextLen, nextDist);
      insertedTo_ = pos_ + 1;
      if (nextLen > prevLen_ + 1) {
        out.push_back({buffer_[pos_ - 1], 0});
        out.push_back({buffer_[pos_], 0});
        added += 2;
        pos_ += 2;
        prevLen_ = nextLen;
        prevDist_ = nextDist;
        matchAvailable_ = true;
        continue;
      }
    }
    if (prevLen_ >= kMinMatch && curLen <= prevLen_) {
      // The match found one position back wins; skip over it.
      out.push_back({static_cast<uint16_t>(256 + prevLen_ - kMinMatch), static_cast<uint16_t>(prevDist_ - 1)});
      ++added;
      const int last = pos_ - 1 + prevLen_;
      for (++pos_; pos_ < last; ++pos_)
        if (end_ - pos_ >= kMinMatch && pos_ > insertedTo_)
          Insert(pos_);
      matchAvailable_ = false;
      prevLen_ = 0;
      continue;
    }
    if (matchAvailable_) {
      out.push_back({buffer_[pos_ - 1], 0});
      ++added;
    }
    matchAvailable_ = true;
    prevLen_ = curLen;
    prevDist_ = curDist;
    ++pos_;
  }
  return true;
}

uint32_t LzhMatcher::Hash(int pos) const {
  uint32_t v = buffer_[pos] | (buffer_[pos + 1] << 8) | (buffer_[pos + 2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

void LzhMatcher::Insert(int pos) {
  uint32_t h = Hash(pos);
  prev_[pos & (windowSize_ - 1)] = head_[h];
  head_[h] = pos;
}

// The current position is already inserted; its chain starts one back.
void LzhMatcher::FindMatch(int pos, int maxLen, int chain, int& bestLen, int& bestDist) const {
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
        if (len >= niceLength_ || len >= maxLen)
          break;
      }
    }
    int next = prev_[candidate & (windowSize_ - 1)];
    if (next >= candidate)
      break;
    candidate = next;
  }
  if (bestLen < kMinMatch)
    bestLen = 0;
}

// Compares eight bytes at a time where the byte order allows it.
int LzhMatcher::MatchLength(const uint8_t* a, const uint8_t* b, int maxLen) {
  int len = 0;
  while (std::endian::native == std::endian::little && len + 8 <= maxLen) {
    uint64_t x, y;
    std::memcpy(&x, a + len, 8);
    std::memcpy(&y, b + len, 8);
    if (x != y)
      return len + (__builtin_ctzll(x ^ y) >> 3);
    len += 8;
  }
  while (len < maxLen && a[len] == b[len])
    ++len;
  return len;
}

bool LzhMatcher::Fill(const LzhReader& read) {
  if (end_ == static_cast<int>(buffer_.size())) {
    // Slide by one window; positions before the new start are forgotten.
    std::memmove(buffer_.data(), buffer_.data() + windowSize_, buffer_.size() - windowSize_);
    end_ -= windowSize_;
    pos_ -= windowSize_;
    insertedTo_ -= windowSize_;
    for (int& h : head_)
      h = h >= windowSize_ ? h - windowSize_ : -1;
    for (int& p : prev_)
      p = p >= windowSize_ ? p - windowSize_ : -1;
  }
  while (end_ < static_cast<int>(buffer_.size())) {
    std::ptrdiff_t got = read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0)
      return false;
    if (got == 0) {
      eof_ = true;
      break;
    }
    crc_ = Crc16::Update(crc_, buffer_.data() + end_, static_cast<size_t>(got));
    total_ += static_cast<uint64_t>(got);
    end_ += static_cast<int>(got);
  }
  return true;
}

}  // namespace lzh
