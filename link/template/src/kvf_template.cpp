/*
 * Builds a configuration archive from a text list of device sections and the template files those
 * sections name. SplitTokens puts the words of one line into g_tokens, and the Parse methods read
 * them from there by index. GenerateConfiguration goes over the list twice: the first pass makes
 * the sections and loads their buttons, panels and pages, the second gives the buttons their
 * actions. Aliases and jumps are resolved after both passes, when the maps are complete, and then
 * the document is serialized. Tokens, maps, current device and held references are shared by all
 * calls, so one generation must end before another begins.
 */
#include "kestro/template/generator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_format.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/template/library_doc.h"
#include "kestro/template/library_host.h"

namespace kestro {

// These maps store bare pointers. What they name stays alive through g_held, directly or, for an
// alias, through the held list it was inserted in, so the maps must be emptied before ReleaseHeld
// lets go.
std::map<std::string, CKVFButton*> CKVFDevice::buttonMap;
std::map<std::string, CKVFPage*> CKVFDevice::pageMap;
std::map<std::string, CDovBitmap*> CKVFDevice::bitmapMap;
std::map<std::string, CDovAlias*> CKVFDevice::aliasMap;
std::map<std::string, CDovActionList*> CKVFDevice::pageJumpMap;

namespace {

// Takes the place of a space inside quotes while SplitTokens cuts the line, and becomes a space
// again when the quotes are stripped.
constexpr char kProtectedSpace = 27;
constexpr size_t kSystemLineLimit = 60;
constexpr size_t kPresetValueLimit = 15;
// Counts 16-bit words, not pairs: 512 words are 256 burst pairs. With the four words in front of
// them, the array in ProcessAction must have room for 516.
constexpr size_t kMaxPairWords = 512;

// Words of the line that was split last. Each SplitTokens call refills the vector, so a reference
// returned by Token() must not be used once another line has been split.
std::vector<std::string> g_tokens;
// The section whose prefix, keys and panels the element parsers use. Element constructors and
// ProcessTemplate set it; the section's destructor clears it so that it cannot name a deleted
// section.
CKVFDevice* g_currentDevice = nullptr;

// References the generator holds on everything it makes or enters in a map, so that nothing a map
// or a section still names is freed while a generation runs (a later "button" line replaces a
// list that pageJumpMap names; a later bitmap replaces one that bitmapMap names). Let go at the
// start and the end of GenerateConfiguration, when whatever the document does not hold is freed.
std::vector<CRefCounted*> g_held;

// Adds one reference and one entry per call, so an object held twice is also released twice and
// the count stays balanced.
void Hold(CRefCounted* object) {
  if (!object) return;
  object->AddRef();
  g_held.push_back(object);
}

void ReleaseHeld() {
  std::vector<CRefCounted*> held;
  // g_held is empty before the first Release runs, so the loop walks a list that no destructor can
  // change through Hold.
  held.swap(g_held);
  for (CRefCounted* object : held) object->Release();
}

bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 are where
    // char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Token i, or empty when the line has fewer.
const std::string& Token(size_t i) {
  static const std::string kNone;
  return i < g_tokens.size() ? g_tokens[i] : kNone;
}

bool HasTokens(size_t count) { return g_tokens.size() >= count; }

// A missing token or one that does not start with a number gives 0, and text after the digits is
// ignored: "12px" gives 12.
int Int(size_t i) { return static_cast<int>(std::strtol(Token(i).c_str(), nullptr, 10)); }

// Reduces a colour into the two bits the file keeps: -1 gives 3.
uint32_t GreyLevel(int value) { return static_cast<uint32_t>(((value % 4) + 4) % 4); }

// The bitmap of a template's file name: shared through bitmapMap, else loaded from the current
// device's template prefix; null when it does not load.
CDovBitmap* TemplateBitmap(const std::string& name) {
  const auto it = CKVFDevice::bitmapMap.find(name);
  if (it != CKVFDevice::bitmapMap.end()) return it->second;
  const std::string prefix = g_currentDevice ? g_currentDevice->GetTemplatePrefix() : std::string();
  auto bitmap = std::make_unique<CDovBitmap>(prefix + name);
  // A failed load leaves no entry in bitmapMap, so the next line that names the file tries to load
  // it again.
  if (bitmap->GetLoadError() != 0) return nullptr;
  CDovBitmap* raw = bitmap.release();
  Hold(raw);
  CKVFDevice::bitmapMap[name] = raw;
  return raw;
}

// "button B X Y" and "panel P X Y" of frames and pages: places the named element as a child.
void PlaceChild(CDovFrame* frame, bool button) {
  if (!HasTokens(4) || !g_currentDevice) return;
  // The name must already be in its map, so a template has to define a button or panel before the
  // element that places it. Buttons are looked up by the device's key, panels by their plain name
  // within the current section. An unknown name places nothing.
  CDovItem* child = nullptr;
  if (button) {
    const auto it = CKVFDevice::buttonMap.find(g_currentDevice->Key(Token(1)));
    if (it != CKVFDevice::buttonMap.end()) child = it->second;
  } else {
    auto& panels = g_currentDevice->PanelMap();
    const auto it = panels.find(Token(1));
    if (it != panels.end()) child = it->second;
  }
  if (child) frame->AddChild(child, Int(2), Int(3));
}

// The keys buttons and frames share: label, font, dimension. False for another key.
template <class Element>
bool ParseLook(Element* element, const std::string& key) {
  // A known key with too few values changes nothing but still counts as handled, so the caller
  // does not go on to test it against its own keys.
  if (EqualsNoCase(key, "label")) {
    if (HasTokens(2)) element->SetLabel(Token(1));
  } else if (EqualsNoCase(key, "font")) {
    if (HasTokens(2)) element->SetFont(Int(1));
  } else if (EqualsNoCase(key, "dimension")) {
    if (HasTokens(3)) element->SetSize(Int(1), Int(2));
  } else {
    return false;
  }
  return true;
}

std::string ReadText(const std::string& path, uint64_t limit, bool* ok) {
  std::vector<uint8_t> bytes;
  *ok = platform::ReadRegularFile(path, limit, &bytes);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// ---- Tokens ----

int SplitTokens(const std::string& input) {
  g_tokens.clear();
  std::string line = input;
  // Spaces between a quote and the next one of the same kind are protected; an unmatched quote
  // protects the spaces to the end of the line.
  for (size_t pos = 0; pos < line.size();) {
    const size_t open = line.find_first_of("'\"", pos);
    if (open == std::string::npos) break;
    // Only a quote of the same kind closes, so the other kind is plain text: label "Tom's TV"
    // gives the two tokens label and Tom's TV.
    size_t close = line.find(line[open], open + 1);
    if (close == std::string::npos) close = line.size();
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(open) + 1, line.begin() + static_cast<std::ptrdiff_t>(close),
                 ' ', kProtectedSpace);
    pos = close + 1;
  }
  size_t i = 0;
  // Words beyond kMaxTokens are dropped, which also bounds the number of burst pairs one "ir" line
  // can carry.
  while (i < line.size() && g_tokens.size() < static_cast<size_t>(kMaxTokens)) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '=' || line[i] == ',')) ++i;
    if (i >= line.size()) break;
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '=' && line[end] != ',') ++end;
    std::string token = line.substr(i, end - i);
    if (token[0] == '\'' || token[0] == '"') {
      // An empty pair of quotes becomes an empty token that still counts, so the values after it
      // keep their index. Code that reads a token's first character has to allow for an empty one.
      token = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string();
      std::replace(token.begin(), token.end(), kProtectedSpace, ' ');
    }
    g_tokens.push_back(std::move(token));
    i = end;
  }
  return static_cast<int>(g_tokens.size());
}

