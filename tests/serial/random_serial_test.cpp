#include "serial/random_serial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace serial {
namespace {

// Yields chosen numbers and records each bound asked for.
class ScriptedSource final : public RandomSource {
 public:
  explicit ScriptedSource(std::vector<std::uint32_t> values, std::uint32_t filler = 0)
      : values_(values.begin(), values.end()), filler_(filler) {}
  void Reseed() override { ++reseeds; }
  std::uint32_t Draw(std::uint32_t bound) override {
    bounds.push_back(bound);
    std::uint32_t value = filler_;
    if (!values_.empty()) {
      value = values_.front();
      values_.pop_front();
    }
    EXPECT_LT(value, bound) << "scripted value outside the bound";
    return value;
  }
  std::vector<std::uint32_t> bounds;
  int reseeds = 0;

 private:
  std::deque<std::uint32_t> values_;
  std::uint32_t filler_;
};

struct DrawCase {
  const char* name;
  int type;
  std::vector<std::uint32_t> draws;
  std::uint32_t filler;  // what follows the scripted draws
  std::string serial;
  std::vector<std::uint32_t> bounds;
};

std::vector<std::uint32_t> Repeat(std::uint32_t bound, int count) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(count), bound);
}

std::vector<std::uint32_t> Concat(std::vector<std::uint32_t> a,
                                  const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class RandomSerialTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(RandomSerialTest, DrawsWithTheContractedBoundsInOrder) {
  const DrawCase& c = GetParam();
  ScriptedSource source(c.draws, c.filler);
  EXPECT_EQ(MakeRandomSerial(c.type, source), c.serial);
  EXPECT_EQ(source.bounds, c.bounds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RandomSerialTest,
    ::testing::Values(DrawCase{"DecimalFourLargeNumbers",
                               Decimal,
                               {1000, 2000, 3000, 9998},
                               0,
                               "1000200030009998",
                               Repeat(9999, 4)},
                      DrawCase{"DecimalZerosThenTwelveDigits",
                               Decimal,
                               {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2},
                               0,
                               "0000123456789012",
                               Concat(Repeat(9999, 4), Repeat(10, 12))},
                      DrawCase{"DecimalShortNumbersThenSixDigits",
                               Decimal,
                               {5, 12, 345, 6789, 9, 8, 7, 6, 5, 4},
                               0,
                               "5123456789987654",
                               Concat(Repeat(9999, 4), Repeat(10, 6))},
                      DrawCase{"HexadecimalWithLeadingZerosAndCapitals",
                               Hexadecimal,
                               {0, 255, 4096, 65535},
                               0,
                               "000000FF1000FFFF",
                               Repeat(65536, 4)},
                      DrawCase{"LettersDiscardBelow65",
                               Letters,
                               {0, 64, 65, 90},
                               77,
                               "AZMMMMMMMMMMMMMM",
                               Repeat(91, 18)},
                      DrawCase{"LettersAndDigitsDiscardTheGaps",
                               LettersAndDigits,
                               {47, 58, 64, 48, 57, 65, 90},
                               49,
                               "09AZ111111111111",
                               Repeat(91, 19)},
                      DrawCase{"NoTypeDrawsNothing", -1, {}, 0, "", {}},
                      DrawCase{"IndexBeyondTheItemsDrawsNothing", 4, {}, 0, "", {}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

std::uint64_t clockReading = 0;
std::uint64_t FakeClock() { return clockReading; }
std::uint64_t NoEntropy() { return 0; }

TEST(ClockRandomSource, ItsSerialDependsOnTheReadingsAtTheReseedOnly) {
  ClockRandomSource source(&FakeClock, &NoEntropy);
  std::string serials[3];
  for (std::uint64_t reading : {42u, 42u, 43u}) {
    clockReading = reading;
    source.Reseed();
    static int n = 0;
    serials[n++ % 3] = MakeRandomSerial(Hexadecimal, source);
  }
  EXPECT_EQ(serials[0], serials[1]) << "the same clock value gives the same serial";
  EXPECT_NE(serials[1], serials[2]);
}

TEST(ClockRandomSource, DrawsStayWithinTheBoundAndCoverEveryValue) {
  ClockRandomSource source(&platform::HighResolutionClock, &platform::SystemRandom64);
  source.Reseed();
  for (std::uint32_t bound : {1u, 2u, 10u, 91u, 9999u}) {
    std::map<std::uint32_t, int> seen;
    for (int i = 0; i < 200000; ++i) {
      const std::uint32_t value = source.Draw(bound);
      ASSERT_LT(value, bound);
      ++seen[value];
    }
    if (bound <= 91) {
      EXPECT_EQ(seen.size(), bound) << "bound " << bound;
    }
  }
}

TEST(ClockRandomSource, IsUniformForABoundThatDoesNotDivideTheRange) {
  // 3 * 2^30 + 1 splits 2^32 unevenly: a plain modulo would make the values
  // below 2^30 - 3 twice as likely as the rest, and a multiply-and-shift
  // would favour some values too. Compare the lower and upper thirds.
  ClockRandomSource source(&platform::HighResolutionClock, &platform::SystemRandom64);
  source.Reseed();
  const std::uint32_t bound = 3u * (1u << 30) + 1u;
  int low = 0;
  const int draws = 300000;
  for (int i = 0; i < draws; ++i) {
    if (source.Draw(bound) < bound / 3) ++low;
  }
  // Expected a third; a modulo bias would give about a half.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.01);
}

TEST(ClockRandomSource, TwoGenerationsRightAfterEachOtherDiffer) {
  ClockRandomSource source(&platform::HighResolutionClock, &platform::SystemRandom64);
  source.Reseed();
  const std::string first = MakeRandomSerial(Hexadecimal, source);
  source.Reseed();
  const std::string second = MakeRandomSerial(Hexadecimal, source);
  EXPECT_NE(first, second);
}

TEST(ClockRandomSource, EveryTypeGivesSixteenCharactersOfItsAlphabet) {
  const std::map<int, std::string> alphabets{
      {Decimal, "0123456789"},
      {Hexadecimal, "0123456789ABCDEF"},
      {Letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {LettersAndDigits, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"}};
  ClockRandomSource source(&platform::HighResolutionClock, &platform::SystemRandom64);
  for (const auto& [type, alphabet] : alphabets) {
    for (int i = 0; i < 200; ++i) {
      source.Reseed();
      const std::string serial = MakeRandomSerial(type, source);
      ASSERT_EQ(serial.size(), 16u);
      ASSERT_EQ(serial.find_first_not_of(alphabet), std::string::npos) << serial;
    }
  }
}

}  // namespace
}  // namespace serial
