// Random serial numbers of the four types offered in the type choice.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace serial {

// Item index of the type choice. Any other index stands for no type.
enum SerialType : int { Decimal = 0, Hexadecimal = 1, Letters = 2, LettersAndDigits = 3 };

// Each type's name where a script asks for it (--random TYP), and what its
// serials hold where the name alone does not say it (German, for the
// usage), at the type's index.
struct SerialTypeName {
  std::string_view name;
  std::string_view holds;
  // The type's item in the window's choice.
  std::string_view caption;
};
inline constexpr SerialTypeName kSerialTypeNames[] = {
    {"decimal", "", "Dezimal"},
    {"hex", "", "Hexadezimal"},
    {"letters", "Großbuchstaben", "Zeichen"},
    {"letters-digits", "Großbuchstaben und Ziffern", "Zeichen und Ziffern"},
};
static_assert(std::size(kSerialTypeNames) == LettersAndDigits + 1, "every type has its name");

// A source of uniformly distributed integers.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Sets the state afresh; called at the start of every generation.
  virtual void Reseed() = 0;
  // An integer from 0 to bound - 1, each equally likely. bound >= 1.
  virtual std::uint32_t Draw(std::uint32_t bound) = 0;
};

// The program's own source: reseeded from a clock mixed with an entropy
// source, both given by the caller (the system's high-resolution clock and
// random source in the program), drawing without bias.
class ClockRandomSource final : public RandomSource {
 public:
  using Reading = std::uint64_t (*)();
  ClockRandomSource(Reading clock, Reading entropy) : clock_(clock), entropy_(entropy) {}
  void Reseed() override;
  std::uint32_t Draw(std::uint32_t bound) override;

 private:
  Reading clock_;
  Reading entropy_;
  std::uint64_t state_[4] = {1, 2, 3, 4};
  std::uint64_t Next();
};

// The 16-character serial of the given type, drawn from a source that the
// caller has just reseeded. For an index that is no type the result is empty
// and nothing is drawn.
std::string MakeRandomSerial(int type, RandomSource& source);

// Whether an item index names one of the four types.
bool IsSerialType(int type);

}  // namespace serial
