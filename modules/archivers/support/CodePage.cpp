/*
 * Decides whether a name is already UTF-8 and converts between UTF-8 and CP932 through iconv. Both
 * directions rest on IsValidUtf8, and the conversion to CP932 is accepted only after
 * LegacyNameToSystem has read the result back to the same name.
 */
#include "modules/archivers/support/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace arc {

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  // Most names are ASCII: eight bytes at a time, the last eight overlapping.
  if (n >= 8) {
    // ASCII bytes have a clear top bit, so OR-ing the words and testing once is enough. For 13
    // bytes the loop covers 0 to 7 and the last word 5 to 12.
    uint64_t any = 0, word;
    for (size_t k = 0; k + 8 <= n; k += 8) {
      std::memcpy(&word, bytes.data() + k, sizeof word);
      any |= word;
    }
    std::memcpy(&word, bytes.data() + n - 8, sizeof word);
    if (((any | word) & 0x8080808080808080ull) == 0)
      return true;
  }
  while (i < n) {
    // Eight ASCII bytes at a time: most names are ASCII.
    if (n - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    int extra;
    // C0 and C1 could only start overlong forms, and bytes above F4 would exceed U+10FFFF, so
    // neither is accepted as a lead byte.
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xc2 && c <= 0xdf)
      extra = 1;
    else if (c >= 0xe0 && c <= 0xef)
      extra = 2;
    else if (c >= 0xf0 && c <= 0xf4)
      extra = 3;
    else
      return false;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n)
        return false;
      const unsigned char d = static_cast<unsigned char>(bytes[i + k]);
      if ((d & 0xc0) != 0x80)
        return false;
    }
    if (extra == 2) {
      const unsigned char d = static_cast<unsigned char>(bytes[i + 1]);
      // After E0 a smaller second byte is an overlong form, after ED a larger one is a surrogate.
      // The four-byte case below likewise bars overlong forms and values past U+10FFFF.
      if ((c == 0xe0 && d < 0xa0) || (c == 0xed && d > 0x9f))
        return false;
    } else if (extra == 3) {
      const unsigned char d = static_cast<unsigned char>(bytes[i + 1]);
      if ((c == 0xf0 && d < 0x90) || (c == 0xf4 && d > 0x8f))
        return false;
    }
    i += extra + 1;
  }
  return true;
}

namespace {

class Converter {
public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts everything, or returns false at the first byte it cannot.
  bool Convert(const std::string& in, std::string& out) {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      return false;
    // Output can outgrow input: a one-byte half-width katakana becomes three UTF-8 bytes. Four per
    // byte leaves room, so one iconv call suffices.
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    if (iconv(handle_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
      return false;
    out.assign(buffer.data(), buffer.size() - dstLeft);
    return true;
  }

private:
  iconv_t handle_;
};

}  // namespace

bool SystemNameToCp932(const std::string& name, std::string& bytes) {
  Converter converter("CP932", "UTF-8");
  // The read-back matters because some CP932 bytes are also valid UTF-8: U+FF82 U+FF61 becomes C2
  // A1, which would be read as U+00A1, so that name is refused.
  return IsValidUtf8(name) && converter.Convert(name, bytes) && LegacyNameToSystem(bytes) == name;
}

std::string LegacyNameToSystem(const std::string& bytes) {
  if (IsValidUtf8(bytes))
    return bytes;
  std::string out;
  Converter converter("UTF-8", "CP932");
  if (converter.Convert(bytes, out))
    return out;
  out.clear();
  static const char hex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // A high byte such as 83 becomes "%83"; ASCII bytes around it stay as they are.
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

}  // namespace arc
