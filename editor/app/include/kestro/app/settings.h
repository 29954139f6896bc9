#pragma once
// The editor's settings: one settings key per program version that the install step creates. The
// editor opens it, reads its values at start-up (writing a default back for most missing values) and
// writes the grid and editing settings back at exit. Also the ten default grids of each direction,
// their text form and the grid definition file, the font definitions and the memory limits.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/platform/settings_store.h"

namespace kestro::app {

constexpr const char* kCompanyName = "Valdane Electronics N.V.";

// "Software\Valdane Electronics N.V.\KestroEdit\<version>" and the "Settings" key below it.
std::string ProgramKey(const std::string& version);
std::string SettingsKey(const std::string& version);

// ---- Grids ----

constexpr int kGridSlots = 64;
constexpr int kGridCount = 10;
constexpr int kGridWidthLimit = 240;  // vertical lines lie left of the panel's width
using GridList = std::array<int32_t, kGridSlots>;  // -1 marks an empty slot

struct DefaultGrids {
  std::array<GridList, kGridCount> h;  // horizontal lines (y)
  std::array<GridList, kGridCount> v;  // vertical lines (x)
  bool operator==(const DefaultGrids& o) const { return h == o.h && v == o.v; }
};

// Grid 0: H 8, 26, 50, 92, 134, 176, 194 and V 6, 24, 41, 101, 161, 214; grids 1 to 9 a line at 0.
DefaultGrids BuiltInGrids();
GridList EmptyGridList();
// For each slot, every later slot of the same list holding the same position becomes -1.
void RemoveDuplicatePositions(GridList* list);
void RemoveDuplicatePositions(DefaultGrids* grids);

// Text form of a list: every non-empty position in slot order, two lower-case hexadecimal digits
// ("%02x") while it fits; a position of 256 or more is written as "x" and three digits ("x10e"), so
// every position of a 270-pixel panel reads back and every text keeps an even length.
std::string FormatGridText(const GridList& list);

enum class GridTextMode {
  Registry,  // stops at the first bad unit; slots from there on keep what they held
  File,      // a bad unit fails the whole text
};
// Parses a grid text into `list`, slot k from the k-th unit, at most 64 units; a position at or
// beyond `limit` is stored as -1. Returns false when the text is empty, of odd length, longer than
// the mode allows, or (File) holds a bad unit; in Registry mode such a text leaves the list as it was.
bool ParseGridText(const std::string& text, int limit, GridTextMode mode, GridList* list);

// Longest grid text accepted from the settings: 64 positions of the longer form.
constexpr size_t kMaxGridSettingText = 4 * kGridSlots;
// Longest token of a grid definition file.
constexpr size_t kMaxGridFileToken = 1023;

// The grid definition file: 20 lines, the ten horizontal lists then the ten vertical ones.
std::string FormatGridFile(const DefaultGrids& grids);
// Fails when the text ends before the 20th token or a token does not parse; *grids is then unchanged.
bool ParseGridFile(const std::string& text, int horizontalLimit, DefaultGrids* grids);
// Export Grids: writes the grid definition file to `path` (replaced only once written whole) and
// gives the text to show, "Default grid definitions exported" or, when the write failed,
// "Error exporting grid definitions" with the file and the system's reason. True when written.
bool ExportGridFile(const std::string& path, const DefaultGrids& grids, std::string* message);

// ---- Fonts ----

struct FontEntry {
  std::string faceName;
  int16_t points = 0;
  bool selectable = false;
  bool operator==(const FontEntry& o) const {
    return faceName == o.faceName && points == o.points && selectable == o.selectable;
  }
};

constexpr int kMaxFontDefinitions = 64;
constexpr size_t kMaxFontDefinitionLength = 19;
// "face,points" or "face,points,mark": false for anything else (no comma, points not a decimal number
// of at least 1, a definition longer than 19 characters).
bool ParseFontDefinition(const std::string& text, FontEntry* entry);

// ---- The settings themselves ----

class EditorSettings {
 public:
  EditorSettings();

  // Opens the key: false when it does not exist (nothing else is read then). Reads, writing each
  // missing value back with its default: "Default_Type" (not written), "GridDisplay", "GridSnap",
  // "Delay", "AbsLoc", "Update", "SnapMode"; then the built-in grids overlaid by "GridH%d"/"GridV%d",
  // horizontal positions checked against `horizontalLimit`, and duplicates removed.
  bool Load(platform::ISettingsStore& store, const std::string& key, int familyCount, int horizontalLimit);
  // Writes the editing values and the grids back; false (nothing written) when the key is missing.
  bool Save(platform::ISettingsStore& store, const std::string& key);

  // "developer", "symbols", "dpi": each written as 0 when missing.
  void ReadModes(platform::ISettingsStore& store, const std::string& key);
  // Empties the font table and reads "Font0".."Font63" up to the first missing or malformed one.
  // False when not even "Font0" can be used; *why (when given) then says what is wrong with it.
  bool ReadFonts(const platform::ISettingsStore& store, const std::string& key, std::string* why = nullptr);
  // "Delay" clamped, as an unsigned number, to 100..99900.
  void ClampDelay();

  void ResetDefaultGrids() { grids = BuiltInGrids(); }

  bool settingsOk = false;
  int defaultType = -1;
  bool gridDisplay = false;
  bool gridSnap = false;
  uint32_t delay = 100;
  bool absLoc = true;
  bool update = false;
  int snapMode = 0;
  DefaultGrids grids;
  bool developer = false;
  bool symbols = false;
  int deviceDpi = 96;
  std::vector<FontEntry> fonts;
};

// Memory size of a model in bytes from its memory-size value ("<name>_size", KB; 1404 written when
// missing). `current` is kept when the value is 0 or the row has no value name.
struct MemoryLimitResult {
  uint32_t limit = 0;
  bool fromValue = false;   // a value was read or its default written
  uint32_t kilobytes = 0;   // the value read (or 1404)
};
constexpr uint32_t kDefaultMemoryKB = 1404;
MemoryLimitResult ReadMemoryLimit(platform::ISettingsStore& store, const std::string& key,
                                  const char* sizeValueName, uint32_t current);

// The recent-file list of four entries kept in the "Recent File List" key below the program key.
constexpr int kRecentFileCount = 4;
std::vector<std::string> LoadRecentFiles(const platform::ISettingsStore& store, const std::string& programKey);
bool SaveRecentFiles(platform::ISettingsStore& store, const std::string& programKey,
                     const std::vector<std::string>& files);

}  // namespace kestro::app
