#include "serial/serial_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/test_support.h"

namespace serial {
namespace {

struct LengthCase {
  std::string name;
  std::string text;
  SerialLengthState state;
  int missing;
  std::string status;
  StatusColour colour;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << "[" << c.text << "]"; }

class SerialCheckTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SerialCheckTest, JudgesLengthAndFormatsStatus) {
  const LengthCase& c = GetParam();
  const SerialLengthCheck check = CheckSerialLength(c.text);
  EXPECT_EQ(check.state, c.state);
  if (c.state != SerialLengthState::TooLong) {
    EXPECT_EQ(check.missing, c.missing);
  }
  const SerialStatus status = FormatSerialStatus(check.state, check.missing);
  EXPECT_EQ(status.text, c.status);
  EXPECT_EQ(status.colour, c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialCheckTest,
    ::testing::Values(
        LengthCase{"Empty", "", SerialLengthState::TooShort, 16, "(noch 16 Zeichen)",
                   StatusColour::Red},
        LengthCase{"OneCharacter", "A", SerialLengthState::TooShort, 15, "(noch 15 Zeichen)",
                   StatusColour::Red},
        LengthCase{"FifteenCharacters", std::string(15, '7'), SerialLengthState::TooShort, 1,
                   "(noch 1 Zeichen)", StatusColour::Red},
        LengthCase{"SixteenHexDigits", "0123456789ABCDEF", SerialLengthState::Exact, 0, "(OK)",
                   StatusColour::Black},
        LengthCase{"SixteenBlanks", std::string(16, ' '), SerialLengthState::Exact, 0, "(OK)",
                   StatusColour::Black},
        LengthCase{"SixteenSmallLetters", "abcdefghijklmnop", SerialLengthState::Exact, 0, "(OK)",
                   StatusColour::Black},
        // Umlauts and the euro sign are several UTF-8 bytes but one character each.
        LengthCase{"SixteenWithUmlautsAndEuro", "äöüÄÖÜß€12345678", SerialLengthState::Exact, 0,
                   "(OK)", StatusColour::Black},
        LengthCase{"ThreeUmlauts", "äöü", SerialLengthState::TooShort, 13, "(noch 13 Zeichen)",
                   StatusColour::Red},
        LengthCase{"SeventeenCharacters", std::string(17, 'X'), SerialLengthState::TooLong, -1,
                   "(max. 16 Zeichen!)", StatusColour::Red},
        LengthCase{"FourThousandCharacters", std::string(4000, 'X'), SerialLengthState::TooLong,
                   -3984, "(max. 16 Zeichen!)", StatusColour::Red}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

TEST(SerialCheck, CountsUtf16UnitsSoACharacterBeyondTheBmpCountsTwice) {
  // U+1F600 is a surrogate pair in UTF-16, the unit a USB string descriptor uses.
  EXPECT_EQ(CheckSerialLength("\xF0\x9F\x98\x80" + std::string(14, 'A')).state,
            SerialLengthState::Exact);
}

}  // namespace
}  // namespace serial
