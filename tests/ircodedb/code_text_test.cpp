// The code view's text and the preset codes.
#include <gtest/gtest.h>

#include "kestro/ircodedb/code_text.h"
#include "kestro/ircodedb/ir_strings.h"
#include "kestro/ircodedb/presets.h"

namespace kestro::ircodedb {
namespace {

TEST(CodeTextTest, FormatsBigEndianWordsLowerCase) {
  // Words 2 and 3 hold the pair counts, here 0 and 1, so the text ends after 4 + 2 * (0 + 1) = 6
  // words. The last four bytes lie past that and must not be printed.
  const uint8_t record[16] = {0x50, 0x00, 0, 0x73, 0, 0, 0, 1, 0xAB, 0xCD, 0x00, 0x0F, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(FormatCodeText(record, sizeof record), "5000 0073 0000 0001 abcd 000f");
}

TEST(CodeTextTest, ParseTable) {
  // Despite its name it holds 513 words. The counts 0080 and 0080 make 256 pairs, or 512 words,
  // which leaves one over; 0080 and 007f need only 510, and with three left over the text is
  // refused.
  std::string burst512;
  for (int i = 0; i < 513; ++i) burst512 += " 0001";
  struct Case { std::string text; bool ok; size_t words; };
  const Case cases[] = {
      {"5000 0000 0000 0001 0001 0002", true, 6},
      {"5000 0000 0000 0001 0001 0002  \n", true, 6},
      {"5000 0000 0000 0001 0001", false, 0},       // a pair needs two words
      {"5000 0 0 1 1 2", false, 0},                 // every word eats four characters
      {"5000 0000 ffff 0001", false, 0},            // 65536 pairs, counted in full width
      {"5000 0000 0000", false, 0},
      {"5000 0000 0000 0001 zz00 0002", false, 0},
      {"5000 0000 0000 0001 00zz 0002", true, 6},   // digits read up to the first non-digit
      {"0000 0073 0080 0080" + burst512, true, 516},  // the 513th word is ignored
      {"0000 0073 0080 007f" + burst512, false, 0},
  };
  for (const auto& c : cases) {
    // A fresh vector for each case, whose size is checked only after a successful parse.
    std::vector<uint16_t> w;
    EXPECT_EQ(ParseCodeText(c.text, w), c.ok) << c.text.substr(0, 40);
    if (c.ok) {
      EXPECT_EQ(w.size(), c.words);
    }
  }
  std::vector<uint16_t> w;
  ASSERT_TRUE(ParseCodeText("5000 0000 0000 0001 0001 0002", w));
  EXPECT_EQ(w, (std::vector<uint16_t>{0x5000, 0, 0, 1, 1, 2}));
}

TEST(PresetTest, RangeChecksByMode) {
  using V = RcCodeValues;
  // The values run command, system, mode, data, customer: the command comes before the system.
  struct Case { V v; unsigned message; RcCheck::Field focus; };
  // The rows sit on both sides of each limit. Customer takes 0 to 127 and 32768 to 65535, and a
  // bad system is reported ahead of bad data.
  const Case cases[] = {
      {{12, 5, V::kRC5, 0, 0}, 0, RcCheck::kNoField},
      {{12, 32, V::kRC5, 0, 0}, kStrRc5System, RcCheck::kSystem},
      {{128, 5, V::kRC5, 0, 0}, kStrRc5Command, RcCheck::kCommand},
      {{12, 5, V::kRC5x, 63, 0}, 0, RcCheck::kNoField},
      {{12, 5, V::kRC5x, 64, 0}, kStrRc5xData, RcCheck::kData},
      {{12, 40, V::kRC5x, 64, 0}, kStrRc5System, RcCheck::kSystem},
      {{256, 255, V::kRC6, 0, 0}, kStrRc6Command, RcCheck::kNoField},
      {{1, 1, V::kRC6A, 0, 127}, 0, RcCheck::kNoField},
      {{1, 1, V::kRC6A, 0, 128}, kStrRc6Customer, RcCheck::kNoField},
      {{1, 1, V::kRC6A, 0, 32768}, 0, RcCheck::kNoField},
      {{1, 1, V::kRC6A, 0, 65535}, 0, RcCheck::kNoField},
      {{1, 1, V::kRC6A, 0, 65536}, kStrRc6Customer, RcCheck::kNoField},
      {{1, 256, V::kRC6A, 0, 5}, kStrRc6System, RcCheck::kNoField},
      {{999, 999, V::kNone, 0, 0}, 0, RcCheck::kNoField},
  };
  for (const auto& c : cases) {
    const RcCheck r = CheckRcCode(c.v);
    EXPECT_EQ(r.message, c.message) << c.v.mode << " " << c.v.system << " " << c.v.command;
    EXPECT_EQ(r.focus, c.focus);
  }
}

TEST(PresetTest, Words) {
  using V = RcCodeValues;
  using W = std::array<uint16_t, 8>;
  // The words put the system before the command, the reverse of the initializer. RC5 and RC6 drop
  // the data and customer values, both 9 here.
  EXPECT_EQ(BuildRcWords({12, 5, V::kRC5, 9, 9}), (W{0x5000, 0, 0, 1, 5, 12, 0, 0}));
  EXPECT_EQ(BuildRcWords({12, 5, V::kRC6, 9, 9}), (W{0x6000, 0, 0, 1, 5, 12, 0, 0}));
  // The third value makes a second pair, padded with 0. RC5x appends its data, while RC6A puts the
  // customer first.
  EXPECT_EQ(BuildRcWords({12, 5, V::kRC5x, 9, 7}), (W{0x5001, 0, 0, 2, 5, 12, 9, 0}));
  EXPECT_EQ(BuildRcWords({12, 5, V::kRC6A, 9, 7}), (W{0x6001, 0, 0, 2, 7, 5, 12, 0}));
  const auto m = BuildRcmmCode(2, 1, 0xB4);
  // After the opening pair 15, 10, each pair carries two bits as 10, 16, 22 or 28 for 0 to 3. Mode
  // 2 gives 22, address 1 gives 16, and 0xB4 (2, 3, 1, 0) gives 22, 28, 16, 10.
  const std::array<uint16_t, 20> rcmm{0, 115, 8, 0, 15, 10, 6, 22, 6, 16, 6, 22, 6, 28, 6, 16, 6, 10, 6, 122};
  EXPECT_EQ(m, rcmm);
}

}  // namespace
}  // namespace kestro::ircodedb
