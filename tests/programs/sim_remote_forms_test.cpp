// The simulated remote keeps a downloaded configuration as a remote does (unpacked, without the
// transfer's padding) and sends it back in the MLZO form of a remote, which the editor's reader takes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kestro/common/mlzo.h"
#include "support/sim_remote.h"

namespace kestro::test {
namespace {

// A configuration of `size` bytes as far as the remote looks at it: "KVF" and a zero byte at 32, its
// size without the 2-byte checksum at 16 and 40 (big-endian); the rest a text that compresses.
std::vector<uint8_t> Configuration(size_t size) {
  std::vector<uint8_t> c(size);
  for (size_t i = 0; i < size; ++i) c[i] = static_cast<uint8_t>("living room, kitchen "[i % 21] + i / 4096);
  const uint8_t mark[4] = {'K', 'V', 'F', 0};
  std::copy(mark, mark + 4, c.begin() + 32);
  const auto n = static_cast<uint32_t>(size - 2);
  for (size_t at : {size_t{16}, size_t{40}}) {
    c[at] = static_cast<uint8_t>(n >> 24);
    c[at + 1] = static_cast<uint8_t>(n >> 16);
    c[at + 2] = static_cast<uint8_t>(n >> 8);
    c[at + 3] = static_cast<uint8_t>(n);
  }
  return c;
}

// The editor's MLZO form: its last block filled up to the block size.
std::vector<uint8_t> EditorMlzo(const std::vector<uint8_t>& c) {
  std::istringstream in(std::string(c.begin(), c.end()));
  std::stringstream out;
  EXPECT_LT(MlzoCompressFile(in, out, kMlzoBlockSize), 0);
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t to) {
  v.resize((v.size() + to - 1) / to * to, 0);
  return v;
}

TEST(SimRemoteForms, WhatADownloadLeavesIsTheConfigurationItself) {
  const std::vector<uint8_t> small = Configuration(2600), large = Configuration(70000);
  std::vector<uint8_t> pattern(3000);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> cut = EditorMlzo(large);
  cut.resize(200);  // ends inside the first block
  std::vector<uint8_t> understated = Padded(EditorMlzo(large), 1024);
  understated[7] = 0;  // the header's total length: more than the blocks hold
  understated[6] = 0;
  understated[5] = 0x20;
  // As the firmware saves it: the word at 16 is 0, the size is the word at 40.
  std::vector<uint8_t> firmware = small;
  for (size_t at = 16; at < 20; ++at) firmware.at(at) = 0;
  // The word at 16 neither 0 nor the size: no size to cut to.
  std::vector<uint8_t> unsized = Padded(small, 128);
  unsized[19] ^= 1;
  const struct {
    const char* name;
    std::vector<uint8_t> received, kept;
  } cases[] = {
      {"plain, padded to 128", Padded(small, 128), small},
      {"the firmware's save, padded to 128", Padded(firmware, 128), firmware},
      {"size words that differ", unsized, unsized},
      {"plain, padded to 1024", Padded(large, 1024), large},
      {"editor's MLZO, one block", Padded(EditorMlzo(small), 128), small},
      {"editor's MLZO, two blocks", Padded(EditorMlzo(large), 1024), large},
      {"remote's MLZO", Padded(SimRemote::RemoteMlzo(large), 1024), large},
      // Bytes that are no configuration, and MLZO that does not unpack, stay as they came.
      {"no configuration", pattern, pattern},
      {"MLZO cut short", cut, cut},
      {"MLZO whose total passes its blocks", understated, understated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SimRemote::ConfigurationOf(c.received), c.kept);
  }
}

TEST(SimRemoteForms, TheRemotesMlzoFormIsReadByTheEditorsReader) {
  for (size_t size : {size_t{2600}, size_t{65536}, size_t{70000}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> c = Configuration(size);
    const std::vector<uint8_t> packed = SimRemote::RemoteMlzo(c);
    ASSERT_FALSE(packed.empty());
    EXPECT_LT(packed.size(), c.size());
    // Header: block size 65536, total length, "MLZO"; the same 12 bytes close the file.
    const std::vector<uint8_t> header{0, 1, 0, 0, static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                                      static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 'M', 'L', 'Z', 'O'};
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 12), header);
    EXPECT_EQ(std::vector<uint8_t>(packed.end() - 12, packed.end()), header);
    // The reader requires the blocks to add up to the total: the last one carries only what remains.
    std::istringstream in(std::string(packed.begin(), packed.end()));
    std::ostringstream out;
    ASSERT_EQ(MlzoDecompressFile(in, out, 8u << 20), kMlzoOk);
    const std::string got = out.str();
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), c);
  }
}

}  // namespace
}  // namespace kestro::test
