// The grey window's logic without a window: its settings, the command line and its input routing
// over the grey layout (eight keys, the LCD at (70, 94)).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/emugrey/grey_shell.h"
#include "kestro/emushell/session.h"
#include "kestro/emushell/shell_input.h"
#include "kestro/platform/settings_store.h"

namespace kestro::emugrey {
namespace {

using emushell::ShellInput;

class Recorder : public emushell::IInputSink {
 public:
  void Touch(int x, int y, bool down) override {
    log.push_back("touch " + std::to_string(x) + "," + std::to_string(y) + (down ? " down" : " up"));
  }
  void HardKey(int index, bool down) override {
    log.push_back("key " + std::to_string(index) + (down ? " down" : " up"));
  }
  void RepaintKey(int, bool) override {}
  void MoveWindowBy(int dx, int dy) override {
    log.push_back("move " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void UpdateWindow() override {}
  std::vector<std::string> log;
};

TEST(GreyShellInput, SlidingBetweenKeysAndIntoTheLcd) {
  Recorder sink;
  ShellInput input(sink, GreyLayout());
  // vol- (331..361, 264..294) slid to vol+ (334..364, 226..256), then off every key.
  input.RoutePointer(340, 270, true, false, true);
  input.RoutePointer(340, 240, true, true, true);
  input.RoutePointer(370, 300, true, true, true);
  input.RoutePointer(370, 300, false, false, true);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"key 2 down", "key 2 up", "key 3 down", "key 3 up"}));

  // "left" slid into the LCD: the key is released before the touch, at (x - 70, y - 94).
  sink.log.clear();
  input.RoutePointer(130, 450, true, false, true);
  input.RoutePointer(130, 400, true, true, true);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"key 0 down", "key 0 up", "touch 60,306 down"}));
  EXPECT_FALSE(input.Pressed(0));

  // Window mode: every point is a touch.
  sink.log.clear();
  input.RoutePointer(5, 6, true, false, false);
  EXPECT_EQ(sink.log, std::vector<std::string>{"touch 5,6 down"});
}

TEST(GreyShellInput, KeyboardKeysOfTheTable) {
  Recorder sink;
  ShellInput input(sink, GreyLayout());
  // Held numeric-pad 7 (auto-repeat) presses "light" once.
  for (int i = 0; i < 5; ++i) input.KeyboardKey(0x67, true);
  input.KeyboardKey(0x67, false);
  // Each row's two codes; "*" is the same either way; an unknown key does nothing.
  const std::pair<int, int> codes[] = {{0x61, 0}, {0x23, 0}, {0x62, 1}, {0x28, 1}, {0x6E, 2}, {0x2E, 2},
                                       {0x63, 3}, {0x22, 3}, {0x66, 4}, {0x27, 4}, {0x69, 5}, {0x21, 5},
                                       {0x6A, 6}, {0x24, 7}};
  for (const auto& [vk, key] : codes) EXPECT_EQ(emushell::HardKeyForVirtualKey(GreyLayout(), vk), key) << vk;
  EXPECT_EQ(emushell::HardKeyForVirtualKey(GreyLayout(), 0x64), -1);  // numeric-pad 4: no eighth-key row
  EXPECT_EQ(sink.log, (std::vector<std::string>{"key 7 down", "key 7 up"}));
}

TEST(GreyShellSettings, DeveloperDpiAndTransparent) {
  platform::MemorySettingsStore store;
  // No key: the outline.
  GreyShellSettings s = ReadGreyShellSettings("[version]\ndeveloper=1\n[fonts]\ndpi=120\n", store);
  EXPECT_TRUE(s.developer);
  EXPECT_EQ(s.dpi, 120);
  EXPECT_TRUE(s.outline);
  EXPECT_FALSE(store.KeyExists(kGreyShapeKey));  // reading writes nothing

  ASSERT_TRUE(store.CreateKey(kGreyShapeKey));
  EXPECT_TRUE(ReadGreyShellSettings("", store).outline);  // no value
  store.SetDword(kGreyShapeKey, "Transparent", 0);
  EXPECT_FALSE(ReadGreyShellSettings("", store).outline);
  store.SetDword(kGreyShapeKey, "Transparent", 7);
  EXPECT_TRUE(ReadGreyShellSettings("", store).outline);
  store.SetString(kGreyShapeKey, "Transparent", "0");
  EXPECT_TRUE(ReadGreyShellSettings("", store).outline);  // only a number counts

  // Written back as 1 - rectangle flag, the key made when missing.
  platform::MemorySettingsStore fresh;
  ASSERT_TRUE(WriteGreyTransparent(fresh, false));
  EXPECT_EQ(fresh.GetDword(kGreyShapeKey, "Transparent"), 0u);
  ASSERT_TRUE(WriteGreyTransparent(fresh, true));
  EXPECT_EQ(fresh.GetDword(kGreyShapeKey, "Transparent"), 1u);
}

TEST(GreyShellSettings, CommandLine) {
  using emushell::ParseCommandLine;
  // " 3": skin mode at zoom 1 unless the developer switch is on.
  auto plain = ParseCommandLine({"/tmp/a.kvf", "3"}, false);
  EXPECT_EQ(plain.zoom, 1);
  EXPECT_TRUE(plain.skinMode);
  auto developer = ParseCommandLine({"/tmp/a.kvf", "3"}, true);
  EXPECT_EQ(developer.zoom, 3);
  EXPECT_FALSE(developer.skinMode);
  EXPECT_EQ(developer.zoom * emushell::kLcdWidth, 720);
  EXPECT_EQ(developer.zoom * emushell::kLcdHeight, 960);
  EXPECT_TRUE(ParseCommandLine({"/tmp/a.kvf", "0"}, false).temporary);
  auto seven = ParseCommandLine({"/tmp/a.kvf", "7"}, true);
  EXPECT_FALSE(seven.temporary);
  EXPECT_EQ(seven.zoom, 1);
  EXPECT_TRUE(seven.skinMode);
  EXPECT_TRUE(ParseCommandLine({std::string(1024, 'a')}, false).pathTooLong);
}

}  // namespace
}  // namespace kestro::emugrey
