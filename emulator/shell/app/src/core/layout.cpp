/*
 * Holds the colour device's geometry and texts, and finds the hard key for a point or a keyboard
 * code. The window class name may be replaced according to the program's folder, and the layout
 * builds its version text from that name. The layout is built once, so
 * SetColourFamilyFromProgramPath must run before the first ColourLayout call, including the
 * indirect ones through the lookups that take no layout.
 */
#include "kestro/emushell/layout.h"

#include <cstdio>

namespace kestro::emushell {

const std::array<HardKey, kHardKeyCount>& HardKeys() {
  // Each index equals the entry's position, and ShellInput uses it to address its pressed states.
  // The dialog positions in ColourLayout follow the same order, so a new or moved key has to
  // change in both places.
  static const std::array<HardKey, kHardKeyCount> keys = {{
      {0, "left", 1000, 139, 433, 201, 457, 97, 35, "1"},
      {1, "right", 1001, 201, 433, 263, 457, 98, 40, "2"},
      {2, "vol-", 1002, 373, 314, 392, 353, 110, 46, " ."},
      {3, "vol+", 1003, 373, 270, 392, 313, 99, 34, "3"},
      {4, "chan-", 1004, 373, 193, 392, 233, 102, 39, "6"},
      {5, "chan+", 1005, 373, 152, 392, 191, 105, 33, "9"},
      {6, "mute", 1006, 373, 83, 392, 124, 106, 106, "*"},
      // The Up arrow, not the Left arrow, presses "most left".
      {7, "most left", 1007, 83, 433, 140, 457, 100, 38, "4"},
      {8, "most right", 1008, 264, 433, 318, 457, 101, 101, "5"},
      {9, "light", 1009, 0, 151, 19, 185, 103, 36, "7"},
  }};
  return keys;
}

namespace {

std::string& ColourClass() {
  static std::string name = kWindowClass;
  return name;
}

}  // namespace

void SetColourFamilyFromProgramPath(const std::string& programPath) {
  // The colour families that run this program under their own class.
  const char* const kFamilies[] = {"Ombrin"};
  const size_t slash = programPath.find_last_of('/');
  // With the only slash at 0 there is no folder name to read, and slash - 1 would wrap round.
  if (slash == std::string::npos || slash == 0) return;
  // The folder name lies between the last two slashes: in "/opt/Ombrin/emu" they are at 4 and 11,
  // so six characters from 5 give "Ombrin" and the class becomes "OmbrinEmulator".
  const size_t before = programPath.find_last_of('/', slash - 1);
  const std::string folder = programPath.substr(before == std::string::npos ? 0 : before + 1,
                                                slash - (before == std::string::npos ? 0 : before + 1));
  for (const char* family : kFamilies)
    if (folder == family) ColourClass() = std::string(family) + "Emulator";
}

const char* ColourWindowClass() { return ColourClass().c_str(); }

namespace {

std::string ColourVersionText() {
  char text[96];
  std::snprintf(text, sizeof text, "%s Version %d.%d.%d.%d", ColourWindowClass(), kVersionMajor, kVersionMinor,
                kVersionBuild, kVersionRevision);
  return text;
}

constexpr const char* kColourHelpText =
    "The KestroEmulator 'hard keys' can be used by clicking on them or by using one of the following keys "
    "from your keyboard's numeric pad:\n\n"
    "\".\"\tvolume -\n"
    "\"1\"\tleft\n"
    "\"2\"\tright\n"
    "\"3\"\tvolume +\n"
    "\"4\"\tmost left\n"
    "\"5\"\tmost right\n"
    "\"6\"\tchannel -\n"
    "\"7\"\tbacklight\n"
    "\"9\"\tchannel +\n"
    "\"*\"\tmute";

}  // namespace

const ShellLayout& ColourLayout() {
  static const ShellLayout layout{
      ColourWindowClass(), kSkinWidth, kSkinHeight, kLcdLeft, kLcdTop,
      std::vector<HardKey>(HardKeys().begin(), HardKeys().end()), kCmdWindowMode, "",
      // left, right, vol-, vol+, chan-, chan+, mute, most left, most right, light
      {{3, 73}, {55, 73}, {109, 73}, {109, 55}, {109, 35}, {109, 19}, {109, 3}, {3, 55}, {55, 55}, {3, 3}},
      ColourVersionText(), std::string(__DATE__) + "/" + __TIME__, kColourHelpText, false};
  return layout;
}

int HardKeyAt(const ShellLayout& layout, int x, int y) {
  for (const HardKey& k : layout.keys) {
    // The right and bottom edges are outside the key. In the colour table, left and most left
    // overlap at x 139, where left wins because it comes first; x 263 lies between right and most
    // right and hits neither.
    if (x >= k.left && x < k.right && y >= k.top && y < k.bottom) return k.index;
  }
  return -1;
}

int HardKeyForVirtualKey(const ShellLayout& layout, int vk) {
  for (const HardKey& k : layout.keys) {
    if (k.numPadVk == vk || k.alternativeVk == vk) return k.index;
  }
  return -1;
}

bool InLcd(const ShellLayout& layout, int x, int y) {
  return x >= layout.lcdLeft && x < layout.lcdLeft + kLcdWidth && y >= layout.lcdTop &&
         y < layout.lcdTop + kLcdHeight;
}

int HardKeyAt(int x, int y) { return HardKeyAt(ColourLayout(), x, y); }
int HardKeyForVirtualKey(int vk) { return HardKeyForVirtualKey(ColourLayout(), vk); }
bool InLcd(int x, int y) { return InLcd(ColourLayout(), x, y); }

}  // namespace kestro::emushell
