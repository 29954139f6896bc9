/*
 * Pins down how the memory stream's position governs writing, cutting and reading, and how a
 * stream over the caller's bytes differs from one that owns its buffer.
 */
#include <gtest/gtest.h>

#include "kestro/model/binary_stream.h"

namespace kestro {
namespace {

TEST(BinaryStream, MemoryStreamOverwritesExtendsAndCuts) {
  CMemoryStream s;
  const uint8_t abc[] = {1, 2, 3};
  s.Write(abc, 3);
  s.Seek(1);
  const uint8_t xy[] = {9, 8, 7};
  // Starting at 1 in three bytes, this replaces two and appends one, leaving four.
  s.Write(xy, 3);
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 9, 8, 7}));
  s.Seek(2);
  s.Truncate();
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 9}));
  // Writing past the end fills the gap with zeros.
  s.Seek(4);
  s.Write(abc, 1);
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 9, 0, 0, 1}));
}

TEST(BinaryStream, ReadsAreShortAtTheEndAndViewsAreReadOnly) {
  const uint8_t data[] = {5, 6, 7};
  CMemoryStream view(data, sizeof data);
  uint8_t buf[4] = {};
  view.Seek(1);
  EXPECT_EQ(view.Read(buf, 4), 2u);
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(view.Tell(), 3u);
  // Seeking past the end is accepted; the reads that follow report it by returning 0 or false.
  view.Seek(100);
  EXPECT_EQ(view.Read(buf, 1), 0u);
  EXPECT_FALSE(view.ReadExact(buf, 1));
  EXPECT_THROW(view.Write(buf, 1), StreamError);
}

}  // namespace
}  // namespace kestro
