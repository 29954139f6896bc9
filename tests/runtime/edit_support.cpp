#include <gtest/gtest.h>

#include "runtime/edit_support.h"



namespace kestro::test {

using namespace kestro::firmware;

uint32_t EditFixture::AddHome(ImageBuilder::Device d) { return home = AddDevice(0, "Home", d); }

uint32_t EditFixture::AddDevice(int section, const std::string& name, ImageBuilder::Device d) {
  if (!d.name) d.name = b.Text(name);
  uint32_t at = b.AddDevice(d);
  b.Chain(section, at);
  return at;
}

int EditFixture::Load() {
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

}  // namespace kestro::test
