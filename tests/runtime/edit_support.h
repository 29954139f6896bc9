#pragma once
// Support for the tests of the store's edits: a fixture with a system record and a home group and
// the check that an edited image is valid and loads again.

#include <cstdint>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kestro/firmware/hardware.h"
#include "runtime/runtime_support.h"

namespace kestro::test {

inline ImageBuilder::Device Dev(uint32_t firstPanel = 0, uint8_t flags = 0, uint32_t name = 0) {
  ImageBuilder::Device d;
  d.firstPanel = firstPanel;
  d.flags = flags;
  d.name = name;
  return d;
}

// The timer chain as it stands: the records from header offset 60 on (a loop ends the walk, and so
// does a link beyond the memory, which is the last one listed).
std::vector<uint32_t> ChainOf(const firmware::CKVFStore& store);

// A configuration with a system record and one home group "Home"; tests add records and devices
// (AddTv puts one named "TV" into the device section) before Load.
class EditFixture : public ::testing::Test {
 protected:
  explicit EditFixture(uint32_t memoryKb = 64) : fw(memoryKb) { system = b.System(0, 0); }

  uint32_t AddHome(ImageBuilder::Device d = {});
  uint32_t AddDevice(int section, const std::string& name, ImageBuilder::Device d = {});
  uint32_t AddTv(ImageBuilder::Device d = {}) { return tv = AddDevice(1, "TV", d); }
  int Load();
  firmware::CKVFStore& S() { return fw.Store(); }
  // The stored pair matches the image, and a new store accepts the image in memory.
  void ExpectValidAndReloads();
  // Saves the image to the configuration file, then reads that file with the editor's reader and
  // loads it afresh into a new store: both must accept it.
  void ExpectSavedFileReadsEverywhere();

  RuntimeFixture fw;
  ImageBuilder b;
  uint32_t system = 0;
  uint32_t home = 0;
  uint32_t tv = 0;
};

}  // namespace kestro::test
