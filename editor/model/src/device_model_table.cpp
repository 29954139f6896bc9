/*
 * Answers questions about device models from constant tables: models, template set names, families
 * and hard key layouts. The getters hand out the tables themselves, while the lookups scan them
 * and return a row number, or -1 when nothing matches. A model id ties the model, family and
 * layout rows together. Ids are not row numbers, so a caller holding an id has to look the row up
 * first. The first six families and layouts stand in the same order as model rows 1 to 6, which
 * makes family row 3 (Hesket) model row 4.
 */
#include "kestro/model/device_model_table.h"

namespace kestro {
namespace {

// clang-format off
constexpr DeviceModelInfo kModels[CDeviceModelTable::kModelCount] = {
  // id name           colour keys keyName format   caps     height RF    home   scroll emulator                         size             filter                                                   export jump   timers args      adv    irdb
  { 0, "unknown RC",  false, 0,  0,     0,       0,       0,   false, false, false, nullptr,                     nullptr,         nullptr,                                                   false, false, false, "",       false, ""},
  { 1, "Quorin",      false, 8,  0,     0x20001, 0x20001, 219, false, true,  false, "Quorin\\kestroemulator.exe", "Quorin_size",  "Quorin (no db) Configuration Files (*.kvf)|*.kvf|",      true,  false, true,  "",       true,  "IR Location"},
  { 2, "Velmar",      false, 8,  0,     0x60001, 0x20001, 219, false, true,  false, "Velmar\\kestroemulator.exe", "Velmar_size",  "Velmar Configuration Files (*.kvf)|*.kvf|",               true,  false, true,  "",       true,  "UDB Location1"},
  { 3, "Zandor",      true,  10, 0,     0x60301, 0x20001, 219, true,  false, false, "Zandor\\kestroemulator.exe", "Zandor_size",  "Zandor (color) Configuration Files (*.kvf)|*.kvf|",       true,  false, true,  "",       true,  "UDB Location1"},
  {10, "Hesket",      false, 8,  0,     0x20001, 0x20001, 219, false, true,  false, "Hesket\\kestroemulator.exe", "Hesket_size",  "Hesket (no db) Configuration Files (*.kvf)|*.kvf|",       true,  false, true,  "",       true,  "IR Location"},
  {11, "Teskel",      false, 8,  0,     0x20001, 0x20001, 219, false, true,  false, "Teskel\\kestroemulator.exe", "Teskel_size",  "Teskel Configuration Files (*.kvf)|*.kvf|",               true,  false, true,  "",       true,  "IR Location"},
  {12, "Ombrin",      true,  10, 0,     0x60301, 0x20001, 219, true,  false, false, "Ombrin\\kestroemulator.exe", "Ombrin_size",  "Ombrin (color) Configuration Files (*.kvf)|*.kvf|",       true,  false, true,  "",       true,  "UDB Location2"},
  { 7, "Gantor",      true,  16, 57429, 0xB01,   0x20B01, 270, true,  false, true,  "Gantor\\kestroemulator.exe", "Gantor_size",  "Gantor (color) Configuration Files (*.kvf)|*.kvf|",       false, true,  false, "",       true,  "IR Location"},
  { 6, "Brisel",      false, 16, 57429, 0xA01,   0x20A01, 270, false, false, true,  "Brisel\\kestroemulator.exe", "Brisel_size",  "Brisel Configuration Files (*.kvf)|*.kvf|",               false, true,  false, "",       true,  "IR Location"},
  { 5, "Redidur",     false, 8,  57362, 1,       0x20001, 219, false, true,  true,  "Farvel\\kestroemulator.exe", "Redidur_size", "Redidur Configuration Files (*.kvf)|*.kvf|",              false, true,  false, "",       true,  "IR Location"},
  { 4, "Farvel",      false, 8,  57362, 1,       0x20001, 219, false, true,  true,  "Farvel\\kestroemulator.exe", "Farvel_size",  "Farvel Configuration Files (*.kvf)|*.kvf|",               false, true,  false, "",       true,  "IR Location"},
  { 4, "Farvel-old",  false, 8,  57362, 0x80001, 0x20001, 219, false, true,  false, "Farvel\\kestroemulator.exe", "Farvel_size",  "Old Farvel Configuration Files (*.kvf)|*.kvf|",           false, true,  false, "",       true,  "IR Location"},
  { 8, "Yondel",      false, 8,  0,     0x60201, 0x20001, 219, false, true,  false, "Yondel\\TobrinEmulator.exe", "Tilso_size",   "Yondel Configuration Files (*.kvf)|*.kvf|",               false, false, true,  "",       false, "UDB Location2"},
  { 9, "YondelRF",    false, 8,  0,     0x60201, 0x20001, 219, true,  true,  false, "Yondel\\TobrinEmulator.exe", "Tilso_size",   "YondelRF Configuration Files (*.kvf)|*.kvf|",             false, false, true,  " -c:RF", false, "UDB Location2"},
};

// The doubled ampersand is how Windows controls escape a literal one, so the first name is drawn
// as "USA B&W".
constexpr const char* kTemplateSetNames[CDeviceModelTable::kTemplateSetCount] = {
  "USA B&&W", "USA Color", "EUR B&&W", "EUR Color",
};

// Row order matters here: GetFamilyIndexInKind counts the earlier rows with the same template set,
// so moving a row changes the numbers it returns. Models 4 to 9 have no family row.
constexpr DeviceFamilyInfo kFamilies[CDeviceModelTable::kFamilyCount] = {
  { 1, 521, "Quorin", 0, "Quorin", "KESTROEMULATOR", 0x60001},
  { 2, 520, "Velmar", 0, "Velmar", "KESTROEMULATOR", 0x60001},
  { 3, 519, "Zandor", 1, "Zandor", "ZandorEmulator", 0x60301},
  {10, 520, "Hesket", 2, "Quorin", "KESTROEMULATOR", 0x60001},
  {11, 520, "Teskel", 2, "Quorin", "KESTROEMULATOR", 0x60001},
  {12, 519, "Ombrin", 3, "Zandor", "OmbrinEmulator", 0x60301},
};

constexpr uint8_t L = 1;  // labelled
constexpr uint8_t M = 1;  // offered in macro groups
// Takes the rectangle as left, top, right, bottom and leaves the pair before it at zero. The first
// key below, 67, 245, 105, 277, is thus 38 wide and 32 high, and its right edge is the left edge
// of the next key.
constexpr HardKeyInfo K(uint8_t labelled, uint8_t macro, int l, int t, int r, int b, const char* name) {
  return HardKeyInfo{labelled, macro, {0, 0}, {l, t, r, b}, name};
}
// Fills the unused tail of each 16-entry array. Its name is null, so code that goes by the
// layout's key count never meets it.
constexpr HardKeyInfo kNone{0, 0, {0, 0}, {0, 0, 0, 0}, nullptr};

constexpr std::array<HardKeyInfo, 16> kQuorinKeys = {
  K(L, 0, 67, 245, 105, 277, "LEFT"), K(L, 0, 105, 245, 143, 277, "RIGHT"),
  K(0, M, 181, 146, 199, 164, "VOLUME-"), K(0, M, 182, 126, 200, 144, "VOLUME+"),
  K(0, M, 182, 96, 200, 114, "CHANNEL-"), K(0, M, 182, 75, 200, 93, "CHANNEL+"),
  K(0, M, 182, 45, 200, 63, "MUTE"),
  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

constexpr std::array<HardKeyInfo, 16> kVelmarKeys = {
  K(L, 0, 66, 246, 104, 277, "LEFT"), K(L, 0, 104, 246, 142, 277, "RIGHT"),
  K(0, M, 182, 146, 200, 165, "VOLUME-"), K(0, M, 183, 125, 201, 144, "VOLUME+"),
  K(0, M, 184, 95, 202, 144, "CHANNEL-"), K(0, M, 184, 75, 202, 94, "CHANNEL+"),
  K(0, M, 183, 45, 201, 64, "MUTE"),
  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

// Two models share these rectangles and differ only in the macro flag of the two outermost keys:
// the layout for id 3 passes 0 and the one for id 12 passes M.
constexpr std::array<HardKeyInfo, 16> ZandorKeys(uint8_t outerMacro) {
  return {
    K(L, 0, 72, 231, 103, 246, "Left"), K(L, 0, 103, 231, 134, 246, "Right"),
    K(0, M, 188, 166, 200, 188, "Vol-"), K(0, M, 189, 144, 201, 166, "Vol+"),
    K(0, M, 191, 104, 203, 126, "P-"), K(0, M, 191, 82, 203, 104, "P+"),
    K(0, M, 191, 43, 202, 65, "Mute"),
    K(L, outerMacro, 41, 231, 72, 246, "Most Left"), K(L, outerMacro, 134, 231, 165, 246, "Most Right"),
    kNone, kNone, kNone, kNone, kNone, kNone, kNone};
}

constexpr std::array<HardKeyInfo, 16> kFarvelKeys = {
  K(L, M, 78, 253, 116, 286, "LEFT"), K(L, M, 119, 252, 160, 285, "RIGHT"),
  K(0, M, 197, 152, 216, 172, "VOLUME-"), K(0, M, 199, 130, 217, 148, "VOLUME+"),
  K(0, M, 200, 99, 219, 119, "CHANNEL-"), K(0, M, 201, 77, 219, 95, "CHANNEL+"),
  K(0, M, 198, 47, 219, 66, "MUTE"),
  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

// Fourteen keys are real here, so just two fillers follow; adding a key means removing a filler
// and raising the count in both layouts that use the array.
constexpr std::array<HardKeyInfo, 16> kMarvixKeys = {
  K(L, M, 43, 219, 60, 235, "LEFT"), K(L, M, 137, 220, 155, 236, "RIGHT"),
  K(0, M, 175, 157, 186, 182, "MUTE"), K(0, M, 175, 123, 186, 148, "CH-"),
  K(0, M, 174, 94, 186, 119, "CH+"), K(0, M, 175, 60, 186, 85, "VOL-"),
  K(0, M, 174, 32, 186, 57, "VOL+"), K(0, M, 50, 241, 67, 256, "MENU"),
  K(0, M, 130, 240, 148, 255, "ENTER"), K(0, M, 124, 260, 142, 275, "EXIT"),
  K(0, M, 94, 223, 103, 233, "CUR UP"), K(0, M, 75, 243, 84, 253, "CUR LEFT"),
  K(0, M, 115, 244, 123, 254, "CUR RIGHT"), K(0, M, 95, 263, 104, 273, "CUR DOWN"),
  kNone, kNone};

constexpr std::array<HardKeyInfo, 16> kTarvikKeys = {
  K(L, 0, 54, 243, 118, 269, "LEFT"), K(L, 0, 117, 243, 181, 269, "RIGHT"),
  K(0, M, 191, 166, 202, 177, "VOL-"), K(0, M, 194, 141, 205, 152, "VOL+"),
  K(0, M, 195, 117, 206, 128, "CH-"), K(0, M, 196, 93, 207, 104, "CH+"),
  K(0, M, 195, 68, 206, 79, "MUTE"),
  kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

// The second value is the number of real keys at the front of the array: 7, 9 or 14. It has to
// agree with the entries before the first kNone. Several ids share one array, so editing
// kVelmarKeys changes models 2 and 11 together.
constexpr HardKeyLayout kLayouts[CDeviceModelTable::kHardKeyLayoutCount] = {
  { 1, 7, 464, "IDB_QuorinBTN", kQuorinKeys},
  { 2, 7, 486, "IDB_VelmarBTN", kVelmarKeys},
  { 3, 9, 437, "IDB_ZandorBTN", ZandorKeys(0)},
  {10, 7, 464, "IDB_QuorinBTN", kQuorinKeys},
  {11, 7, 486, "IDB_VelmarBTN", kVelmarKeys},
  {12, 9, 437, "IDB_ZandorBTN", ZandorKeys(M)},
  { 4, 7, 0, "IDB_FarvelBTN", kFarvelKeys},
  { 5, 7, 0, "IDB_FarvelBTN", kFarvelKeys},
  { 6, 14, 0, "IDB_MarvixBTN", kMarvixKeys},
  { 7, 14, 0, "IDB_MarvixBTN", kMarvixKeys},
  { 8, 7, 0, "IDB_Tarvik_BTN", kTarvikKeys},
  { 9, 7, 0, "IDB_Tarvik_BTN", kTarvikKeys},
};
// clang-format on

}  // namespace

// This getter and the next three return pointers to constant static arrays: nothing is to be
// freed, and the pointers stay valid for the whole run. The array length is not passed along, so
// callers bound their loops with the matching count constant of the class.
const DeviceModelInfo* CDeviceModelTable::GetModels() const { return kModels; }
const char* const* CDeviceModelTable::GetTemplateSetNames() const { return kTemplateSetNames; }
const DeviceFamilyInfo* CDeviceModelTable::GetFamilies() const { return kFamilies; }
const HardKeyLayout* CDeviceModelTable::GetHardKeyLayouts() const { return kLayouts; }

// Gives the place of family f among the families of its own template set, by counting the earlier
// rows with an equal set. Row 4 (Teskel) has set 2, as has row 3 before it, so the result is 1;
// row 5 is alone in set 3 and gives 0. An invalid f also gives 0, so the result can't be used to
// detect one.
int CDeviceModelTable::GetFamilyIndexInKind(int f) const {
  if (f < 0 || f >= kFamilyCount) return 0;
  int index = 0;
  for (int i = 0; i < f; ++i)
    if (kFamilies[i].templateSet == kFamilies[f].templateSet) ++index;
  return index;
}

// Four of the six families share one window class, so the class alone does not tell which of those
// emulators a window belongs to. A row outside the table gives null.
const char* CDeviceModelTable::GetEmulatorWindowClass(int f) const {
  if (f < 0 || f >= kFamilyCount) return nullptr;
  return kFamilies[f].emulatorWindowClass;
}

// The scan begins at row 1, so the "unknown RC" row is never returned and id 0 gives -1. The first
// match wins: id 4 stands in rows 10 and 11, and row 10 (Farvel) is the answer, never Farvel-old.
int CDeviceModelTable::FindModelRowById(int32_t modelId) const {
  for (int i = 1; i < kModelCount; ++i)
    if (kModels[i].modelId == modelId) return i;
  return -1;
}

// Several models share a format, and the earliest row stands for them all: 0x20001 gives row 1
// (Quorin) although Hesket and Teskel have it too, and 0x60301 gives Zandor rather than Ombrin.
// Reordering kModels would change these answers.
int CDeviceModelTable::FindModelRowByFormatId(uint32_t formatId) const {
  for (int i = 1; i < kModelCount; ++i)
    if (kModels[i].formatId == formatId) return i;
  return -1;
}

// Starts at row 0, unlike the model lookups, because this table has no row for an unknown model.
// Id 11 gives row 4, and id 7 gives -1.
int CDeviceModelTable::FindFamilyRowByModelId(int32_t modelId) const {
  for (int i = 0; i < kFamilyCount; ++i)
    if (kFamilies[i].modelId == modelId) return i;
  return -1;
}

}  // namespace kestro
