// The SHA-256 digest (FIPS 180-4) of a byte string, at once or built up
// piece by piece, written as lower-case hexadecimal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace firmware {

// The digest of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// A digest of bytes that arrive in pieces: the pieces may have any size, and
// the digest is the same as that of all of them joined.
class Sha256 {
 public:
  // Appends `bytes` to the message; an empty piece changes nothing.
  void Add(std::string_view bytes);

  // The digest of everything added so far as 64 lower-case hex digits. The
  // object is left as it was: more may be added and digested again.
  std::string HexDigest() const;

 private:
  static constexpr std::size_t kBlockSize = 64;

  std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<unsigned char, kBlockSize> block_{};
  std::size_t blockFill_ = 0;    // bytes waiting in block_
  std::uint64_t byteCount_ = 0;  // bytes added in all
};

}  // namespace firmware
