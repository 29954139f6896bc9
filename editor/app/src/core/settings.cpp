/*
 * Keeps the editor's options, grids, fonts and recent files in a settings store, and reads and
 * writes grids as text files. Load fills the settings from a key and writes defaults back for
 * missing flags and numbers; Save reads the whole key, replaces its own values in that set and
 * writes it again, so other values go along unchanged. A grid is a fixed list of slots in which -1
 * marks a free one. Its text is hexadecimal without separators, and one parser serves both store
 * and files, with the mode deciding how a bad entry is treated.
 */
#include "kestro/app/settings.h"

#include <algorithm>
#include <cstdio>

#include "kestro/platform/atomic_file.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

using platform::ISettingsStore;
using platform::SettingType;
using platform::SettingValue;

std::string ProgramKey(const std::string& version) {
  return std::string("Software\\") + kCompanyName + "\\KestroEdit\\" + version;
}

std::string SettingsKey(const std::string& version) { return ProgramKey(version) + "\\Settings"; }

// ---- Grids ----

GridList EmptyGridList() {
  GridList list;
  // Zero is a real position, so a free slot needs a negative mark.
  list.fill(-1);
  return list;
}

DefaultGrids BuiltInGrids() {
  static const int32_t kH0[] = {8, 26, 50, 92, 134, 176, 194};
  static const int32_t kV0[] = {6, 24, 41, 101, 161, 214};
  DefaultGrids g;
  for (int i = 0; i < kGridCount; ++i) {
    g.h[i] = EmptyGridList();
    g.v[i] = EmptyGridList();
    g.h[i][0] = 0;
    g.v[i][0] = 0;
  }
  // The tables overwrite the leading slots of grid 0, including the 0 just set there, so its first
  // positions are 8 and 6. The other grids keep the single position 0.
  std::copy(std::begin(kH0), std::end(kH0), g.h[0].begin());
  std::copy(std::begin(kV0), std::end(kV0), g.v[0].begin());
  return g;
}

void RemoveDuplicatePositions(GridList* list) {
  for (int i = 0; i < kGridSlots; ++i) {
    // Free slots are skipped, and of equal positions the first stays. The list 8, 26, 8 becomes 8,
    // 26, -1: later entries do not move up.
    if ((*list)[i] < 0) continue;
    for (int j = i + 1; j < kGridSlots; ++j)
      if ((*list)[j] == (*list)[i]) (*list)[j] = -1;
  }
}

void RemoveDuplicatePositions(DefaultGrids* grids) {
  for (auto& l : grids->h) RemoveDuplicatePositions(&l);
  for (auto& l : grids->v) RemoveDuplicatePositions(&l);
}

std::string FormatGridText(const GridList& list) {
  std::string out;
  char buf[8];
  for (int32_t p : list) {
    // Free slots leave no trace in the text, so the positions after them move up when it is parsed
    // again. Position 8 is written as "08" and 300 as "x12c". Entries have two or four characters,
    // which keeps the total length even, as ParseGridText demands.
    if (p < 0) continue;
    if (p < 256) std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(p));
    else std::snprintf(buf, sizeof buf, "x%03x", static_cast<unsigned>(p & 0xFFF));
    out += buf;
  }
  return out;
}

