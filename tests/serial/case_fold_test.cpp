#include "serial/case_fold.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace serial {
namespace {

struct UnitCase {
  std::string name;
  char16_t unit;
  char16_t upper;
};

void PrintTo(const UnitCase& c, std::ostream* out) {
  *out << std::hex << "U+" << static_cast<unsigned>(c.unit);
}

class UpperCaseTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UpperCaseTest, MapsOneUnitAsWindowsDoes) {
  EXPECT_EQ(static_cast<unsigned>(UpperCase(GetParam().unit)),
            static_cast<unsigned>(GetParam().upper));
}

INSTANTIATE_TEST_SUITE_P(
    Units, UpperCaseTest,
    ::testing::Values(
        UnitCase{"SmallA", u'a', u'A'}, UnitCase{"SmallZ", u'z', u'Z'},
        UnitCase{"CapitalA", u'A', u'A'}, UnitCase{"Digit", u'7', u'7'},
        UnitCase{"GraveAccentBeforeA", u'`', u'`'}, UnitCase{"BraceAfterZ", u'{', u'{'},
        UnitCase{"AGrave", u'\u00E0', u'\u00C0'}, UnitCase{"Thorn", u'\u00FE', u'\u00DE'},
        UnitCase{"DivisionSign", u'\u00F7', u'\u00F7'},
        // The one small letter of Latin-1 whose capital lies outside it.
        UnitCase{"YDiaeresis", u'\u00FF', u'\u0178'},
        UnitCase{"CapitalYDiaeresis", u'\u0178', u'\u0178'},
        // Unicode maps these to a capital whose small letter is another one;
        // Windows leaves them as they are.
        UnitCase{"MicroSign", u'\u00B5', u'\u00B5'}, UnitCase{"DotlessI", u'\u0131', u'\u0131'},
        UnitCase{"LongS", u'\u017F', u'\u017F'}, UnitCase{"FinalSigma", u'\u03C2', u'\u03C2'},
        UnitCase{"TitleCaseDz", u'\u01C5', u'\u01C5'},
        // No single capital: the upper case of full text is two letters.
        UnitCase{"SharpS", u'\u00DF', u'\u00DF'},
        UnitCase{"NPrecededByApostrophe", u'\u0149', u'\u0149'},
        UnitCase{"ArmenianLigatureEchYiwn", u'\u0587', u'\u0587'},
        UnitCase{"AlphaWithGraveAndYpogegrammeni", u'\u1FB2', u'\u1FB2'},
        // One capital with the iota written beside it, not alpha and iota.
        UnitCase{"AlphaWithYpogegrammeni", u'\u1FB3', u'\u1FBC'},
        UnitCase{"AMacron", u'\u0101', u'\u0100'}, UnitCase{"SmallDzCaron", u'\u01C6', u'\u01C4'},
        UnitCase{"GreekAlpha", u'\u03B1', u'\u0391'},
        UnitCase{"GreekAlphaWithTonos", u'\u03AC', u'\u0386'},
        UnitCase{"GreekOmega", u'\u03C9', u'\u03A9'}, UnitCase{"CyrillicA", u'\u0430', u'\u0410'},
        UnitCase{"CyrillicYa", u'\u044F', u'\u042F'}, UnitCase{"CyrillicIo", u'\u0451', u'\u0401'},
        UnitCase{"ArmenianAyb", u'\u0561', u'\u0531'}, UnitCase{"GeorgianAn", u'\u10D0', u'\u1C90'},
        UnitCase{"GeorgianNuskhuriAn", u'\u2D00', u'\u10A0'},
        UnitCase{"CherokeeSmallA", u'\uAB70', u'\u13A0'},
        UnitCase{"SmallRomanNumeralOne", u'\u2170', u'\u2160'},
        UnitCase{"CircledSmallA", u'\u24D0', u'\u24B6'},
        UnitCase{"FullWidthSmallA", u'\uFF41', u'\uFF21'},
        UnitCase{"FullWidthSmallZ", u'\uFF5A', u'\uFF3A'},
        UnitCase{"HighSurrogate", char16_t{0xD801}, char16_t{0xD801}},
        UnitCase{"LowSurrogateOfSmallDeseretLetter", char16_t{0xDC28}, char16_t{0xDC28}},
        UnitCase{"LastUnit", u'\uFFFF', u'\uFFFF'}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

TEST(CaseFold, AnUpperCaseIsItsOwnUpperCase) {
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const char16_t upper = UpperCase(static_cast<char16_t>(unit));
    ASSERT_EQ(static_cast<unsigned>(UpperCase(upper)), static_cast<unsigned>(upper))
        << std::hex << "U+" << static_cast<unsigned>(unit);
  }
}

TEST(CaseFold, FoldedCaseMapsEachUtf16UnitAndKeepsSurrogatePairs) {
  EXPECT_EQ(FoldedCase("aÿß\xF0\x90\x90\xA8ｚ"), u"A\u0178\u00DF\xD801\xDC28\uFF3A");
  EXPECT_EQ(FoldedCase(""), u"");
}

TEST(CaseFold, SameSerialIgnoresCaseAsWindowsDoes) {
  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  const Pair pairs[] = {
      {"abcdef0123456789", "ABCDEF0123456789", true},
      {"abcdef0123456789", "ABCDEF012345678", false},
      {"ÿäöü", "ŸÄÖÜ", true},
      {"серийный номер", "СЕРИЙНЫЙ НОМЕР", true},
      {"αβγ ᾳ", "ΑΒΓ ᾼ", true},
      {"ᾳ", "ΑΙ", false},
      {"ＡＢＣ", "ａｂｃ", true},
      {"ABC", "ａｂｃ", false},
      {"ABC", "АВС", false},  // Cyrillic look-alikes are other letters
      {"i", "I", true},
      {"ı", "I", false},
      {"ſ", "S", false},
      {"µ", "Μ", false},
      {"straße", "STRASSE", false},
      {"straße", "STRAßE", true},
      // Windows compares UTF-16 units: a character beyond the BMP keeps its case.
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8", true},
      {"", "", true},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(SameSerial(pair.a, pair.b), pair.same) << pair.a << " / " << pair.b;
    EXPECT_EQ(SameSerial(pair.b, pair.a), pair.same) << pair.b << " / " << pair.a;
    // The ledger's comparison against a serial folded once says the same.
    EXPECT_EQ(IsFolded(pair.a, FoldedCase(pair.b)), pair.same) << pair.a << " / " << pair.b;
    EXPECT_EQ(IsFolded(pair.b, FoldedCase(pair.a)), pair.same) << pair.b << " / " << pair.a;
  }
  // An ASCII start that agrees, then a character beyond ASCII, or a text
  // longer or shorter than the folded one.
  EXPECT_TRUE(IsFolded("abcä", FoldedCase("ABCÄ")));
  EXPECT_FALSE(IsFolded("abcä", FoldedCase("ABCÖ")));
  EXPECT_FALSE(IsFolded("abcd", FoldedCase("ABC")));
  EXPECT_FALSE(IsFolded("ab", FoldedCase("ABC")));
  EXPECT_FALSE(IsFolded("abc", FoldedCase("ABCÄ")));
}

}  // namespace
}  // namespace serial
