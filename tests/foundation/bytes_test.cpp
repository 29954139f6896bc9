/*
 * Tests the fixed-order integer helpers and ByteReader, whose failed state outlasts the read that
 * caused it.
 */
#include <gtest/gtest.h>

#include "kestro/common/bytes.h"

namespace kestro {
namespace {

TEST(Bytes, BigAndLittleEndianWordsHaveTheirByteOrder) {
  uint8_t b[4];
  WriteBE32(b, 0x4B564600);
  EXPECT_EQ(b[0], 'K');
  EXPECT_EQ(b[1], 'V');
  EXPECT_EQ(b[2], 'F');
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(ReadBE32(b), 0x4B564600u);
  EXPECT_EQ(ReadLE32(b), 0x0046564Bu);
  WriteLE16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  // WriteLE16 left 34 12 in memory, so the big-endian read gives 0x3412.
  EXPECT_EQ(ReadBE16(b), 0x3412);
}

TEST(Bytes, ReaderFailsPastTheEndAndStaysFailed) {
  const uint8_t data[] = {0x00, 0x01, 0x02, 0x03, 0x04};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.BE32(), 0x00010203u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.BE16(), 0);  // one byte left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.U8(), 0);  // a failed reader yields nothing more
  // Offset 6 lies beyond the five bytes.
  EXPECT_FALSE(r.Seek(6));
}

}  // namespace
}  // namespace kestro