const std::vector<std::string>& Tokens() { return g_tokens; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Blank lines are kept as empty strings, but a line break at the very end adds none:
  // "a\r\n\r\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

CKVFDevice* CurrentDevice() { return g_currentDevice; }

// ---- Elements ----

CKVFButton::CKVFButton(CKVFDevice* device) : CDovButton(1, 1) { g_currentDevice = device; }
CKVFButton::~CKVFButton() = default;

int CKVFButton::Parse(std::string& line) {
  if (SplitTokens(line) == 0) return 0;
  const std::string& key = Token(0);
  if (EqualsNoCase(key, "name")) {
    if (HasTokens(2)) SetId(Token(1));
  } else if (!ParseLook(this, key)) {
    static const struct {
      const char* key;
      bool active, selected;
    } kStates[] = {{"inactiveUnselected", false, false},
                   {"inactiveSelected", false, true},
                   {"activeUnselected", true, false},
                   {"activeSelected", true, true}};
    // Each key selects one of the four looks made by active and selected. Its values are two grey
    // levels and an optional bitmap; without the bitmap name a null goes on, and the bitmap of
    // that look is left alone.
    for (const auto& state : kStates) {
      if (!EqualsNoCase(key, state.key)) continue;
      if (!HasTokens(3)) break;
      const std::string bitmap = Token(3);
      SetColorAndBitmap(state.active, state.selected, Int(1), Int(2), HasTokens(4) ? bitmap.c_str() : nullptr);
      break;
    }
  }
  return 0;
}

void CKVFButton::SetColorAndBitmap(bool active, bool selected, int c1, int c2, const char* bitmap) {
  // The first value fills colours 0 to 2 and the second only colour 3. A bitmap that does not load
  // leaves the colours set and the look's bitmap as it was.
  for (int k = 0; k < 3; ++k) SetColour(active, selected, k, GreyLevel(c1));
  SetColour(active, selected, 3, GreyLevel(c2));
  if (!bitmap) return;
  if (CDovBitmap* loaded = TemplateBitmap(bitmap)) SetBitmap(active, selected, loaded);
}

CKVFPanel::CKVFPanel(CKVFDevice* device) : CDovFrame(1, 1) { g_currentDevice = device; }
CKVFPanel::~CKVFPanel() = default;

int CKVFPanel::Parse(std::string& line) {
  if (SplitTokens(line) == 0) return 0;
  const std::string& key = Token(0);
  if (ParseLook(this, key)) return 0;
  if (EqualsNoCase(key, "name")) {
    if (HasTokens(2)) SetName(Token(1));
  } else if (EqualsNoCase(key, "bitmap")) {
    if (!HasTokens(3)) return 0;
    // Same split as for a button: the first value goes to colours 0 to 2, the second to colour 3.
    for (int k = 0; k < 3; ++k) SetColour(k, GreyLevel(Int(1)));
    SetColour(3, GreyLevel(Int(2)));
    if (HasTokens(4)) {
      if (CDovBitmap* loaded = TemplateBitmap(Token(3))) SetBackground(loaded);
    }
  } else if (EqualsNoCase(key, "button")) {
    PlaceChild(this, true);
  } else if (EqualsNoCase(key, "panel")) {
    PlaceChild(this, false);
  }
  return 0;
}

CKVFPage::CKVFPage(CKVFDevice* device) : CDovPanel(1, 1) { g_currentDevice = device; }
CKVFPage::~CKVFPage() = default;

int CKVFPage::Parse(std::string& line) {
  if (SplitTokens(line) == 0) return 0;
  const std::string& key = Token(0);
  if (EqualsNoCase(key, "name")) {
    if (HasTokens(2)) SetName(Token(1));
  } else if (EqualsNoCase(key, "button")) {
    PlaceChild(this, true);
  } else if (EqualsNoCase(key, "panel")) {
    PlaceChild(this, false);
  }
  return 0;
}

// ---- Sections ----

CKVFDevice::CKVFDevice(const char* templatePrefix) : prefix_(templatePrefix ? templatePrefix : "") {}

CKVFDevice::~CKVFDevice() {
  if (g_currentDevice == this) g_currentDevice = nullptr;
}

int CKVFDevice::Parse(std::string& line, int pass) {
  if (SplitTokens(line) == 0) return 0;
  const std::string& key = Token(0);
  // Both passes receive the same lines, and each passes over the keys of the other. Actions wait
  // for pass 0 so that buttonMap already holds the buttons of every section's template, wherever
  // the "type" line stands.
  if (pass != 0) {
    if (EqualsNoCase(key, "type")) {
      // Splits the lines of the template file and so refills g_tokens; key refers into that vector
      // and must not be read after this call.
      ProcessTemplate();
    } else if (EqualsNoCase(key, "group")) {
      ProcessGroup();
    } else if (EqualsNoCase(key, "name")) {
      ProcessName();
    } else if (EqualsNoCase(key, "bitmap")) {
      ProcessBitmap();
    } else if (EqualsNoCase(key, "separator")) {
      ProcessSeparator();
    }
  } else if (EqualsNoCase(key, "button")) {
    ProcessButton();
  } else if (EqualsNoCase(key, "action")) {
    ProcessAction();
  }
  return 0;
}

void CKVFDevice::ProcessGroup() {
  if (!HasTokens(2)) return;
  // The number is the document list the section joins in GenerateConfiguration: 0 for HOME, 2 for
  // MACRO and 1 for every other word.
  list_ = EqualsNoCase(Token(1), "HOME") ? 0 : EqualsNoCase(Token(1), "MACRO") ? 2 : 1;
}

void CKVFDevice::ProcessName() {
  if (HasTokens(2)) SetName(Token(1));
}

void CKVFDevice::ProcessBitmap() {
  // Paths as written; a file that does not load still gives the icon (a bitmap without data).
  for (int i = 1; i <= 2 && HasTokens(static_cast<size_t>(i) + 1); ++i) {
    auto* bitmap = new CDovBitmap(Token(static_cast<size_t>(i)));
    // The first file becomes icon 1 and the second icon 0, so the order on the line is the reverse
    // of the icon numbers.
    SetIcon(i == 1 ? 1 : 0, bitmap);
  }
}

void CKVFDevice::ProcessSeparator() { SetSeparator(HasTokens(2) && EqualsNoCase(Token(1), "true")); }

void CKVFDevice::ProcessButton() {
  if (!HasTokens(2)) return;
  const auto it = buttonMap.find(Key(Token(1)));
  // A name no template defined gets a button of its own, which is not entered in buttonMap. The
  // action lines that follow then go to its list and not to that of the previous button.
  CDovButton* button = it != buttonMap.end() ? it->second : new CKVFButton(this);
  Hold(button);
  auto* list = new CDovActionList();
  Hold(list);
  // Every "button" line starts an empty list, so naming a button again replaces its actions
  // instead of adding to them.
  button->SetActionList(list);
  currentButton_ = button;
  currentList_ = list;
}

void CKVFDevice::ProcessAction() {
  // ProcessButton sets the current button and list together, so a button here means the list is
  // not null. Actions before the section's first "button" line are skipped.
  if (!currentButton_ || !HasTokens(2)) return;
  CDovActionList* list = currentList_;
  const std::string& action = Token(1);
  if (EqualsNoCase(action, "delay")) {
    if (!HasTokens(3)) return;
    auto* delay = new CDovDelay(static_cast<uint32_t>(std::strtol(Token(2).c_str(), nullptr, 10)));
    // Insert takes over the action only when it succeeds; after a refusal it still belongs to this
    // method, as with the alias and code below.
    if (!list->Insert(delay)) delete delay;
  } else if (EqualsNoCase(action, "jumpTo")) {
    // Only notes the list, since the page may belong to a section not yet handled. "jumpTo TV
    // main" is stored under "TV-main", and the target is found only if the page's Key() gave that
    // same text.
    if (HasTokens(4)) pageJumpMap[Token(2) + "-" + Token(3)] = list;
  } else if (EqualsNoCase(action, "pageMouse")) {
    list->SetJumpTarget(JumpTarget::Special(JumpTarget::kMouseMode));
  } else if (EqualsNoCase(action, "pageUp")) {
    list->SetJumpTarget(JumpTarget::Special(JumpTarget::kScrollUp));
  } else if (EqualsNoCase(action, "pageDown")) {
    list->SetJumpTarget(JumpTarget::Special(JumpTarget::kScrollDown));
  } else if (EqualsNoCase(action, "aliasOf")) {
    // Starts without a button; GenerateConfiguration fills it in through aliasMap. Returning after
    // a refused Insert keeps a deleted alias out of that map.
    auto* alias = new CDovAlias(static_cast<CDovButton*>(nullptr));
    if (!list->Insert(alias)) {
      delete alias;
      return;
    }
    if (HasTokens(4)) aliasMap[Token(2) + "-" + Token(3)] = alias;
  } else if (EqualsNoCase(action, "ir")) {
    if (!HasTokens(4)) return;
    const std::string& name = Token(2);
    const std::string& type = Token(3);
    // The code in this machine's order; the words the line does not set stay 0.
    uint16_t words[CDovIRCode::kCodeBytes / 2] = {};
    // An empty type gives a zero character here, which matches no kind and ends in the return
    // below.
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    if (kind == 'A' || kind == 'D') {
      words[0] = kind == 'A' ? 0x0000 : 0x0100;
      words[1] = static_cast<uint16_t>(type.size() > 2 ? std::strtol(type.c_str() + 2, nullptr, 10) : 0);
      // Burst pairs "on-off"; the last "|" starts the repeat part (without one, every pair repeats).
      size_t stored = 0, beforeBar = 0;
      // Words 4 and up take the pairs in order. For "10-20 30-40 | 5-6" words 4 to 9 become 10,
      // 20, 30, 40, 5, 6; the bar sets beforeBar to 4 and stored ends at 6, so word 2 is 2 and
      // word 3 is 1. The limit is tested before each pair, so a pair is never stored by half.
      for (size_t t = 4; t < g_tokens.size() && stored + 2 <= kMaxPairWords; ++t) {
        const std::string& token = g_tokens[t];
        if (token[0] == '|') {
          beforeBar = stored;
          continue;
        }
        const size_t dash = token.find('-');
        if (dash == std::string::npos) continue;  // not a pair
        words[4 + stored] = static_cast<uint16_t>(std::strtol(token.c_str(), nullptr, 10));
        words[5 + stored] = static_cast<uint16_t>(std::strtol(token.c_str() + dash + 1, nullptr, 10));
        stored += 2;
      }
      words[2] = static_cast<uint16_t>(beforeBar / 2);
      words[3] = static_cast<uint16_t>((stored - beforeBar) / 2);
    } else if (kind == 'R') {
      if (!HasTokens(5) || Token(4).size() > kPresetValueLimit) return;
      const std::string& value = Token(4);
      // Two repeated pairs' worth of words: the record then holds data words 4 to 7.
      words[2] = 0;
      words[3] = 2;
      if (type.size() > 2 && type[2] == 'A') {
        words[0] = CDovIRCode::kFormatRCA;
        words[1] = 72;
        // The value is read as hexadecimal and goes to word 5, while word 4 stays 0: "1F" is
        // stored as 31.
        words[5] = static_cast<uint16_t>(std::strtoul(("0x" + value).c_str(), nullptr, 0));
      } else {
        const bool rc5 = type.size() > 2 && type[2] == '5';
        words[0] = rc5 ? (type.size() > 3 ? CDovIRCode::kFormatRC5x : CDovIRCode::kFormatRC5) : CDovIRCode::kFormatRC6;
        words[1] = CDovIRCode::kGeneratedCarrier;
        const char* p = value.c_str();
        // Up to three decimal numbers joined by dashes fill words 4 to 6. "5-12" gives 5 and 12
        // and leaves word 6 at 0; any other character after a number ends the value.
        for (int w = 4; w <= 6 && *p; ++w) {
          char* end = nullptr;
          words[w] = static_cast<uint16_t>(std::strtol(p, &end, 10));
          p = *end == '-' ? end + 1 : "";
        }
      }
    } else {
      return;  // no such kind of code
    }
    auto* code = new CDovIRCode(reinterpret_cast<const uint8_t*>(words), name, false);
    if (!list->Insert(code)) delete code;
  }
}

int CKVFDevice::ProcessTemplate() {
  if (!HasTokens(2)) return 3;
  bool ok = false;
  // With prefix "lib/x" the line "type tv" reads "lib/x_tv.xjq". Token(1) has to be used before
  // the loop below, which splits other lines.
  const std::string text = ReadText(prefix_ + "_" + Token(1) + ".xjq", kMaxGeneratorTextBytes, &ok);
  if (!ok) return 3;
  enum class Kind { None, Button, Panel, Page } kind = Kind::None;
  CKVFButton* button = nullptr;
  CKVFPanel* panel = nullptr;
  CKVFPage* page = nullptr;
  // Enters the element in its map. This waits for the next bracketed line because the map key
  // comes from the "name" line, which is only known after the element's own lines were parsed.
  auto end = [&]() {
    switch (kind) {
      case Kind::Button: buttonMap[Key(button->GetId())] = button; break;
      case Kind::Panel: panelMap_[panel->GetName()] = panel; break;
      case Kind::Page:
        AddPanel(page);
        pageMap[Key(page->GetName())] = page;
        // Lines after an unknown heading must not alter a page that is already registered; with
        // None they are skipped until the next known heading.
        kind = Kind::None;
        break;
      case Kind::None: break;
    }
  };
  for (std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      end();
      if (line == "[Button]" || line == "[Panel]" || line == "[Page]") {
        if (line == "[Button]") {
          button = new CKVFButton(this);
          Hold(button);
          kind = Kind::Button;
        } else if (line == "[Panel]") {
          panel = new CKVFPanel(this);
          Hold(panel);
          kind = Kind::Panel;
        } else {
          page = new CKVFPage(this);
          Hold(page);
          kind = Kind::Page;
        }
        continue;
      }
    }
    // The element parsers find the prefix, the button keys and the panel map through this pointer.
    g_currentDevice = this;
    if (kind == Kind::Button) {
      button->Parse(line);
    } else if (kind == Kind::Panel) {
      panel->Parse(line);
    } else if (kind == Kind::Page) {
      page->Parse(line);
    }
  }
  if (kind == Kind::Page) end();
  return 0;
}