namespace {

// Lower-case hexadecimal digits only.
int GridDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ParseGridText(const std::string& text, int limit, GridTextMode mode, GridList* list) {
  const size_t maxLength = mode == GridTextMode::Registry ? kMaxGridSettingText : kMaxGridFileToken;
  if (text.empty() || text.size() % 2 != 0 || text.size() > maxLength) return false;
  // Work goes on in a copy, so a refused text leaves the caller's list as it was. The copy starts
  // with the caller's values, and slots past the end of the text keep them.
  GridList out = *list;
  size_t pos = 0;
  for (int slot = 0; slot < kGridSlots && pos < text.size(); ++slot) {
    int value = 0;
    bool good = true;
    if (text[pos] == 'x') {
      // An 'x' entry needs three digits after it. This test keeps the reads below inside the text
      // when it ends early.
      if (pos + 4 > text.size()) {
        good = false;
      } else {
        for (size_t i = 1; i < 4 && good; ++i) {
          const int d = GridDigit(text[pos + i]);
          if (d < 0) good = false;
          else value = value * 16 + d;
        }
      }
      pos += 4;
    } else {
      // Reading pos + 1 is within bounds because the length is even and each entry moves pos by 2
      // or 4.
      const int hi = GridDigit(text[pos]), lo = GridDigit(text[pos + 1]);
      if (hi < 0 || lo < 0) good = false;
      else value = hi * 16 + lo;
      pos += 2;
    }
    if (!good) {
      // A file with a bad entry is refused as a whole. Text from the store keeps the entries
      // before the bad one, and the call still gives true.
      if (mode == GridTextMode::File) return false;
      break;
    }
    // A position at or past the limit leaves its slot free but still uses it up. With limit 200,
    // "08d6" gives 8 and then -1, since d6 is 214.
    out[slot] = value < limit ? value : -1;
  }
  *list = out;
  return true;
}

bool ExportGridFile(const std::string& path, const DefaultGrids& grids, std::string* message) {
  std::string reason;
  if (platform::WriteFileAtomically(path, FormatGridFile(grids), &reason)) {
    *message = StringText(32860);
    return true;
  }
  *message = StringText(32859) + "\n" + reason;
  return false;
}

std::string FormatGridFile(const DefaultGrids& grids) {
  std::string out;
  // Horizontal lists come before vertical ones; ParseGridFile tells them apart by this order
  // alone.
  for (const auto& l : grids.h) out += FormatGridText(l) + "\n";
  for (const auto& l : grids.v) out += FormatGridText(l) + "\n";
  return out;
}

bool ParseGridFile(const std::string& text, int horizontalLimit, DefaultGrids* grids) {
  // The caller's grids are replaced only after all tokens have parsed. The work grids start empty,
  // so nothing of the built-in or current grids shows through.
  DefaultGrids work;
  for (auto& l : work.h) l = EmptyGridList();
  for (auto& l : work.v) l = EmptyGridList();
  size_t pos = 0;
  for (int n = 0; n < 2 * kGridCount; ++n) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    if (pos >= text.size()) return false;  // the file ends before the 20th token
    const size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos])) ++pos;
    const std::string token = text.substr(start, pos - start);
    // With ten grids in each direction, token 3 is horizontal grid 3 and token 13 is vertical grid
    // 3. Text after the last token is not read.
    GridList* list = n < kGridCount ? &work.h[n] : &work.v[n - kGridCount];
    const int limit = n < kGridCount ? horizontalLimit : kGridWidthLimit;
    if (!ParseGridText(token, limit, GridTextMode::File, list)) return false;
  }
  *grids = work;
  return true;
}

// ---- Fonts ----

bool ParseFontDefinition(const std::string& text, FontEntry* entry) {
  if (text.size() > kMaxFontDefinitionLength) return false;
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  const size_t comma2 = text.find(',', comma + 1);
  const std::string points = text.substr(comma + 1, comma2 == std::string::npos ? std::string::npos : comma2 - comma - 1);
  // At most five digits keeps the sum at 99999 or less, so it cannot overflow before the range
  // test below.
  if (points.empty() || points.size() > 5) return false;
  long value = 0;
  for (char c : points) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 0x7FFF) return false;
  FontEntry e;
  e.faceName = text.substr(0, comma);
  e.points = static_cast<int16_t>(value);
  if (comma2 != std::string::npos) {
    const std::string rest = text.substr(comma2 + 1);
    // A mark that is empty or made of stars alone makes the font not selectable: "Sans,7,*" is
    // not, "Sans,7,a*" is. Without a second comma the entry's default stands.
    e.selectable = rest.find_first_not_of('*') != std::string::npos;
  }
  *entry = e;
  return true;
}

// ---- Settings ----

