#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/common/mlzo.h"
#include "support/test_support.h"

namespace kestro {
namespace {

using test::Hex;

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The input of the two-block fixtures (tests/fixtures/mlzo/make_fixtures.py builds the same bytes).
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i % 251) ^ ((i >> 9) & 0x0F));
  return v;
}

int Compress(const std::vector<uint8_t>& input, uint32_t block_size, std::vector<uint8_t>* out) {
  std::istringstream in(Str(input));
  std::stringstream os;
  const int r = MlzoCompressFile(in, os, block_size);
  *out = Bytes(os.str());
  return r;
}

int Decompress(const std::vector<uint8_t>& input, std::vector<uint8_t>* out, uint64_t limit = 8u << 20) {
  std::istringstream in(Str(input));
  std::ostringstream os;
  const int r = MlzoDecompressFile(in, os, limit);
  *out = Bytes(os.str());
  return r;
}

// test::Fixture is compiled into the support library without the fixtures path; use ours.
std::string Fixture(const std::string& name) { return std::string(KESTRO_FIXTURES) + "/mlzo/" + name; }

// A python3 that has python3-lzo, or empty.
std::string PythonWithLzo() {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    std::string out;
    if (test::RunProgram({py, "-c", "import lzo"}, "", &out) == 0) return py;
  }
  return {};
}

// Worked out by hand from the layout: header (block size 0x10000, total 0, "MLZO"), end mark,
// header again.
const char kEmptyFile[] =
    "00010000 00000000 4d4c5a4f"
    "00000000"
    "00010000 00000000 4d4c5a4f";

// "01234" with a block size of 16: the block is "01234" and eleven 0xFF. LZO1X-999 gives 13 bytes:
// 0x17 (six literals follow) "01234" 0xFF, 0x28 (a match of ten bytes at distance one), the end
// instruction 11 00 00. Thirteen is not a multiple of four, so three 0xFF follow the data.
const char kSmallFile[] =
    "00000010 00000005 4d4c5a4f"
    "0000000d 17 3031323334 ff 28 0000 110000 ffffff"
    "00000000"
    "00000010 00000005 4d4c5a4f";

TEST(MlzoWriter, HandWorkedFiles) {
  std::vector<uint8_t> out;
  EXPECT_EQ(Compress({}, kMlzoBlockSize, &out), -16);
  EXPECT_EQ(out, Hex(kEmptyFile));
  ASSERT_EQ(out.size(), 28u);

  EXPECT_EQ(Compress(Bytes("01234"), 16, &out), -36);
  EXPECT_EQ(out, Hex(kSmallFile));
}

// 65537 bytes: two blocks, the second compressed from one input byte and 65535 bytes of 0xFF. The
// fixture was made by python3-lzo.
TEST(MlzoWriter, TwoBlocksMatchIndependentCodec) {
  const std::vector<uint8_t> expected = test::ReadFileBytes(Fixture("two_blocks.mlzo"));
  std::vector<uint8_t> out;
  const int r = Compress(Pattern(kMlzoBlockSize + 1), kMlzoBlockSize, &out);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(r, -static_cast<int>(expected.size() - kMlzoHeaderSize));
}

TEST(MlzoWriter, IncompressibleBlockFails) {
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(256);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out;
  EXPECT_EQ(Compress(noise, 64, &out), kMlzoCompressFailed);
  // A whole block of noise at the download block size as well (LZO may write more than it was
  // given here; the buffer must hold that).
  noise.resize(kMlzoBlockSize);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(Compress(noise, kMlzoBlockSize, &out), kMlzoCompressFailed);
  EXPECT_EQ(Compress(noise, 0, &out), kMlzoNoMemory);
}

