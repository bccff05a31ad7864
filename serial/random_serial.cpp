// The random serials of each type, drawn from the system's random source
// mixed with a clock.
#include "serial/random_serial.h"

#include "message/message.h"
#include "serial/serial_check.h"

namespace serial {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void AppendDecimal(std::string& text, std::uint32_t value) { text += std::to_string(value); }

void AppendHex4(std::string& text, std::uint32_t value) { text += message::Hex(value & 0xFFFF, 4); }

bool IsLetterCode(std::uint32_t code) { return code >= 'A' && code <= 'Z'; }
bool IsDigitCode(std::uint32_t code) { return code >= '0' && code <= '9'; }

// Draws with the bound 91 until `wanted` accepts the code, for each missing character.
template <typename Accept>
std::string DrawCharacters(RandomSource& source, Accept wanted) {
  std::string text;
  while (static_cast<int>(text.size()) < SerialNumberLength) {
    const std::uint32_t code = source.Draw(91);
    if (wanted(code)) text += static_cast<char>(code);
  }
  return text;
}

}  // namespace

void ClockRandomSource::Reseed() {
  std::uint64_t seed = clock_() ^ RotateLeft(entropy_(), 17);
  for (auto& word : state_) word = SplitMix64(seed);
}

// xoshiro256**
std::uint64_t ClockRandomSource::Next() {
  const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

std::uint32_t ClockRandomSource::Draw(std::uint32_t bound) {
  if (bound <= 1) return 0;
  // Rejects the lowest 2^32 mod bound values so that every result is exactly
  // as likely as any other.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
  for (;;) {
    const auto value = static_cast<std::uint32_t>(Next() >> 32);
    if (value >= threshold) return value % bound;
  }
}

bool IsSerialType(int type) {
  return type >= 0 && type < static_cast<int>(std::size(kSerialTypeNames));
}

std::string MakeRandomSerial(int type, RandomSource& source) {
  std::string text;
  switch (type) {
    case Decimal:
      for (int i = 0; i < 4; ++i) AppendDecimal(text, source.Draw(9999));
      while (static_cast<int>(text.size()) < SerialNumberLength) {
        text += static_cast<char>('0' + source.Draw(10));
      }
      break;
    case Hexadecimal:
      for (int i = 0; i < 4; ++i) AppendHex4(text, source.Draw(65536));
      break;
    case Letters:
      text = DrawCharacters(source, IsLetterCode);
      break;
    case LettersAndDigits:
      text =
          DrawCharacters(source, [](std::uint32_t c) { return IsLetterCode(c) || IsDigitCode(c); });
      break;
    default:
      break;
  }
  return text;
}

}  // namespace serial
