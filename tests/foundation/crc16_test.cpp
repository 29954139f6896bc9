/*
 * Checks the CRC against a known value, against itself when computed in pieces, and against
 * Python's implementation on pseudo-random buffers. The last test sends all buffers to one Python
 * process as hex lines and compares the decimal replies in the same order.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "kestro/common/crc16.h"
#include "support/test_support.h"

namespace kestro {
namespace {

TEST(Crc16, CheckValueOfTheXmodemForm) {
  const std::string s = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0x31C3);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
}

TEST(Crc16, UpdateInPiecesEqualsWhole) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  const uint16_t whole = Crc16(data.data(), data.size());
  // Starting from 0 matches Crc16; each result seeds the next piece, here 333 and then 667 bytes.
  uint16_t crc = Crc16Update(0, data.data(), 333);
  crc = Crc16Update(crc, data.data() + 333, data.size() - 333);
  EXPECT_EQ(crc, whole);
}

// Cross-check against python3's binascii.crc_hqx, which computes the same CRC.
TEST(Crc16, AgreesWithPythonCrcHqx) {
  if (!test::HaveProgram("python3")) GTEST_SKIP() << "python3 not installed";
  // The fixed seed gives the same buffers on each run, so a mismatch can be reproduced.
  std::mt19937 rng(1234);
  std::ostringstream script;
  script << "import binascii,sys\n"
            "for line in sys.stdin:\n"
            "    print(binascii.crc_hqx(bytes.fromhex(line.strip()), 0))\n";
  std::string input;
  std::vector<uint16_t> expected;
  for (int n = 0; n < 20; ++n) {
    // Lengths run from 0 to 2999; an empty buffer would become a blank line, whose CRC is 0 on
    // both sides.
    std::vector<uint8_t> buf(rng() % 3000);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    static const char kHex[] = "0123456789abcdef";
    for (uint8_t b : buf) { input += kHex[b >> 4]; input += kHex[b & 15]; }
    input += "\n";
    expected.push_back(Crc16(buf.data(), buf.size()));
  }
  std::string out;
  ASSERT_EQ(test::RunProgram({"python3", "-c", script.str()}, input, &out), 0);
  std::istringstream lines(out);
  for (uint16_t want : expected) {
    unsigned got = 0;
    ASSERT_TRUE(lines >> got);
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace kestro