// Our writer's output read by an independent reader (python3-lzo), for sizes around the block
// boundaries: the content survives and every block decompresses to a full block.
TEST(MlzoWriter, IndependentReaderAgrees) {
  const std::string py = PythonWithLzo();
  if (py.empty()) GTEST_SKIP() << "python3-lzo not installed";
  test::TempDir dir;
  const struct {
    size_t size;
    const char* blocks;
  } cases[] = {{0, "blocks 0"}, {1, "blocks 1"}, {65535, "blocks 1"}, {65536, "blocks 1"},
               {65537, "blocks 2"}, {3 * 65536 + 100, "blocks 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> input = Pattern(c.size);
    for (size_t i = 0; i < input.size(); i += 97) input[i] = static_cast<uint8_t>(i >> 3);
    std::vector<uint8_t> packed;
    ASSERT_LT(Compress(input, kMlzoBlockSize, &packed), 0);
    test::WriteFileBytes(dir.File("f.mlzo"), packed);
    std::string report;
    ASSERT_EQ(test::RunProgram({py, KESTRO_SOURCE_DIR "/tests/mlzo/mlzo_check.py", dir.File("f.mlzo"),
                                dir.File("f.out")},
                               "", &report),
              0)
        << report;
    EXPECT_EQ(report.substr(0, report.find(' ', 7)), c.blocks) << report;
    EXPECT_EQ(test::ReadFileBytes(dir.File("f.out")), input);
  }
}

TEST(MlzoWriter, WritesThroughFiles) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("in"), Bytes("01234"));
  std::ifstream in(dir.File("in"), std::ios::binary);
  std::ofstream out(dir.File("out"), std::ios::binary);
  EXPECT_EQ(MlzoCompressFile(in, out, 16), -36);
  out.close();
  EXPECT_EQ(test::ReadFileBytes(dir.File("out")), Hex(kSmallFile));
}

// Files in the form a remote sends: the last block carries only the remaining bytes.
TEST(MlzoReader, ReadsRemoteForm) {
  std::vector<uint8_t> out;
  EXPECT_EQ(Decompress(test::ReadFileBytes(Fixture("two_blocks_remote.mlzo")), &out), kMlzoOk);
  EXPECT_EQ(out, Pattern(kMlzoBlockSize + 1));

  // "01234" alone: 0x16 (five literals follow), the literals, the end instruction.
  EXPECT_EQ(Decompress(Hex("00000010 00000005 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000"), &out),
            kMlzoOk);
  EXPECT_EQ(out, Bytes("01234"));

  // A block size that is not a multiple of four, with a block as long as the block size: the data is
  // read with its three bytes of padding. "012345" and seven 0xFF: 0x18 (seven literals), a match of
  // six bytes at distance one (a0 00), the end instruction.
  EXPECT_EQ(Decompress(Hex("0000000d 0000000d 4d4c5a4f 0000000d 18 303132333435 ff a000 110000 ffffff 00000000"),
                       &out),
            kMlzoOk);
  EXPECT_EQ(out, Hex("303132333435 ff ffffffffffff"));
}

TEST(MlzoReader, DamagedFiles) {
  const std::vector<uint8_t> good = Hex("00000010 00000005 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000");
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    int result;
    bool writes;
  } cases[] = {
      {"no MLZO", Hex("00000010 00000005 4d4c5a50 00000009 16 3031323334 110000 ffffff 00000000"), kMlzoCorrupt, false},
      {"short header", Hex("00000010 00000005 4d4c5a"), kMlzoCorrupt, false},
      {"empty", {}, kMlzoCorrupt, false},
      {"ends inside the data", std::vector<uint8_t>(good.begin(), good.begin() + 24), kMlzoTruncated, false},
      {"ends inside the padding", std::vector<uint8_t>(good.begin(), good.begin() + 27), kMlzoTruncated, false},
      {"no end mark", std::vector<uint8_t>(good.begin(), good.begin() + 28), kMlzoTruncated, true},
      {"length above the block size", Hex("00000010 00000005 4d4c5a4f 00000011 16 3031323334 110000 ffffffffffffffff"),
       kMlzoCorrupt, false},
      {"length near 2^32", Hex("00000010 00000005 4d4c5a4f fffffffd 16"), kMlzoCorrupt, false},
      {"huge block size, short data", Hex("ffffffff 00000005 4d4c5a4f fffffffd 16 30313233"), kMlzoTruncated, false},
      {"bad LZO data", Hex("00000010 00000005 4d4c5a4f 00000009 16 3031323334 ffffff ffffff 00000000"), kMlzoCorrupt,
       false},
      {"decompresses to nothing", Hex("00000010 00000000 4d4c5a4f 00000003 110000 ff 00000000"), kMlzoCorrupt, false},
      // Thirteen 'A' from eight bytes, with a block size of eight.
      {"more than the block size", Hex("00000008 0000000d 4d4c5a4f 00000008 12412a0000110000 00000000"), kMlzoCorrupt,
       false},
      {"total too small", Hex("00000010 00000004 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000"), kMlzoCorrupt,
       true},
      {"total too large", Hex("00000010 00000006 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000"), kMlzoCorrupt,
       true},
      {"zero block size", Hex("00000000 00000005 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000"), kMlzoCorrupt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    EXPECT_EQ(Decompress(c.file, &out), c.result);
    EXPECT_EQ(!out.empty(), c.writes);
  }
}

