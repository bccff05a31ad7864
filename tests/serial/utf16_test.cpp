#include "serial/utf16.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(Utf16, DecodesEachLengthOfUtf8Sequence) {
  EXPECT_EQ(ToUtf16("A"), u"A");
  EXPECT_EQ(ToUtf16("ä"), u"\u00E4");
  EXPECT_EQ(ToUtf16("€"), u"\u20AC");
  EXPECT_EQ(ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
}

TEST(Utf16, BrokenSequencesBecomeOneReplacementPerByteAndNeverReadPastTheEnd) {
  EXPECT_EQ(ToUtf16("\xC3"), u"\uFFFD");            // cut off at the end
  EXPECT_EQ(ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // cut off inside
  EXPECT_EQ(ToUtf16("\xFF"
                    "A"),
            u"\uFFFD"
            u"A");
  EXPECT_EQ(ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form of '/'
  EXPECT_EQ(Utf16Length(""), 0u);
}

}  // namespace
}  // namespace serial
