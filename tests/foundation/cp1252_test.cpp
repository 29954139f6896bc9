/*
 * Checks the conversions between Windows-1252 bytes, code points and UTF-8, including input that
 * has no byte form.
 */
#include <gtest/gtest.h>

#include "kestro/common/cp1252.h"

namespace kestro {
namespace {

TEST(Cp1252, KnownMappings) {
  // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they map to the code
  // point of equal value, so they too convert back.
  const struct { uint8_t byte; char32_t cp; } cases[] = {
      {0x41, U'A'},      {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
      {0x90, 0x0090},    {0x9D, 0x009D}, {0x92, 0x2019}, {0x9F, 0x0178}, {0xA0, 0x00A0},
      {0xE9, 0x00E9},    {0xFF, 0x00FF}, {0x00, 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUnicode(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(UnicodeToCp1252(c.cp), c.byte) << int(c.byte);
  }
  EXPECT_FALSE(UnicodeToCp1252(0x0100).has_value());
  EXPECT_FALSE(UnicodeToCp1252(0x0080).has_value());  // 0x80 is the euro sign, not U+0080
}

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, Utf8WithoutABytePlaceIsDropped) {
  // The literals are split because a hex escape would take the following b or c as another digit.
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x82\xAC" "b\xE4\xB8\xAD" "c"), std::string("a\x80" "bc"));
  EXPECT_EQ(Utf8ToCp1252("x\xC3"), "x");  // truncated sequence
  // Only the lead byte is dropped; 0x28 still counts as a character.
  EXPECT_EQ(Utf8ToCp1252("\xC3\x28"), "(");  // bad continuation byte
}

}  // namespace
}  // namespace kestro