// ---- System file and generation ----

int ReadSystemTemplate(const std::string& prefix, bool* factoryDefault, bool* writeProtected,
                       bool* homePanelsWriteProtected) {
  bool ok = false;
  const std::string text = ReadText(prefix + "system.xjq", kMaxSystemFileBytes, &ok);
  if (!ok) return 3;
  for (const std::string& whole : SplitLines(text)) {
    // Only the first 60 characters count, and of these the first two words: "readOnly = true"
    // gives "readOnly" and "true". Any value other than "true" clears the flag, and a flag without
    // a line keeps what the caller put in it.
    const std::string line = whole.substr(0, std::min(whole.size(), kSystemLineLimit));
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < line.size() && parts.size() < 2) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '=')) ++i;
      size_t e = i;
      while (e < line.size() && line[e] != ' ' && line[e] != '=') ++e;
      if (e > i) parts.push_back(line.substr(i, e - i));
      i = e;
    }
    if (parts.size() < 2) continue;
    const bool on = EqualsNoCase(parts[1], "true");
    if (EqualsNoCase(parts[0], "revert")) {
      *factoryDefault = on;
    } else if (EqualsNoCase(parts[0], "readOnly")) {
      *writeProtected = on;
    } else if (EqualsNoCase(parts[0], "homePanelsReadOnly")) {
      *homePanelsWriteProtected = on;
    }
  }
  return 0;
}

