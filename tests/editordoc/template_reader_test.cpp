// The template reader: the first panel of the first home group of a template file, kept alive by
// its own reference once the rest of the file is let go.

#include <gtest/gtest.h>

#include "editordoc/doc_fixture.h"
#include "kestro/app/template_reader.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {
namespace {

// Works through world.model: the groups are opened there, serialized and taken out again, so the
// next call starts from an empty model. With no panel names the home group exists but has no
// panel.
std::string WriteTemplate(DocWorld& world, const std::string& name, std::vector<std::string> homePanels) {
  Groups groups;
  auto* home = new CDovDevice();
  home->SetName("Home");
  for (const std::string& p : homePanels) {
    auto* panel = new CDovPanel(240, 219);
    panel->SetName(p);
    home->AddPanel(panel, nullptr, false);
  }
  groups.section[0].push_back(home);
  // A group in the other section gives the reader something it has to pass over.
  auto* device = new CDovDevice();
  device->SetName("TV");
  groups.section[1].push_back(device);
  world.model.Open(groups.section[0], groups.section[1], {});
  std::vector<uint8_t> bytes;
  EXPECT_EQ(WriteConfig(world.model, WithCapability(0x20001), &bytes), kKVFOk);
  world.model.Open({}, {}, {});
  const std::string path = world.dir.File(name);
  WriteFileBytes(path, bytes);
  return path;
}

TEST(TemplateReader, TakesTheFirstHomePanelAndNothingElse) {
  DocWorld world(kRowZandor, false);
  app::KVFTemplateReader reader;
  // With two panels in the file, taking the wrong one would show in the name.
  auto held = reader.ReadTemplatePanel(WriteTemplate(world, "home.kvf", {"first", "second"}));
  ASSERT_NE(held, nullptr);
  ASSERT_NE(held->panel(), nullptr);
  EXPECT_EQ(held->panel()->GetName(), "first");
  EXPECT_EQ(held->panel()->GetGroup(), nullptr) << "its group is gone";

  // Null comes back by three routes: a home group without a panel, a path with no file, and two
  // bytes that are no configuration.
  EXPECT_EQ(reader.ReadTemplatePanel(WriteTemplate(world, "empty.kvf", {})), nullptr);
  EXPECT_EQ(reader.ReadTemplatePanel(world.dir.File("missing.kvf")), nullptr);
  const std::string damaged = world.dir.File("damaged.kvf");
  WriteFileBytes(damaged, {0x00, 0x01});
  EXPECT_EQ(reader.ReadTemplatePanel(damaged), nullptr);
}

}  // namespace
}  // namespace kestro::test
