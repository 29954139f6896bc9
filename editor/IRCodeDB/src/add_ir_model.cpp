/*
 * Narrows the choice from device type to brand, code set and function, where each fill queries the
 * database with the selections kept by the steps before it. Those kept selections are static, so
 * every dialog shares them and a new one resumes where the last stopped. The Select methods refuse
 * an index outside their list, so they do nothing until Open has filled the lists. Fetched, typed,
 * learned and preset codes all go through Replace, which swaps code and label together and only
 * for a valid code.
 */
#include "kestro/ircodedb/add_ir_model.h"

#include <cstdio>
#include <vector>

#include "kestro/ircodedb/code_text.h"
#include "kestro/ircodedb/ir_strings.h"
#include "kestro/link/link_types.h"

namespace kestro::ircodedb {

namespace {

// Must stay above the static selections below: they copy it during start-up, and initialization
// within one source file follows the order of definition.
const std::string kNone = IRString(kStrNonApplicable);
constexpr int kNoCodeSet = 0xFFFF;

// Device type and function ids go into a code as 8 bits, brand and code set ids as 16, so ids are
// compared at those widths: 0x101 matches 1 here, and -1 matches 0xFFFF in Same16.
bool Same8(int a, int b) { return (a & 0xFF) == (b & 0xFF); }
bool Same16(int a, int b) { return (a & 0xFFFF) == (b & 0xFFFF); }

// The index of the first entry with the kept id, or -1.
int FindId(const IRListState& list, int id, bool (*same)(int, int)) {
  for (size_t i = 0; i < list.items.size(); ++i)
    if (same(list.items[i].id, id)) return static_cast<int>(i);
  return -1;
}

int FindOrFallback(const IRListState& list, int id, bool (*same)(int, int)) {
  const int i = FindId(list, id, same);
  return i >= 0 ? i : list.fallback;
}

// With nothing selected the kept item stays as it was, so an id can outlive a list that lacks it.
void Store(CIRCodeItem& kept, const IRListState& list) {
  if (list.selected < 0 || list.selected >= static_cast<int>(list.items.size())) return;
  const CIRCodeItem& e = list.items[static_cast<size_t>(list.selected)];
  kept = CIRCodeItem(e.id, e.name, 1);
}

// Leaves `enabled` alone; the callers decide that.
void Clear(IRListState& list) {
  list.items.clear();
  list.icons.clear();
  list.selected = -1;
  list.fallback = -1;
}

}  // namespace

CIRCodeItem CAddIRModel::s_DeviceType{0, kNone, 0};
CIRCodeItem CAddIRModel::s_Brand{0, kNone, 0};
CIRCodeItem CAddIRModel::s_CodeSet{kNoCodeSet, kNone, 0};
CIRCodeItem CAddIRModel::s_Function{0, kNone, 0};
bool CAddIRModel::s_bShowCode = false;

void CAddIRModel::ResetKept() {
  s_DeviceType = {0, kNone, 0};
  s_Brand = {0, kNone, 0};
  s_CodeSet = {kNoCodeSet, kNone, 0};
  s_Function = {0, kNone, 0};
}

CAddIRModel::CAddIRModel(std::atomic<bool>* modelChanged) {
  // The exchange reads and lowers the flag in one step, so one raise causes one reset.
  if (modelChanged && modelChanged->exchange(false)) ResetKept();
}

CAddIRModel::CAddIRModel(const CDovIRCode& code, std::atomic<bool>* modelChanged)
    : CAddIRModel(modelChanged) {
  code_.reset(code.CloneCode());
  label_ = code.GetName(true);
  // Only the ids are known here; the names stay "Non applicable" until a fill finds the entry and
  // Store copies its name.
  s_DeviceType = {code.GetDeviceTypeId(), kNone, 1};
  s_Brand = {code.GetBrandId(), kNone, 1};
  s_CodeSet = {code.GetDeviceId(), kNone, 1};
  s_Function = {code.GetFunctionId(), kNone, 1};
}

void CAddIRModel::Open(std::unique_ptr<CIRCodeDatabase> database) {
  db_ = std::move(database);
  for (IRListState* l : {&deviceTypes, &brands, &codeSets, &functions}) {
    Clear(*l);
    l->enabled = false;
  }
  if (!DatabaseUsable()) return;
  deviceTypes.enabled = brands.enabled = true;
  // The order matters: each fill reads ids that the earlier ones may have just replaced.
  FillDeviceTypes();
  FillBrands();
  FillCodeSets();
  FillFunctions();
}

void CAddIRModel::FillDeviceTypes() {
  Clear(deviceTypes);
  db_->GetDeviceTypes(deviceTypes.items);
  // The placeholder goes last and serves as fallback, so an unknown kept type becomes id 0, which
  // in turn leaves FillBrands with its placeholder alone.
  deviceTypes.items.emplace_back(0, kNone, 1);
  deviceTypes.fallback = static_cast<int>(deviceTypes.items.size()) - 1;
  deviceTypes.selected = FindOrFallback(deviceTypes, s_DeviceType.id, Same8);
  Store(s_DeviceType, deviceTypes);
}

void CAddIRModel::FillBrands() {
  Clear(brands);
  if (Same8(s_DeviceType.id, 0)) {
    brands.items.emplace_back(0, kNone, 1);
    brands.selected = brands.fallback = 0;
    return;
  }
  db_->GetBrands(s_DeviceType.id, brands.items);
  brands.items.emplace_back(0, kNone, 1);
  brands.fallback = static_cast<int>(brands.items.size()) - 1;
  brands.selected = FindOrFallback(brands, s_Brand.id, Same16);
  Store(s_Brand, brands);
}

void CAddIRModel::FillCodeSets() {
  Clear(codeSets);
  if (Same16(s_Brand.id, 0)) {
    codeSets.items.emplace_back(kNoCodeSet, kNone, 1);
    codeSets.selected = codeSets.fallback = 0;
    codeSets.enabled = false;
    return;
  }
  codeSets.enabled = true;
  db_->GetCodeSets(s_DeviceType.id, s_Brand.id, codeSets.items);
  for (size_t i = 0; i < codeSets.items.size(); ++i) {
    if (!codeSets.items[i].name.empty()) continue;
    char buf[300];
    // The number is the position among all sets, not just the unnamed ones: an unnamed third set
    // of brand "X" becomes "X 3".
    std::snprintf(buf, sizeof buf, "%s %d", s_Brand.name.c_str(), static_cast<int>(i + 1));
    codeSets.items[i].name = buf;
  }
  if (codeSets.items.size() == 1) s_CodeSet.id = codeSets.items[0].id;
  const int found = FindId(codeSets, s_CodeSet.id, Same16);
  // An unknown kept id selects the first set; an empty list selects nothing and leaves s_CodeSet
  // unchanged.
  codeSets.selected = found >= 0 ? found : (codeSets.items.empty() ? -1 : 0);
  Store(s_CodeSet, codeSets);
}

void CAddIRModel::FillFunctions() {
  Clear(functions);
  db_->GetFunctions(s_DeviceType.id, s_CodeSet.id, functions.items);
  const bool packed = PackedLoaded();
  for (const auto& f : functions.items) functions.icons.push_back(packed && f.flag == 0 ? 1 : 0);
  if (!functions.items.empty()) {
    functions.fallback = -1;
    functions.enabled = true;
  } else {
    functions.items.emplace_back(0, kNone, 1);
    functions.icons.push_back(1);
    functions.fallback = 0;
    functions.selected = 0;
    functions.enabled = false;
  }
  // A kept function that this code set lacks stays in s_Function, so it can be found again in a
  // later set.
  const int found = FindId(functions, s_Function.id, Same8);
  if (found >= 0) {
    functions.selected = found;
    Store(s_Function, functions);
  }
}

void CAddIRModel::SelectDeviceType(int index) {
  if (index < 0 || index >= static_cast<int>(deviceTypes.items.size())) return;
  deviceTypes.selected = index;
  Store(s_DeviceType, deviceTypes);
  s_Brand = {0, kNone, 1};
  s_CodeSet = {kNoCodeSet, kNone, 1};
  s_Function = {0, kNone, 0};
  FillBrands();
  FillCodeSets();
  FillFunctions();
}

void CAddIRModel::SelectBrand(int index) {
  if (index < 0 || index >= static_cast<int>(brands.items.size())) return;
  brands.selected = index;
  Store(s_Brand, brands);
  s_CodeSet = {kNoCodeSet, kNone, 1};
  FillCodeSets();
  AfterCodeSetChange();
}

void CAddIRModel::SelectCodeSet(int index) {
  if (index < 0 || index >= static_cast<int>(codeSets.items.size())) return;
  codeSets.selected = index;
  Store(s_CodeSet, codeSets);
  AfterCodeSetChange();
}

void CAddIRModel::AfterCodeSetChange() {
  // Function ids carry over between the sets of a packed file, so the code is fetched again for
  // the new set; with any other database the function is forgotten.
  if (!PackedLoaded())
    s_Function = {0, kNone, 0};
  else if (s_Function.id != 0)
    FetchFunctionCode();
  FillFunctions();
}

void CAddIRModel::SelectFunction(int index) {
  if (index < 0 || index >= static_cast<int>(functions.items.size())) return;
  functions.selected = index;
  Store(s_Function, functions);
  FetchFunctionCode();
}

void CAddIRModel::FetchFunctionCode() {
  if (!db_) return;
  std::vector<uint16_t> words(kCodeWords, 0);
  // On failure the current code and label stay.
  if (!db_->GetCode(s_DeviceType.id, s_CodeSet.id, s_Function.id, words.data())) return;
  const std::string label = IRText(PackedLoaded() ? kStrUdb : kStrQxb) + " - " +
                            s_DeviceType.name + " - " + s_Function.name;
  // The false goes with host-order words; TakeLearned passes true with the record as the remote
  // sent it.
  CDovIRCode fresh(reinterpret_cast<const uint8_t*>(words.data()), label, false,
                   static_cast<uint16_t>(s_Brand.id), static_cast<uint16_t>(s_CodeSet.id),
                   static_cast<uint8_t>(s_Function.id), static_cast<uint8_t>(s_DeviceType.id));
  Replace(fresh, label);
}

bool CAddIRModel::Replace(const CDovIRCode& fresh, const std::string& label) {
  // Checked before anything is touched, so a refused code leaves the old one and its label intact.
  if (!fresh.IsValid()) return false;
  code_.reset(fresh.CloneCode());
  label_ = label;
  return true;
}

std::unique_ptr<CDovIRCode> CAddIRModel::GetCode() const {
  return code_ ? std::unique_ptr<CDovIRCode>(code_->CloneCode()) : nullptr;
}

std::string CAddIRModel::CodeText() const {
  return code_ ? FormatCodeText(code_->GetCode(), CDovIRCode::kCodeBytes) : std::string();
}

bool CAddIRModel::ApplyCodeText(const std::string& text, const std::string& buttonText) {
  std::vector<uint16_t> words;
  if (!ParseCodeText(text, words)) return false;
  // Pads to a full record of 4 header and 512 burst words; a text with once 2 and repeat 0 parses
  // to only 8 words.
  words.resize(kCodeWords, 0);
  CDovIRCode fresh(reinterpret_cast<const uint8_t*>(words.data()), buttonText, false, 0,
                   CDovIRCode::kNoDatabaseDevice, 0, 0);
  return Replace(fresh, fresh.GetName(true));
}

void CAddIRModel::SetLabel(const std::string& label) {
  if (!code_) return;
  label_ = label;
  code_->SetName(label, 2);
}

// Moves the selections without refilling the lists, and only for an open Jet database; with a
// packed file the lists keep showing the earlier choice.
void CAddIRModel::Reselect() {
  if (!db_ || db_->m_nState != CIRCodeDatabase::kJetOpen || db_->m_nLastError != 0) return;
  brands.selected = FindOrFallback(brands, s_Brand.id, Same16);
  const int found = FindId(codeSets, s_CodeSet.id, Same16);
  codeSets.selected = found >= 0 ? found : codeSets.fallback;
}

CAddIRModel::LearnOutcome CAddIRModel::TakeLearned(int result, const uint8_t* record) {
  if (result == 1) return kLearnConnectError;
  if (result == 2) return kLearnTimeout;
  // Covers the -1 a LearnJob starts with and a busy link; the record is read only for result 0.
  if (result != 0) return kLearnIgnored;
  std::string label = IRText(kStrLearned);
  if (s_DeviceType.id != 0) label += " - " + s_DeviceType.name;
  if (s_Function.id != 0) label += " - " + s_Function.name;
  // Brand and code set are dropped even if the record then proves invalid, while function and
  // device type are kept and written into the code.
  s_Brand = {0, kNone, 1};
  s_CodeSet = {0, kNone, 1};
  CDovIRCode fresh(record, label, true, 0, 0, static_cast<uint8_t>(s_Function.id),
                   static_cast<uint8_t>(s_DeviceType.id));
  Reselect();
  return Replace(fresh, label) ? kLearnTaken : kLearnInvalid;
}

bool CAddIRModel::TakePreset(const uint16_t* words, size_t count, const std::string& name) {
  s_Brand = {0, kNone, 1};
  s_CodeSet = {0, kNone, 1};
  std::vector<uint16_t> build(kCodeWords, 0);
  // Copies into a zeroed full-size record, since a preset may bring as few as 8 words; words
  // beyond 516 are ignored.
  for (size_t i = 0; i < count && i < kCodeWords; ++i) build[i] = words[i];
  CDovIRCode fresh(reinterpret_cast<const uint8_t*>(build.data()), name, false, 0, 0,
                   static_cast<uint8_t>(s_Function.id), static_cast<uint8_t>(s_DeviceType.id));
  Reselect();
  return Replace(fresh, fresh.GetName(true));
}

}  // namespace kestro::ircodedb