int GenerateConfiguration(const std::string& deviceList, const std::string& prefix, std::vector<uint8_t>* out) {
  constexpr const char* kSection = "[LindovarDevice]";
  int result = kKVFOk;
  // What the template classes made before, used on their own, is no part of this generation: a
  // picture kept under a file name came from another prefix.
  ResetGenerator();
  {
    CKVFLibraryDoc doc;
    LibraryHost host(&doc);
    bool flags[3] = {false, false, false};
    // The result is not needed: when the file cannot be read, the three flags simply stay false.
    ReadSystemTemplate(prefix, &flags[0], &flags[1], &flags[2]);
    doc.SetFactoryDefault(flags[0]);
    doc.SetWriteProtected(flags[1]);
    doc.SetHomePanelsWriteProtected(flags[2]);

    std::vector<std::string> lines = SplitLines(deviceList);
    // Pass 1: the sections, their names, icons, lists and templates.
    std::vector<std::unique_ptr<CKVFDevice>> sections;
    for (const std::string& line : lines) {
      // The heading must match exactly, case included. Lines before the first heading belong to no
      // section and are skipped.
      if (line == kSection) {
        // Panels are looked up only while their own section's template is parsed, so the names can
        // go when the section ends. The panels themselves stay alive through g_held.
        if (!sections.empty()) sections.back()->PanelMap().clear();
        sections.push_back(std::make_unique<CKVFDevice>(prefix.c_str()));
      } else if (!sections.empty()) {
        std::string copy = line;
        sections.back()->Parse(copy, 1);
      }
    }
    if (!sections.empty()) sections.back()->PanelMap().clear();

    // Pass 2: the buttons' actions; each section joins the document when it ends.
    size_t next = 0;
    auto finish = [&]() {
      if (next > 0) {
        // Ownership passes to the document here, and the slot in sections is null afterwards, so
        // nothing may reach the section through sections[next - 1] once finish has run.
        CKVFDevice* section = sections[next - 1].release();
        doc.AddItem(section->GetList(), section);
      }
    };
    // Uses the same heading test as pass 1, so next counts the sections in the order they were
    // made and sections[next - 1] is the one these lines described before.
    for (const std::string& line : lines) {
      if (line == kSection) {
        finish();
        ++next;
      } else if (next > 0) {
        std::string copy = line;
        sections[next - 1]->Parse(copy, 0);
      }
    }
    if (next > 0 && sections[next - 1]->GetCurrentButton()) {
      sections[next - 1]->GetCurrentButton()->SetActionList(sections[next - 1]->GetCurrentList());
    }
    finish();

    // Aliases and jumps find their buttons and pages by name.
    for (const auto& [key, alias] : CKVFDevice::aliasMap) {
      const auto it = CKVFDevice::buttonMap.find(key);
      // An alias whose name is not found keeps its null button; likewise a list below keeps the
      // jump target it had.
      if (it != CKVFDevice::buttonMap.end()) alias->SetButton(it->second);
    }
    for (const auto& [key, list] : CKVFDevice::pageJumpMap) {
      const auto it = CKVFDevice::pageMap.find(key);
      if (it != CKVFDevice::pageMap.end()) list->SetJumpTarget(JumpTarget(it->second));
    }

    CMemoryStream archive;
    result = doc.Serialize(archive, true);
    // Filled whatever the result is, so a caller has to check the returned code before using the
    // bytes.
    if (out) *out = archive.TakeBytes();

    // Done while host still has doc as the configuration scope. Left to doc's destructor, it would
    // run after host has restored the previous scope.
    doc.DeleteContents();
  }
  ResetGenerator();
  return result;
}

void ResetGenerator() {
  // The maps go first, so that none of them names an object when ReleaseHeld drops what may be its
  // last reference.
  CKVFDevice::buttonMap.clear();
  CKVFDevice::pageMap.clear();
  CKVFDevice::bitmapMap.clear();
  CKVFDevice::aliasMap.clear();
  CKVFDevice::pageJumpMap.clear();
  ReleaseHeld();
  g_currentDevice = nullptr;
}

}  // namespace kestro