namespace {

// A DWORD value, or the default written back when missing (or of another type).
uint32_t ReadDwordOrWrite(ISettingsStore& store, const std::string& key, const std::string& name, uint32_t def) {
  if (auto v = store.GetDword(key, name)) return *v;
  store.SetDword(key, name, def);
  return def;
}

// A byte-sized flag: only the low byte of the word counts.
bool ReadFlagOrWrite(ISettingsStore& store, const std::string& key, const std::string& name, bool def) {
  // A stored 256 therefore reads as false and 257 as true.
  return (ReadDwordOrWrite(store, key, name, def ? 1 : 0) & 0xFF) != 0;
}

}  // namespace

EditorSettings::EditorSettings() : grids(BuiltInGrids()) {}

bool EditorSettings::Load(ISettingsStore& store, const std::string& key, int familyCount, int horizontalLimit) {
  // Tested before the reads below, since they write missing values to the store. When the key is
  // missing, only settingsOk changes.
  settingsOk = store.KeyExists(key);
  if (!settingsOk) return false;

  defaultType = -1;
  if (auto v = store.GetDword(key, "Default_Type")) {
    // The signed cast turns a stored 0xFFFFFFFF into -1, which the range test refuses. Unlike the
    // values below, a missing type is not written back.
    const int32_t t = static_cast<int32_t>(*v);
    if (t >= 0 && t < familyCount) defaultType = t;
  }
  gridDisplay = ReadFlagOrWrite(store, key, "GridDisplay", false);
  gridSnap = ReadFlagOrWrite(store, key, "GridSnap", false);
  delay = ReadDwordOrWrite(store, key, "Delay", 100);
  absLoc = ReadFlagOrWrite(store, key, "AbsLoc", true);
  update = ReadFlagOrWrite(store, key, "Update", false);
  const uint32_t mode = ReadDwordOrWrite(store, key, "SnapMode", 0);
  // An unknown mode falls back to 0 in memory; the stored value is not corrected here.
  snapMode = mode <= 4 ? static_cast<int>(mode) : 0;

  // The grids are reset before stored text is laid over them, because ParseGridText leaves the
  // slots past the end of its text untouched.
  ResetDefaultGrids();
  for (int n = 0; n < kGridCount; ++n) {
    if (auto t = store.GetString(key, "GridH" + std::to_string(n)))
      ParseGridText(*t, horizontalLimit, GridTextMode::Registry, &grids.h[n]);
    if (auto t = store.GetString(key, "GridV" + std::to_string(n)))
      ParseGridText(*t, kGridWidthLimit, GridTextMode::Registry, &grids.v[n]);
  }
  RemoveDuplicatePositions(&grids);
  return true;
}

bool EditorSettings::Save(ISettingsStore& store, const std::string& key) {
  // An unreadable key ends the save before anything is written. Values not set below, such as
  // Default_Type, go back as they were read.
  auto values = store.ReadKey(key);
  if (!values) return false;
  (*values)["GridDisplay"] = SettingValue::Dword(gridDisplay ? 1 : 0);
  (*values)["GridSnap"] = SettingValue::Dword(gridSnap ? 1 : 0);
  (*values)["Delay"] = SettingValue::Dword(delay);
  (*values)["AbsLoc"] = SettingValue::Dword(absLoc ? 1 : 0);
  (*values)["Update"] = SettingValue::Dword(update ? 1 : 0);
  (*values)["SnapMode"] = SettingValue::Dword(static_cast<uint32_t>(snapMode));
  // This changes the grids in memory as well, so after a save they match the stored text.
  RemoveDuplicatePositions(&grids);
  for (int n = 0; n < kGridCount; ++n) {
    (*values)["GridH" + std::to_string(n)] = SettingValue::String(FormatGridText(grids.h[n]));
    (*values)["GridV" + std::to_string(n)] = SettingValue::String(FormatGridText(grids.v[n]));
  }
  return store.WriteKey(key, *values);
}