// The reader never reads past the end mark, and does not cut the output to the total length: the
// writer's own form, whose last block is filled to the block size, does not add up.
TEST(MlzoReader, EndMarkAndTotal) {
  std::vector<uint8_t> file = Hex("00000010 00000005 4d4c5a4f 00000009 16 3031323334 110000 ffffff 00000000");
  std::vector<uint8_t> out;
  for (const char* tail : {"", "00000010 00000005 4d4c5a4f", "deadbeef"}) {
    std::vector<uint8_t> f = file;
    const std::vector<uint8_t> t = Hex(tail);
    f.insert(f.end(), t.begin(), t.end());
    EXPECT_EQ(Decompress(f, &out), kMlzoOk) << tail;
  }
  EXPECT_EQ(Decompress(Hex(kEmptyFile), &out), kMlzoOk);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Decompress(Hex(kSmallFile), &out), kMlzoCorrupt);
  EXPECT_EQ(out.size(), 16u);
  EXPECT_EQ(Decompress(test::ReadFileBytes(Fixture("two_blocks.mlzo")), &out), kMlzoCorrupt);
}

// The caller's output limit: a header whose total passes it fails before anything is written; a
// header that understates the total fails before a block would pass it.
TEST(MlzoReader, OutputLimit) {
  // Blocks of sixteen 'A' (block size 16), worked out by hand: 12 = one literal ('A'), 2d 0000 = a
  // match of 15 at distance 1, 110000 = the end; eight bytes, so no padding.
  const std::vector<uint8_t> block = Hex("00000008 12412d0000110000");
  const auto file = [&](uint32_t total, int blocks) {
    std::vector<uint8_t> f = Hex("00000010");
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(static_cast<uint8_t>(total >> shift));
    const auto magic = Hex("4d4c5a4f");
    f.insert(f.end(), magic.begin(), magic.end());
    for (int i = 0; i < blocks; ++i) f.insert(f.end(), block.begin(), block.end());
    const auto end = Hex("00000000");
    f.insert(f.end(), end.begin(), end.end());
    return f;
  };
  const struct {
    const char* what;
    uint32_t total;
    int blocks;
    uint64_t limit;
    int result;
    size_t written;
  } cases[] = {
      {"at the limit", 32, 2, 32, kMlzoOk, 32},
      {"total past the limit", 33, 2, 32, kMlzoTooLarge, 0},
      {"huge total", 0xFFFFFFFF, 2, 8u << 20, kMlzoTooLarge, 0},
      {"understated total, blocks past the limit", 16, 3, 32, kMlzoTooLarge, 32},
      {"understated total within the limit", 16, 2, 32, kMlzoCorrupt, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    EXPECT_EQ(Decompress(file(c.total, c.blocks), &out, c.limit), c.result);
    EXPECT_EQ(out.size(), c.written);
    EXPECT_EQ(out, std::vector<uint8_t>(c.written, 'A'));
  }
}

TEST(MlzoReader, RoundTripOfWholeBlocks) {
  std::mt19937 rng(99);
  for (size_t blocks : {1u, 3u}) {
    std::vector<uint8_t> input(blocks * 4096);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(rng() % 8);
    std::vector<uint8_t> packed, back;
    ASSERT_LT(Compress(input, 4096, &packed), 0);
    EXPECT_EQ(Decompress(packed, &back), kMlzoOk);
    EXPECT_EQ(back, input);
  }
}

}  // namespace
}  // namespace kestro
