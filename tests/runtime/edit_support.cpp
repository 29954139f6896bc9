/*
 * Builds small configurations for the edit tests and checks the images those edits leave. Devices
 * go into an ImageBuilder under a section, Load writes the finished bytes to the configuration
 * file and has the store read them, and the two Expect methods run once the edit is closed. Both
 * reload through the same runtime fixture, so S() afterwards gives the reloaded store.
 */
#include <gtest/gtest.h>

#include "runtime/edit_support.h"

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/runtime/store_layout.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/kvf_data.h"
#include "support/test_support.h"


namespace kestro::test {

using namespace kestro::firmware;

std::vector<uint32_t> ChainOf(const CKVFStore& store) {
  std::vector<uint32_t> chain;
  uint32_t timer = ReadBE32(store.GetImage() + kStoreLayout.timerChainAt);
  // Offset 0 ends the chain, and the cap of 100 entries stops a chain that links back to itself.
  while (timer != 0 && chain.size() < 100) {
    chain.push_back(timer);
    // A link out of the memory (a broken chain) ends the walk after noting it.
    if (static_cast<uint64_t>(timer) + 4 > store.GetMemorySize()) break;
    timer = ReadBE32(store.GetImage() + timer);
  }
  return chain;
}

uint32_t EditFixture::AddHome(ImageBuilder::Device d) { return home = AddDevice(0, "Home", d); }

uint32_t EditFixture::AddDevice(int section, const std::string& name, ImageBuilder::Device d) {
  // A name the caller has already set is kept, so devices can share one text.
  if (!d.name) d.name = b.Text(name);
  uint32_t at = b.AddDevice(d);
  b.Chain(section, at);
  return at;
}

int EditFixture::Load() {
  // A test that added no home gets a plain one, since an accepted image is refused on reload
  // without it.
  if (!home) AddHome();
  fw.WriteConfig(b.Finish());
  RequestConfigurationFileLoad();
  return fw.Load();
}

void EditFixture::ExpectValidAndReloads() {
  ASSERT_FALSE(S().IsEditOpen());
  auto [size, sum] = StoredPair();
  ASSERT_EQ(sum, S().Checksum(0, size)) << "stored pair";
  ASSERT_EQ(fw.Load(), 0) << "the edited image loads again";
}

void EditFixture::ExpectSavedFileReadsEverywhere() {
  ASSERT_FALSE(S().IsEditOpen());
  S().Save();
  std::vector<uint8_t> file = ReadFileBytes(fw.ConfigPath());
  ASSERT_FALSE(file.empty());
  {
    // The editor's model of the build's format: colour for 0x60301, grey for 0x60001.
    FakeModelHost host(BuildTraits::kGrey ? 1 : 3);
    CKVFData data;
    CMemoryStream stream(file.data(), file.size());
    EXPECT_EQ(data.Read(stream), kKVFOk) << "the editor reads the saved file";
    for (int s = 0; s < 3; ++s) {
      data.ResetSection(s);
      while (CDovDevice* g = data.GetNextGroup(s)) delete g;
    }
  }
  RequestConfigurationFileLoad();
  EXPECT_EQ(fw.Load(), 0) << "the store loads the saved file";
}

}  // namespace kestro::test
