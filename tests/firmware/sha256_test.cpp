#include "firmware/sha256.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace firmware {
namespace {

std::string EveryByteValueOnce() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

struct KnownDigest {
  const char* name;
  std::string message;
  const char* digest;
};

class Sha256KnownDigestTest : public ::testing::TestWithParam<KnownDigest> {};

TEST_P(Sha256KnownDigestTest, GivesThePublishedDigest) {
  EXPECT_EQ(Sha256Hex(GetParam().message), GetParam().digest);
}

// The first four are the published test vectors; the others were taken from
// an independent tool and hold the lengths on either side of the point where
// the padding needs a block of its own, and bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256KnownDigestTest,
    ::testing::Values(
        KnownDigest{"Empty", "",
                    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownDigest{"Abc", "abc",
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        KnownDigest{"FiftySixLettersOf448Bits",
                    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        KnownDigest{"OneMillionA", std::string(1000000, 'a'),
                    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        KnownDigest{"FiftyFiveBytesLeaveRoomForTheLength", std::string(55, 'a'),
                    "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        KnownDigest{"SixtyFourBytesFillAWholeBlock", std::string(64, 'a'),
                    "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        KnownDigest{"EveryByteValueOnce", EveryByteValueOnce(),
                    "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"}),
    [](const ::testing::TestParamInfo<KnownDigest>& info) { return std::string(info.param.name); });

struct Pieces {
  const char* name;
  std::vector<std::size_t> sizes;  // taken in turn, over and over, until the data ends
};

class Sha256PiecesTest : public ::testing::TestWithParam<Pieces> {};

TEST_P(Sha256PiecesTest, GivesTheDigestOfTheDataAddedAtOnce) {
  std::string data;
  for (int i = 0; i < 1500; ++i) data += static_cast<char>((i * 131 + 7) % 256);
  Sha256 sum;
  std::size_t at = 0;
  for (std::size_t turn = 0; at < data.size(); ++turn) {
    const std::size_t size = GetParam().sizes[turn % GetParam().sizes.size()];
    sum.Add(std::string_view(data).substr(at, size));
    at += size;
  }
  EXPECT_EQ(sum.HexDigest(), Sha256Hex(data));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256PiecesTest,
    ::testing::Values(Pieces{"OneByteAtATime", {1}}, Pieces{"FiftyFive", {55}},
                      Pieces{"FiftySix", {56}}, Pieces{"SixtyThree", {63}},
                      Pieces{"SixtyFour", {64}}, Pieces{"SixtyFive", {65}},
                      Pieces{"UnevenAroundTheBlockBoundary", {1, 55, 56, 63, 64, 65}},
                      Pieces{"EmptyPiecesBetween", {0, 7, 0, 0, 130}},
                      Pieces{"LargerThanSeveralBlocks", {1, 1000}}),
    [](const ::testing::TestParamInfo<Pieces>& info) { return std::string(info.param.name); });

TEST(Sha256, TakingADigestMidwayLeavesTheSumToGoOn) {
  Sha256 sum;
  sum.Add("ab");
  EXPECT_EQ(sum.HexDigest(), Sha256Hex("ab"));
  sum.Add("c");
  EXPECT_EQ(sum.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace firmware
