#include "firmware/intel_hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace firmware {
namespace {

// One record line with its length and checksum worked out, without the line
// end.
std::string Record(std::uint16_t address, std::uint8_t type, std::string_view data) {
  std::string bytes;
  bytes += static_cast<char>(data.size());
  bytes += static_cast<char>(address >> 8);
  bytes += static_cast<char>(address & 0xFF);
  bytes += static_cast<char>(type);
  bytes += data;
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<unsigned char>(c);
  bytes += static_cast<char>((0x100 - sum % 0x100) % 0x100);
  std::string line = ":";
  for (char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
    line += digits;
  }
  return line;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::string kEnd = Record(0, 0x01, "");

using Runs = std::vector<std::pair<std::uint32_t, std::string>>;

struct ImageCase {
  const char* name;
  std::string text;
  Runs runs;
};

class DecodeIntelHexTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(DecodeIntelHexTest, GivesTheRunsOfMemoryTheFileFills) {
  const auto decoded = DecodeIntelHex(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<HexImage>(decoded)) << std::get<std::string>(decoded);
  EXPECT_EQ(std::get<HexImage>(decoded).runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeIntelHexTest,
    ::testing::Values(
        ImageCase{"HandWrittenRecordsWithCrLf",
                  ":07010000534E2D3030343264\r\n:0201070000FFF7\r\n:00000001FF\r\n",
                  {{0x0100, std::string("SN-0042\0\xFF", 9)}}},
        ImageCase{"LowerCaseDigitsBlankLinesAndNoFinalLineEnd",
                  "\n:07010000534e2d3030343264\n\n   \r\n:00000001ff",
                  {{0x0100, "SN-0042"}}},
        ImageCase{
            "ExtendedLinearAddressAbove64K",
            Lines({Record(0x0000, 0x04, std::string("\x00\x01", 2)), Record(0x0020, 0x00, "AB"),
                   Record(0x0000, 0x04, std::string("\x12\x34", 2)), Record(0xFFFF, 0x00, "CD"),
                   kEnd}),
            {{0x10020, "AB"}, {0x1234FFFF, "CD"}}},
        ImageCase{
            "ExtendedSegmentAddressTimesSixteen",
            Lines({Record(0x0000, 0x02, std::string("\x10\x00", 2)), Record(0x0100, 0x00, "AB"),
                   Record(0x0000, 0x02, std::string("\x12\x34", 2)), Record(0x0005, 0x00, "CD"),
                   kEnd}),
            {{0x10100, "AB"}, {0x12345, "CD"}}},
        ImageCase{"SegmentOffsetWrapsWithinTheSegment",
                  Lines({Record(0x0000, 0x02, std::string("\x10\x00", 2)),
                         Record(0xFFFE, 0x00, "ABCD"), kEnd}),
                  {{0x10000, "CD"}, {0x1FFFE, "AB"}}},
        ImageCase{"LinearAddressRunsOnPastTheOffsetsTop",
                  Lines({Record(0xFFFE, 0x00, "ABCD"), kEnd}),
                  {{0xFFFE, "ABCD"}}},
        ImageCase{"LinearAddressWrapsAtTheTopOfMemory",
                  Lines({Record(0x0000, 0x04, "\xFF\xFF"), Record(0xFFFE, 0x00, "ABCD"), kEnd}),
                  {{0x00000000, "CD"}, {0xFFFFFFFE, "AB"}}},
        ImageCase{
            "AdjacentRecordsAcrossA64KBaseMergeIntoOneRun",
            Lines({Record(0xFFFC, 0x00, "ABCD"), Record(0x0000, 0x04, std::string("\x00\x01", 2)),
                   Record(0x0000, 0x00, "EF"), kEnd}),
            {{0xFFFC, "ABCDEF"}}},
        ImageCase{"RecordsOutOfOrderAreSortedAndMerged",
                  Lines({Record(0x0200, 0x00, "XY"), Record(0x0004, 0x00, "EFGH"),
                         Record(0x0000, 0x00, "ABCD"), kEnd}),
                  {{0x0000, "ABCDEFGH"}, {0x0200, "XY"}}},
        ImageCase{"RecordFillingAGapJoinsBothNeighbours",
                  Lines({Record(0x0000, 0x00, "AB"), Record(0x0004, 0x00, "EF"),
                         Record(0x0002, 0x00, "CD"), kEnd}),
                  {{0x0000, "ABCDEF"}}},
        ImageCase{"LaterRecordOverwritesEarlierBytes",
                  Lines({Record(0x0010, 0x00, "SN-0000"), Record(0x000E, 0x00, "xxSN-12"),
                         Record(0x0030, 0x00, "AB"), Record(0x002F, 0x00, "1234"), kEnd}),
                  {{0x000E, "xxSN-1200"}, {0x002F, "1234"}}},
        ImageCase{"ALaterRecordOverwritesWhateverTheOrderOfAddresses",
                  Lines({Record(0x000E, 0x00, "xxSN-12"), Record(0x0010, 0x00, "SN-0000"),
                         Record(0x0008, 0x00, "abcdefgh"), kEnd}),
                  {{0x0008, "abcdefghSN-0000"}}},
        ImageCase{"StartAddressRecordsAreIgnored",
                  Lines({Record(0x0000, 0x03, std::string("\x00\x00\x01\x00", 4)),
                         Record(0x0000, 0x05, std::string("\x00\x01\x00\x00", 4)),
                         Record(0x0040, 0x00, "AB"), kEnd}),
                  {{0x0040, "AB"}}},
        ImageCase{"NothingAfterTheEndRecordIsRead",
                  Lines({Record(0x0000, 0x00, "AB"), kEnd, Record(0x0002, 0x00, "CD"),
                         "kein Datensatz", ":0100000041BF"}),
                  {{0x0000, "AB"}}},
        ImageCase{"OnlyAnEndRecordIsAnEmptyImage", Lines({kEnd}), {}}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

struct FaultCase {
  const char* name;
  std::string text;
  const char* message;
};

class DecodeIntelHexFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DecodeIntelHexFaultTest, NamesTheLineAndWhatIsWrong) {
  const auto decoded = DecodeIntelHex(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
  EXPECT_EQ(std::get<std::string>(decoded), GetParam().message);
}

const std::string kData = Record(0x0000, 0x00, "AB");

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeIntelHexFaultTest,
    ::testing::Values(
        FaultCase{"ChecksumWrong", Lines({kData, kData, ":0100000041BF", kEnd}),
                  "Zeile 3: Prüfsumme falsch"},
        FaultCase{"LineWithoutColon", Lines({kData, "0100000041BE", kEnd}),
                  "Zeile 2: kein Datensatz"},
        FaultCase{"NonHexCharacter", Lines({kData, ":01000000G1BE", kEnd}),
                  "Zeile 2: kein Datensatz"},
        FaultCase{"TrailingSpace", Lines({kData, ":0100000041BE ", kEnd}),
                  "Zeile 2: kein Datensatz"},
        FaultCase{"CountByteLargerThanTheData",
                  Lines({kData, kData, "", kData, ":0200000041BD", kEnd}),
                  "Zeile 5: Länge stimmt nicht"},
        FaultCase{"CountByteSmallerThanTheData", Lines({":000000004100", kEnd}),
                  "Zeile 1: Länge stimmt nicht"},
        FaultCase{"OddNumberOfDigits", Lines({":0100000041B", kEnd}),
                  "Zeile 1: Länge stimmt nicht"},
        FaultCase{"TooShortForARecord", Lines({":00", kEnd}), "Zeile 1: Länge stimmt nicht"},
        FaultCase{"ExtendedAddressOfOneByte", Lines({Record(0x0000, 0x04, "A"), kEnd}),
                  "Zeile 1: Länge stimmt nicht"},
        FaultCase{"EndRecordWithData", Lines({Record(0x0000, 0x01, "A")}),
                  "Zeile 1: Länge stimmt nicht"},
        FaultCase{
            "UnknownRecordType",
            Lines({kData, kData, kData, kData, kData, kData, Record(0x0000, 0x06, "AB"), kEnd}),
            "Zeile 7: unbekannter Satztyp 06"},
        FaultCase{"UnknownRecordTypeInCapitals", Lines({Record(0x0000, 0xAB, ""), kEnd}),
                  "Zeile 1: unbekannter Satztyp AB"},
        FaultCase{"NoEndRecord", Lines({kData, kData}), "kein Endesatz"},
        FaultCase{"EmptyText", "", "kein Endesatz"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

struct NeedleCase {
  const char* name;
  std::string text;
  std::string needle;
  bool found;
};

class ImageHoldsTest : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(ImageHoldsTest, FindsTheNeedleOnlyInsideOneRun) {
  const auto decoded = DecodeIntelHex(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<HexImage>(decoded)) << std::get<std::string>(decoded);
  EXPECT_EQ(ImageHolds(std::get<HexImage>(decoded), GetParam().needle), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageHoldsTest,
    ::testing::Values(
        NeedleCase{"InsideOneRecord", Lines({Record(0x0100, 0x00, "--SN1234--"), kEnd}), "SN1234",
                   true},
        NeedleCase{"SpanningTwoAdjacentRecords",
                   Lines({Record(0x0100, 0x00, "xxSN12"), Record(0x0106, 0x00, "34xx"), kEnd}),
                   "SN1234", true},
        NeedleCase{"SpanningAGapOfOneByte",
                   Lines({Record(0x0100, 0x00, "xxSN12"), Record(0x0107, 0x00, "34xx"), kEnd}),
                   "SN1234", false},
        NeedleCase{"InMemoryOrderFromRecordsInReverse",
                   Lines({Record(0x0106, 0x00, "34xx"), Record(0x0100, 0x00, "xxSN12"), kEnd}),
                   "SN1234", true},
        NeedleCase{"InFileOrderOnly",
                   Lines({Record(0x0106, 0x00, "34xx"), Record(0x0100, 0x00, "xxSN12"), kEnd}),
                   "34xxxxSN12", false},
        NeedleCase{"OverwrittenBytesAreGone",
                   Lines({Record(0x0100, 0x00, "SN0000"), Record(0x0102, 0x00, "1234"), kEnd}),
                   "SN0000", false},
        NeedleCase{"BytesThatOverwroteAreFound",
                   Lines({Record(0x0100, 0x00, "SN0000"), Record(0x0102, 0x00, "1234"), kEnd}),
                   "SN1234", true},
        NeedleCase{"HoldingAZeroByte", Lines({Record(0x0100, 0x00, std::string("A\0B", 3)), kEnd}),
                   std::string("A\0B", 3), true},
        NeedleCase{"EmptyNeedle", Lines({Record(0x0100, 0x00, "AB"), kEnd}), "", false}),
    [](const ::testing::TestParamInfo<NeedleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace firmware
