// kvf_large OUT DEVICES: writes a large configuration for the Zandor model (format 0x60301): a home
// group "Home" with one panel, then DEVICES devices, each with a panel holding a frame with a
// full-width picture of its own and a button. The editor's display tests use it to have a save
// that runs long enough to be cancelled.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"

namespace {

using namespace kestro;

// A 240 x `height` picture of 8-bit palette indices whose pattern differs by `seed`.
std::vector<uint8_t> Picture(int height, int seed) {
  const size_t size = 8 + 240u * static_cast<size_t>(height);
  std::vector<uint8_t> r(size, 0);
  r[0] = static_cast<uint8_t>(size >> 8);
  r[1] = static_cast<uint8_t>(size);
  r[2] = 0;
  r[3] = 240;
  r[4] = static_cast<uint8_t>(height >> 8);
  r[5] = static_cast<uint8_t>(height);
  r[6] = 0x07;
  r[7] = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 240; ++x) r[8 + static_cast<size_t>(y) * 240 + static_cast<size_t>(x)] = static_cast<uint8_t>((x * 7 + y * 3 + seed * 11) % 216);
  return r;
}

class Scope : public IConfigurationScope {
 public:
  std::vector<CDovDevice*> HomeGroups() const override { return home; }
  std::vector<CDovDevice*> Devices() const override { return devices; }
  std::vector<CDovDevice*> MacroGroups() const override { return {}; }
  bool UsesAutoDeviceAliases() const override { return false; }
  void MarkModified() override {}
  std::vector<CDovDevice*> home, devices;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvf_large OUT DEVICES\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  test::FakeModelContext context(3);  // Zandor
  context.SetMemoryLimit(UINT32_MAX);
  Scope scope;
  SetModelHost(&context, nullptr);
  SetConfigurationScope(&scope);

  auto* home = new CDovDevice();
  home->SetName("Home");
  auto* homePanel = new CDovPanel(240, 219);
  homePanel->SetName("home");
  home->AddPanel(homePanel, nullptr, false);
  scope.home.push_back(home);
  for (int n = 1; n <= count; ++n) {
    auto* d = new CDovDevice();
    d->SetName("Dev " + std::to_string(n));
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("p" + std::to_string(n));
    auto* frame = new CDovFrame(240, 200);
    const std::vector<uint8_t> picture = Picture(200, n);
    frame->SetBackground(new CDovBitmap(picture.data(), picture.size()));
    auto* key = new CDovButton(40, 20);
    key->SetLabel("On");
    frame->AddChild(key, 10, 10);
    panel->AddChild(frame, 0, 0);
    d->AddPanel(panel, nullptr, false);
    scope.devices.push_back(d);
  }

  CKVFData data;
  data.SetFormatId(0x60301);
  data.SetCapability(0x20001);
  for (CDovDevice* g : scope.home) data.AddGroup(0, g);
  for (CDovDevice* g : scope.devices) data.AddGroup(1, g);
  const int result = data.WriteFile(argv[1]);
  data.Clear();
  for (CDovDevice* g : scope.home) delete g;
  for (CDovDevice* g : scope.devices) delete g;
  SetConfigurationScope(nullptr);
  SetModelHost(nullptr, nullptr);
  if (result != kKVFOk) {
    std::fprintf(stderr, "kvf_large: write failed with %d\n", result);
    return 1;
  }
  return 0;
}
