#pragma once
// The logic of the small document dialogs without their windows: the name entry's character pages,
// the delay entry's limits and the jump dialog's list of targets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/model/dov_action.h"

namespace kestro::app {

class KVFDocument;

// ---- Name entry (dialog 205) ----

constexpr int kNameEntryButtons = 48;
constexpr int kNameEntryPageCount = 4;
constexpr int kNameEntryFirstButton = 1161;
constexpr size_t kNameEntryMaxLength = 128;

// The character of button i on page p, as a Windows-1252 byte: page 0 the unshifted keyboard, 1 the
// shifted keyboard, 2 the device's symbol characters, 3 the accented letters.
uint8_t NameEntryCharacter(int page, int button);
// The text a button shows, as the dialog stores it (Windows-1252): the ampersand doubled so that
// the button shows one.
std::string NameEntryButtonText(int page, int button);
// The byte a button types: the first byte of its text.
uint8_t NameEntryTypedByte(int page, int button);
// The bytes of pages 2 and 3 (all 0x7F and above): the device symbol characters.
bool IsDeviceSymbolCharacter(uint8_t byte);

// 3 pages, or 4 when the "symbols" setting is on.
int NameEntryPageCountFor(bool symbols);
// The page shown for a request of page n (n from -1 to the page count): the pages wrap around.
int NameEntryWrapPage(int n, bool symbols);
// The page every opening starts on.
constexpr int kNameEntryStartPage = 2;

// OK: an empty name is refused when a name is required.
bool NameEntryAccepts(bool required, const std::string& name);

// ---- Delay (dialog 172) ----

constexpr double kDelayMin = 0.1;
constexpr double kDelayMax = 99.9;
constexpr int kDelaySpinMin = 1;
constexpr int kDelaySpinMax = 999;

// The spin position of a delay: tenths of a second, cut to an integer.
int DelaySpinPosition(double seconds);
// A spin position in seconds, and the edit text it writes ("%.1f").
double DelayFromSpin(int position);
std::string DelaySpinText(int position);
// The edit's first text: the value as a floating-point number is written ("%.15g").
std::string DelayInitialText(double seconds);

// A change of the edit's text. A number is taken as the delay; above 99.9 or below 0.1 it is pulled
// back at once (the edit then shows the limit and the spin stands at 999 or 1).
struct DelayEdit {
  bool isNumber = false;
  double delay = 0;
  std::optional<std::string> replaceText;  // the edit's new text, when pulled back
  int spinPosition = 0;
};
DelayEdit DelayFromEditText(const std::string& text);
// A whole decimal number (surrounding blanks allowed), as OK reads the edit.
std::optional<double> ParseDelayText(const std::string& text);

// ---- Jump target (dialog 270) ----

struct JumpEntry {
  std::string text;  // Windows-1252
  JumpTarget target;
};
// BACKWARD, FORWARD, MOUSE MODE, SCROLL UP, SCROLL DOWN, then every panel of the configuration in its
// all-panels order, shown by its caption.
std::vector<JumpEntry> BuildJumpEntries(const KVFDocument* document);
// The entry preselected for an initial target: the one carrying it, or BACKWARD (0) for no target;
// -1 when no entry carries it.
int InitialJumpSelection(const std::vector<JumpEntry>& entries, const JumpTarget& initial);
// The target of a selection; with no selection the combo box reports -1, which is MOUSE MODE.
JumpTarget JumpTargetForSelection(const std::vector<JumpEntry>& entries, int selection);

}  // namespace kestro::app
