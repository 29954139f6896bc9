/*
 * Turns what is pressed, typed or picked in three dialogs into values: a character of a name, a
 * delay, and a jump target. The functions keep no state, so page, text and selection belong to the
 * caller. Name entry reads a fixed table of pages, the delay functions keep edit text and spin
 * position in step, and the jump functions translate between list positions and targets.
 */
#include "kestro/app/doc_dialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_item.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

// Row by row, twelve to a row.
constexpr uint8_t kPages[kNameEntryPageCount][kNameEntryButtons] = {
    // The unshifted keyboard.
    {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D,
     0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D,
     0x60, 0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x3B, 0x27,
     0x20, 0x7A, 0x78, 0x63, 0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x5C},
    // The shifted keyboard.
    {0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B,
     0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D,
     0x7E, 0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3A, 0x22,
     0x20, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x7C},
    // The device's symbol characters.
    {0x85, 0x86, 0x87, 0x89, 0xB3, 0xA0, 0x99, 0x9B, 0xAB, 0xA9, 0x8F, 0xAC,
     0x8B, 0xF7, 0xAE, 0xB6, 0xBA, 0xAA, 0xA2, 0xBE, 0xB1, 0xB7, 0x95, 0x97,
     0x7F, 0x80, 0x81, 0x83, 0x8D, 0x8E, 0x9E, 0xAD, 0xD7, 0xAF, 0xB0, 0xA7,
     0xA4, 0x96, 0xA5, 0xA6, 0xA3, 0xB2, 0xB9, 0xBB, 0xBC, 0xBD, 0x90, 0x9D},
    // The accented letters.
    {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB,
     0xCC, 0xCD, 0xCE, 0xCF, 0xE3, 0xF0, 0xF1, 0xFE, 0xE5, 0xE6, 0xEC, 0xED,
     0xF5, 0xF8, 0xFD, 0xFF, 0xE0, 0xE1, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA,
     0xEB, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF6, 0xF9, 0xFA, 0xFB, 0xFC, 0xDF},
};

}  // namespace

// ---- Name entry ----

uint8_t NameEntryCharacter(int page, int button) {
  // 0 stands for no character and does not occur in the table, so callers can use it as a test.
  if (page < 0 || page >= kNameEntryPageCount || button < 0 || button >= kNameEntryButtons) return 0;
  return kPages[page][button];
}

std::string NameEntryButtonText(int page, int button) {
  const uint8_t c = NameEntryCharacter(page, button);
  if (c == 0) return "";
  // In a button caption a single ampersand marks the shortcut letter, so it is doubled to be
  // displayed.
  if (c == '&') return "&&";
  return std::string(1, static_cast<char>(c));
}

uint8_t NameEntryTypedByte(int page, int button) {
  const std::string text = NameEntryButtonText(page, button);
  // Taking just the first byte turns the doubled ampersand of the caption back into one.
  return text.empty() ? 0 : static_cast<uint8_t>(text[0]);
}

bool IsDeviceSymbolCharacter(uint8_t byte) {
  // Starts at page 2 because the first two pages hold the plain keyboard characters.
  for (int page = 2; page < kNameEntryPageCount; ++page)
    for (uint8_t c : kPages[page])
      if (c == byte) return true;
  return false;
}

int NameEntryPageCountFor(bool symbols) { return symbols ? 4 : 3; }

int NameEntryWrapPage(int n, bool symbols) {
  const int pages = NameEntryPageCountFor(symbols);
  // The remainder of a negative number is negative in C++, hence the second addition. With 4
  // pages, -1 gives 3 and 4 gives 0; -9 gives -1 after the first remainder and then 3.
  return ((n + pages) % pages + pages) % pages;
}

bool NameEntryAccepts(bool required, const std::string& name) { return !required || !name.empty(); }

// ---- Delay ----

int DelaySpinPosition(double seconds) { return static_cast<int>(seconds * 10); }

// One spin step is a tenth, so position 25 stands for 2.5.
double DelayFromSpin(int position) { return position / 10.0; }

std::string DelaySpinText(int position) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", DelayFromSpin(position));
  return buf;
}

// Drops trailing zeros and keeps further decimals: 3.0 is shown as 3 and 0.25 as 0.25, where
// DelaySpinText always prints one decimal.
std::string DelayInitialText(double seconds) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", seconds);
  return buf;
}

std::optional<double> ParseDelayText(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  // strtod also accepts words such as inf and nan, which the finite test turns away. Text without
  // a number and values out of range for a double fail here too.
  if (end == begin || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Blanks after the number are allowed, anything else is not: "1.5 " gives 1.5 and "1.5s" gives
  // nothing.
  if (*end != '\0') return std::nullopt;
  return value;
}

DelayEdit DelayFromEditText(const std::string& text) {
  DelayEdit e;
  const std::optional<double> value = ParseDelayText(text);
  if (!value) return e;  // still being typed: nothing changes
  e.isNumber = true;
  e.delay = *value;
  // Only a value outside the limits brings a replacement text; one inside them leaves the edit
  // field alone, so typing is not disturbed. Typing 150 puts 99.9 in the field, while 2.5 just
  // moves the spin control to 25.
  if (*value > kDelayMax) {
    e.delay = kDelayMax;
    e.replaceText = "99.9";
    e.spinPosition = kDelaySpinMax;
  } else if (*value < kDelayMin) {
    e.delay = kDelayMin;
    e.replaceText = "0.1";
    e.spinPosition = kDelaySpinMin;
  } else {
    e.spinPosition = DelaySpinPosition(*value);
  }
  return e;
}

// ---- Jump target ----

std::vector<JumpEntry> BuildJumpEntries(const KVFDocument* document) {
  // The five special targets come first, so they are present even without a document, and the
  // panels follow in document order.
  std::vector<JumpEntry> entries = {
      {StringText(32885), JumpTarget::Special(JumpTarget::kBackward)},
      {StringText(32888), JumpTarget::Special(JumpTarget::kForward)},
      {StringText(32841), JumpTarget::Special(JumpTarget::kMouseMode)},
      {StringText(32875), JumpTarget::Special(JumpTarget::kScrollUp)},
      {StringText(32874), JumpTarget::Special(JumpTarget::kScrollDown)},
  };
  if (document) {
    for (CDovPanel* panel : document->AllPanels()) entries.push_back({panel->GetCaption(), JumpTarget(panel)});
  }
  return entries;
}

// Without an initial target the first entry is selected. A target that is not in the list, such as
// a panel of another document, gives -1.
int InitialJumpSelection(const std::vector<JumpEntry>& entries, const JumpTarget& initial) {
  if (initial.IsNone()) return entries.empty() ? -1 : 0;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].target == initial) return static_cast<int>(i);
  return -1;
}

JumpTarget JumpTargetForSelection(const std::vector<JumpEntry>& entries, int selection) {
  // No selection, usually -1, falls back to mouse mode instead of indexing outside the list.
  if (selection < 0 || selection >= static_cast<int>(entries.size())) return JumpTarget::Special(JumpTarget::kMouseMode);
  return entries[static_cast<size_t>(selection)].target;
}

}  // namespace kestro::app
