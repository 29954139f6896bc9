#pragma once
// The emulator window's fixed geometry and tables: the skin picture, where the LCD sits on it, the
// hard keys with their rectangles and the keyboard keys that press them, the menu command ids and the
// program's identity (window class, company, version).

#include <array>
#include <string>
#include <vector>

namespace kestro::emushell {

// The window class, which is also the window title and the application name of the reload handshake.
constexpr const char* kWindowClass = "ZandorEmulator";
// The family the colour program runs for: the program is started through a family's folder
// ("<bin>/Ombrin/kestroemulator"), and the folder's name picks the window class of that family
// ("OmbrinEmulator"); any other start runs as kWindowClass. Set once, before the layout is used.
void SetColourFamilyFromProgramPath(const std::string& programPath);
const char* ColourWindowClass();
constexpr const char* kCompanyName = "Valdane Electronics N.V.";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 4;
constexpr int kVersionBuild = 2;
constexpr int kVersionRevision = 0;

constexpr int kSkinWidth = 411;
constexpr int kSkinHeight = 611;
constexpr int kLcdLeft = 84;
constexpr int kLcdTop = 88;
constexpr int kLcdWidth = 240;
constexpr int kLcdHeight = 320;
constexpr int kMaxZoom = 4;
// Largest window size (both directions).
constexpr int kMaxWindowSide = 999;
// A screen lower than this is refused at start.
constexpr int kMinScreenHeight = 480;

constexpr int kHardKeyCount = 10;
constexpr int kPickUpSensorKey = 100;

// Windows virtual-key codes, the form in which the key table is kept.
constexpr int kVkSnapshot = 44;  // Print Screen

struct HardKey {
  int index;
  const char* name;       // the text of its button on the "Hard Keys" dialog
  int buttonId;           // 1000 + index
  int left, top, right, bottom;  // on the skin; right and bottom exclusive
  int numPadVk;           // the numeric-pad key
  int alternativeVk;      // another key that presses it
  const char* numPadLabel;  // the label beside its dialog button
};

// The most hard keys a build has.
constexpr int kMaxHardKeys = 10;

// The geometry and tables of one build's window: the colour build's (below, as constants) or the
// grey build's (emulator/grey). The shell's input, painting and menus read them from here.
struct DialogPlace {
  int x, y;  // dialog units
};
struct ShellLayout {
  const char* windowClass;     // also the title, the message caption and the reload handshake's name
  int skinWidth, skinHeight;
  int lcdLeft, lcdTop;
  std::vector<HardKey> keys;   // index order; the first matching row wins
  int windowModeCommand;       // the "&Window" command id
  const char* artPrefix;       // the build's art files are named "<prefix><file>"
  std::vector<DialogPlace> dialogPlaces;  // the "Hard Keys" buttons, by key index
  std::string versionText;     // "About": the version line
  std::string buildText;       // "About": the build's date and time, "<date>/<time>"
  std::string helpText;        // the help box's text
  bool ipcAnyCase;             // the reload handshake names the window class in any letter case
};
const ShellLayout& ColourLayout();

// The first key (in index order) whose rectangle holds the skin point; -1 for none.
int HardKeyAt(const ShellLayout& layout, int x, int y);
// The first key (in index order) either of whose codes is the virtual key; -1 for none.
int HardKeyForVirtualKey(const ShellLayout& layout, int vk);
bool InLcd(const ShellLayout& layout, int x, int y);  // skin coordinates

const std::array<HardKey, kHardKeyCount>& HardKeys();
// The first key (in index order) whose rectangle holds the skin point; -1 for none.
int HardKeyAt(int x, int y);
// The first key (in index order) either of whose codes is the virtual key; -1 for none.
int HardKeyForVirtualKey(int vk);
bool InLcd(int x, int y);  // skin coordinates

// Command ids of the menus.
enum MenuCommand : int {
  kCmdZoom1 = 40001,
  kCmdZoom2 = 40002,
  kCmdZoom3 = 40003,
  kCmdZoom4 = 40004,
  kCmdWindowMode = 1013,  // the colour build's; a layout names its own
  kCmdAbout = 40014,
  kCmdHelp = 40018,
  kCmdMinimize = 40019,
  kCmdClose = 40020,
  kCmdTransparent = 40021,
};

}  // namespace kestro::emushell
