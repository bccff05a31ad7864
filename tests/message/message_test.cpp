// The filling of the messages' named places.
#include "message/message.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace message {
namespace {

TEST(Message, FillPutsEachValueInItsPlaceAndNothingElse) {
  struct Case {
    const char* text;
    std::vector<Field> fields;
    const char* filled;
  };
  const Case cases[] = {
      {"Die Datei \"{path}\" in {path}", {{"path", "a/b"}}, "Die Datei \"a/b\" in a/b"},
      {"{a}{b}", {{"a", "1"}, {"b", "2"}}, "12"},
      // A value is never read for places of its own: a serial with braces.
      {"Seriennummer {serial}",
       {{"serial", "{serial}{x}"}, {"x", "!"}},
       "Seriennummer {serial}{x}"},
      // A place no field names stays, so that a test of the message sees it.
      {"{missing} bleibt", {{"other", "x"}}, "{missing} bleibt"},
      // The field given last wins: a caller's value over a default.
      {"{name}", {{"name", "Vorgabe"}, {"name", "eigener"}}, "eigener"},
      {"offen { und } zu {", {}, "offen { und } zu {"},
      {"{}", {{"", "leer"}}, "leer"},
      {"", {{"a", "b"}}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fill(c.text, std::span<const Field>(c.fields)), c.filled) << c.text;
  }
}

TEST(Message, NumbersAreWrittenWithTheirDigitsAndPadding) {
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex(0x1B, 2), "1B");
  EXPECT_EQ(Hex(0x7, 2), "07");
  EXPECT_EQ(Hex(0x202E, 4), "202E");
  EXPECT_EQ(Hex(0xE0001, 8), "000E0001");
  EXPECT_EQ(Hex(0xC000013A, 8), "C000013A");
  EXPECT_EQ(Hex(0xFFFFFFFFFFFFFFFFULL), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Hex(0x12345, 4), "12345") << "more digits than asked for are kept";
  EXPECT_EQ(Decimal(0), "0");
  EXPECT_EQ(Decimal(2026, 4), "2026");
  EXPECT_EQ(Decimal(5, 2), "05");
  EXPECT_EQ(Decimal(9, 2, ' '), " 9");
  EXPECT_EQ(Decimal(18446744073709551615ULL), "18446744073709551615");
}

}  // namespace
}  // namespace message