void EditorSettings::ReadModes(ISettingsStore& store, const std::string& key) {
  // Here only exactly 1 switches a mode on, unlike the flags in Load, where any nonzero low byte
  // does.
  developer = ReadDwordOrWrite(store, key, "developer", 0) == 1;
  symbols = ReadDwordOrWrite(store, key, "symbols", 0) == 1;
  const uint32_t dpi = ReadDwordOrWrite(store, key, "dpi", 0);
  // Zero or a value above 10000 leaves deviceDpi as it was.
  if (dpi != 0 && dpi <= 10000) deviceDpi = static_cast<int>(dpi);
}

bool EditorSettings::ReadFonts(const ISettingsStore& store, const std::string& key, std::string* why) {
  fonts.clear();
  auto values = store.ReadKey(key);
  if (!values) {
    if (why) *why = "the key cannot be read";
    return false;
  }
  // Reading stops at the first entry that cannot be used, so with Font0 and Font2 present but
  // Font1 missing, only Font0 is taken. One usable font is enough for success, and why can then
  // still tell what ended the list.
  for (int n = 0; n < kMaxFontDefinitions; ++n) {
    auto it = values->find("Font" + std::to_string(n));
    std::string fault;
    FontEntry e;
    // The missing case has to be tested first, because the tests after it look into the found
    // entry.
    if (it == values->end()) fault = "it is missing";
    else if (it->second.type != SettingType::String) fault = "it is not text (sz)";
    else if (it->second.text.empty()) fault = "it is empty";
    else if (!ParseFontDefinition(it->second.text, &e)) fault = "\"" + it->second.text + "\" is no font";
    if (!fault.empty()) {
      if (why)
        *why = fault + " (a font is FACE,POINTS[,MARK], at most " + std::to_string(kMaxFontDefinitionLength) +
               " characters, such as \"DejaVu Sans,7\")";
      break;
    }
    fonts.push_back(e);
  }
  return !fonts.empty();
}

// Load takes the delay as stored; this call is what brings it into the range 100 to 99900.
void EditorSettings::ClampDelay() { delay = std::clamp<uint32_t>(delay, 100, 99900); }

MemoryLimitResult ReadMemoryLimit(ISettingsStore& store, const std::string& key, const char* sizeValueName,
                                  uint32_t current) {
  MemoryLimitResult r;
  r.limit = current;
  if (sizeValueName == nullptr || *sizeValueName == '\0' || !store.KeyExists(key)) return r;
  r.fromValue = true;
  r.kilobytes = ReadDwordOrWrite(store, key, sizeValueName, kDefaultMemoryKB);
  // A stored 0 keeps the current limit, although fromValue is already true.
  if (r.kilobytes != 0) {
    // The product is formed in 64 bits and then capped: 4194304 KB would be exactly 2^32 bytes,
    // one more than the 32-bit limit can hold.
    const uint64_t bytes = uint64_t{r.kilobytes} * 1024;
    r.limit = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
  }
  return r;
}

std::vector<std::string> LoadRecentFiles(const ISettingsStore& store, const std::string& programKey) {
  std::vector<std::string> files;
  const std::string key = programKey + "\\Recent File List";
  for (int i = 1; i <= kRecentFileCount; ++i) {
    auto v = store.GetString(key, "File" + std::to_string(i));
    // Gaps and empty names are skipped, so File1 and File3 alone give a list of two.
    if (v && !v->empty()) files.push_back(*v);
  }
  return files;
}

bool SaveRecentFiles(ISettingsStore& store, const std::string& programKey, const std::vector<std::string>& files) {
  const std::string key = programKey + "\\Recent File List";
  if (!store.CreateKey(key)) return false;
  platform::SettingValues values;
  // Numbering starts at 1 to match LoadRecentFiles, and names beyond kRecentFileCount are dropped
  // from the end.
  for (size_t i = 0; i < files.size() && i < static_cast<size_t>(kRecentFileCount); ++i)
    values["File" + std::to_string(i + 1)] = SettingValue::String(files[i]);
  return store.WriteKey(key, values);
}

}  // namespace kestro::app
