/*
 * Tracks the rows of the device model table that stand for the chosen model, the loaded file, the
 * conversion target and the connected device, and reloads what depends on them. MatchModelToFile
 * and ChooseModel both lead to SelectModel, which swaps templates, gallery, configuration format
 * and memory limit. They share offerConversion_: while it is false, MatchModelToFile only notes
 * the load model and leaves the chosen one alone, so it is lowered around template and gallery
 * reads.
 */
#include "kestro/app/current_model.h"

#include <cstdio>

#include "kestro/app/settings.h"
#include "kestro/app/text_format.h"
#include "kestro/model/kvf_format.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

// Raised by SelectModel when a chosen model is replaced by a different one, not by the first
// choice.
std::atomic<bool> g_bModelChanged{false};

// The order is fixed: entries 0 to 2 match the slots of templates_, with the macro template at 2,
// and entry 3 is the gallery.
const char* const kTemplateFileNames[4] = {"home.kvf", "device.kvf", "macro.kvf", "gallery.kvf"};

CurrentModel::CurrentModel(Services services) : s_(std::move(services)) {}

// An index outside the table, such as the -1 that model_ holds before a first choice, reads as row
// 0, so callers need no check of their own. The table must therefore have at least one row.
const DeviceModelInfo& CurrentModel::Row(int row) const {
  if (row < 0 || row >= table_.GetModelCount()) row = 0;
  return table_.GetModels()[row];
}

const DeviceModelInfo& CurrentModel::TargetOrCurrent() const {
  return targetModel_ != 0 ? Row(targetModel_) : Row(model_);
}

// ---- Model choice ----

bool CurrentModel::SelectModel(int32_t modelId) {
  // An unknown id leaves with false before anything has been changed.
  int row = -1;
  for (int r = 0; r < table_.GetModelCount(); ++r) {
    if (table_.GetModels()[r].modelId == modelId) {
      row = r;
      break;
    }
  }
  if (row < 0) return false;

  // The first choice, or a row with the same modelId, just stores the row: templates, gallery and
  // the changed flag stay as they are. The saved default type and the memory limit below are still
  // brought up to date.
  if (model_ == -1 || Row(row).modelId == Row(model_).modelId) {
    model_ = row;
  } else {
    model_ = row;
    g_bModelChanged = true;
    // loadModel_ belongs to the configuration file, but MatchModelToFile overwrites it for
    // whichever file it is given. It is kept across the template and gallery reads and put back
    // afterwards.
    const int savedLoad = loadModel_;
    // Released before the test for row 0, so that an unknown model does not go on using the
    // templates of the previous family.
    ReleaseTemplates();
    offerConversion_ = false;
    // Row 0 ("unknown", given back after a failed read at start-up) has no family: it has no
    // templates to load or to miss.
    if (Row(model_).modelId != 0) {
      LoadTemplates();
      if (!templates_[2] && s_.host) s_.host->ShowMessage(32801, StringText(32801), IModelHost::Icon::Warning);
    }
    LoadGalleryOfFamily();
    if (s_.host && s_.host->IsConfigurationOpen())
      s_.host->SetConfigurationFormat(Row(model_).formatId, Row(model_).capabilities);
    loadModel_ = savedLoad;
    if (!IsLoadModelKnown() && s_.host) s_.host->RefreshTitle();
  }
  if (defaultType_ != -1) SaveDefaultType(GetFamilyIndex(model_));
  ReadMemoryLimit(model_);
  return true;
}

// The gallery is hidden while its content is exchanged and comes back only if it was visible
// before. offerConversion_ ends up true whatever the load returned.
void CurrentModel::LoadGalleryOfFamily() {
  if (!s_.host) return;
  const bool wasVisible = s_.host->IsGalleryVisible();
  if (wasVisible) s_.host->ShowGallery(false);
  offerConversion_ = false;
  galleryLoaded_ = s_.host->LoadGallery(TemplatePath(kTemplateFileNames[3]));
  offerConversion_ = true;
  if (wasVisible) s_.host->ShowGallery(true);
}

void CurrentModel::LoadTemplates() {
  for (int slot = 0; slot < 3; ++slot) {
    templates_[slot].reset();
    // Lowered again for each slot, because a successful read raises it and the next template must
    // not start a model question either.
    offerConversion_ = false;
    if (!s_.templates) continue;
    const std::string path = TemplatePath(kTemplateFileNames[slot]);
    if (path.empty()) continue;
    templates_[slot] = s_.templates->ReadTemplatePanel(path);
    if (templates_[slot]) offerConversion_ = true;
  }
}

void CurrentModel::ReleaseTemplates() {
  for (auto& t : templates_) t.reset();
  targetMacroTemplate_.reset();
  targetHasOwnFolder_ = false;
}

// Null means either a slot outside 0 to 2 or a template that was not loaded, so callers have to
// test the result.
const ITemplatePanel* CurrentModel::templatePanel(int slot) const {
  return slot >= 0 && slot < 3 ? templates_[slot].get() : nullptr;
}

// A target with a folder of its own whose template could not be read gives null here, not the
// macro template of the current family.
const ITemplatePanel* CurrentModel::macroTemplateToWrite() const {
  return targetHasOwnFolder_ ? targetMacroTemplate_.get() : templates_[2].get();
}

void CurrentModel::LoadTargetMacroTemplate() {
  targetMacroTemplate_.reset();
  const std::string folder = targetModel_ != 0 ? GetTemplateFolderOf(targetModel_) : "";
  // A target that shares the current family's folder needs no second copy, since templates_[2]
  // already comes from there. Target 0 gives an empty folder and so clears the flag.
  targetHasOwnFolder_ = !folder.empty() && folder != GetTemplateFolder();
  if (!targetHasOwnFolder_ || !s_.templates || s_.templateRoot.empty()) return;
  // Read into the current model, as everything the configuration writes is held (a grey model holds
  // a colour family's template in grey levels, as it holds the configuration's own elements), with
  // no model question and no colour choice.
  const bool offer = offerConversion_;
  offerConversion_ = false;
  targetMacroTemplate_ = s_.templates->ReadTemplatePanel(s_.templateRoot + "/" + folder + "/" + kTemplateFileNames[2]);
  offerConversion_ = offer;
}

// Saving comes before the question, and a refusal there ends the call with the model unchanged.
// With keepDocument, used while a file is being read, the document is neither closed nor replaced;
// only the bitmap pool is emptied and the model switched.
void CurrentModel::ChooseModel(const std::string& caption, bool allowCancel, bool keepDocument, uint32_t fileFormat) {
  if (!s_.host) return;
  if (s_.host->IsConfigurationOpen() && s_.host->IsConfigurationModified() &&
      !s_.host->SaveModifiedConfiguration())
    return;
  NewConfigRequest request;
  request.caption = caption;
  request.allowCancel = allowCancel;
  request.initialFamily = model_ > 0 ? GetFamilyIndex(model_) : 0;
  // GetFamilyIndex answers with the family count for a model that belongs to no family, which
  // would be one past the last entry of the dialog.
  if (request.initialFamily >= table_.GetFamilyCount()) request.initialFamily = 0;
  // For a file being read, a family whose model writes the file's own format is offered first, so
  // that accepting the dialog never converts the file.
  if (fileFormat != 0 && Row(FindRowOfModelId(table_.GetFamilies()[request.initialFamily].modelId)).formatId != fileFormat) {
    for (int f = 0; f < table_.GetFamilyCount(); ++f) {
      if (Row(FindRowOfModelId(table_.GetFamilies()[f].modelId)).formatId == fileFormat) {
        request.initialFamily = f;
        break;
      }
    }
  }
  const std::optional<int> family = s_.host->RunNewConfigDialog(request);
  if (!family || *family < 0 || *family >= table_.GetFamilyCount()) return;
  if (s_.host->IsConfigurationOpen()) {
    // Closing comes before SelectModel, which would otherwise set the new model's format on a
    // configuration that is about to go.
    if (!keepDocument) s_.host->CloseConfiguration();
    s_.host->EmptyBitmapPool();
  }
  SelectModel(table_.GetFamilies()[*family].modelId);
  if (defaultType_ != -1) defaultType_ = *family;
  if (!keepDocument) s_.host->NewConfiguration();
}

// Picks the model for a file by counting the families whose model writes its format: none, one or
// several. True means that the choice was dealt with here, false that conversion is not being
// offered.
bool CurrentModel::MatchModelToFile(uint32_t formatId) {
  const int rows = table_.GetModelCount();
  const DeviceFamilyInfo* families = table_.GetFamilies();
  // Candidates from the last row down; each match leaves the lowest matching row as the load model.
  for (int r = rows - 1; r >= 1; --r)
    if (Row(r).formatId == formatId) loadModel_ = r;
  if (!offerConversion_) return false;

  // Rows that belong to a family take precedence over the lowest matching row found above. If rows
  // 3 and 5 have the format but only row 5 is in a family, the first pass leaves loadModel_ at 3,
  // and this one counts one pair and moves it to 5.
  int pairs = 0;
  for (int r = rows - 1; r >= 1; --r) {
    if (Row(r).formatId != formatId) continue;
    for (int f = 0; f < table_.GetFamilyCount(); ++f) {
      if (families[f].modelId == Row(r).modelId) {
        ++pairs;
        loadModel_ = r;
      }
    }
  }

  const std::string chooseCaption = StringText(61449);
  // No family writes this format, so the file cannot keep it: the default type decides, and
  // without one the user is asked with no way to cancel.
  if (pairs == 0) {
    if (defaultType_ != -1) SelectModel(families[defaultType_].modelId);
    else ChooseModel(chooseCaption, false, true, formatId);
    return true;
  }
  if (pairs == 1) {
    // The question comes up only if a different model is already chosen. Yes keeps the current
    // model and converts the file; No, or having no host to ask, switches to the model of the
    // file.
    if (model_ > 0 && Row(model_).modelId != Row(loadModel_).modelId) {
      std::string text = ReplaceAll(StringText(125), "%1", GetModelNameOf(loadModel_));
      text = ReplaceAll(text, "%2", GetModelNameOf(model_));
      const int32_t current = Row(model_).modelId, load = Row(loadModel_).modelId;
      const bool convert = s_.host && s_.host->AskYesNo(125, text);
      SelectModel(convert ? current : load);
    } else {
      SelectModel(Row(loadModel_).modelId);
    }
    return true;
  }
  // With several families to choose from, the default type settles the matter only if its model
  // writes the file's format; otherwise the dialog decides.
  if (defaultType_ != -1) {
    const int32_t id = families[defaultType_].modelId;
    const int row = FindRowOfModelId(id);
    if (Row(row).formatId == formatId) {
      SelectModel(id);
      return true;
    }
  }
  ChooseModel(chooseCaption, false, true, formatId);
  return true;
}

bool CurrentModel::SetLoadModel(int32_t modelId) {
  for (int r = 0; r < table_.GetModelCount(); ++r) {
    if (Row(r).modelId == modelId) {
      loadModel_ = r;
      return true;
    }
  }
  return false;
}

// A row from 1 up sets the target, and any other value clears it and returns false. Memory limit
// and configuration format follow the target while there is one and go back to the current model
// afterwards.
bool CurrentModel::SetConversionTarget(int row) {
  if (row >= 1 && row < table_.GetModelCount()) {
    // Must be set before LoadTargetMacroTemplate, which reads targetModel_ to find the folder. The
    // same order holds for clearing below.
    targetModel_ = row;
    LoadTargetMacroTemplate();
    ReadMemoryLimit(row);
    if (s_.host && s_.host->IsConfigurationOpen())
      s_.host->SetConfigurationFormat(Row(row).formatId, Row(row).capabilities);
    return true;
  }
  ReadMemoryLimit(model_);
  targetModel_ = 0;
  LoadTargetMacroTemplate();
  if (s_.host && s_.host->IsConfigurationOpen())
    s_.host->SetConfigurationFormat(Row(model_).formatId, Row(model_).capabilities);
  return false;
}

// Tries up to three times but stops at once when the link is busy, which is reported apart from a
// plain failure. Both values are reset before each attempt, so nothing from a failed one is
// carried into the next. A null probe gives an unanswered result.
CapabilityAnswer ProbeCapabilities(ICapabilityProbe* probe) {
  CapabilityAnswer a;
  for (int attempt = 0; attempt < 3 && probe; ++attempt) {
    a.first = 0;
    a.second = 1;
    const int result = probe->GetCapabilities("kvf", &a.first, &a.second);
    if (result == 0) {
      a.answered = true;
      break;
    }
    if (result == kLinkBusy) {
      a.busy = true;
      break;
    }
  }
  return a;
}

// A row other than 0 is taken as it is, without asking the device. For row 0, an answer the caller
// already holds saves another probe, and no answer or an unknown format leaves the device model at
// 0.
int CurrentModel::DetectDeviceModel(int row, const CapabilityAnswer* answer) {
  if (row != 0) {
    deviceModel_ = row;
    return deviceModel_;
  }
  const CapabilityAnswer asked = answer ? *answer : ProbeCapabilities(s_.probe);
  deviceModel_ = 0;
  if (asked.answered) {
    for (int r = 0; r < table_.GetModelCount(); ++r) {
      if (Row(r).formatId == asked.first) {
        deviceModel_ = r;
        break;
      }
    }
  }
  return deviceModel_;
}

// The search includes row 0: a match there clears the conversion target and makes
// DetectDeviceModel rely on the answer or the probe.
bool CurrentModel::SelectModelByFormat(uint32_t formatId, const CapabilityAnswer* answer) {
  for (int r = 0; r < table_.GetModelCount(); ++r) {
    if (Row(r).formatId == formatId) {
      SetConversionTarget(r);
      DetectDeviceModel(r, answer);
      return true;
    }
  }
  return false;
}

void CurrentModel::SaveDefaultType(int family) {
  if (s_.store) s_.store->SetDword(s_.settingsKey, "Default_Type", static_cast<uint32_t>(family));
}

void CurrentModel::ReadMemoryLimit(int row) {
  if (!s_.store) return;
  // The app:: qualifier is needed because this method hides the free function of the same name.
  // The present limit is passed in and then replaced by the result.
  const MemoryLimitResult r = app::ReadMemoryLimit(*s_.store, s_.settingsKey, Row(row).sizeValueName, memoryLimit_);
  memoryLimit_ = r.limit;
  const int32_t id = Row(row).modelId;
  if (r.fromValue && (id == 4 || id == 5) && s_.host) s_.host->WriteKvfSizeProfile(r.kilobytes);
}

// The sums are done in 64 bits so that a size below the limit gives a negative number instead of
// wrapping. Size 1200 with limit 1000 gives 200 over and 20 percent; a limit of 0 gives 0 percent
// instead of a division by zero.
std::string CurrentModel::TooLargeText(int row, uint32_t size, uint32_t limit) const {
  const std::string name = GetModelNameOf(row);
  const int64_t over = static_cast<int64_t>(size) - static_cast<int64_t>(limit);
  const int64_t percent = limit ? over * 100 / static_cast<int64_t>(limit) : 0;
  return FormatPrintf(StringText(57385), {name, std::to_string(over), std::to_string(percent), name});
}

std::string CurrentModel::TooLargeText() const {
  return TooLargeText(g_nConfigurationModelRow.load(), g_nConfigurationSize.load(), g_nConfigurationLimit.load());
}

// ---- Queries ----

std::string CurrentModel::GetModelName() const {
  if (model_ >= 1 && model_ < table_.GetModelCount()) return Row(model_).name;
  return "";
}

std::string CurrentModel::GetModelNameOf(int row) const { return Row(row).name ? Row(row).name : ""; }

bool CurrentModel::IsKnownFormat(uint32_t formatId) const {
  for (int r = 1; r < table_.GetModelCount(); ++r)
    if (Row(r).formatId == formatId) return true;
  return false;
}

// A model without a layout of its own uses layout 0, so the result is always a usable index as
// long as the table has a layout.
int CurrentModel::FindHardKeyTable(int32_t modelId) const {
  for (int i = 0; i < table_.GetHardKeyLayoutCount(); ++i)
    if (table_.GetHardKeyLayouts()[i].modelId == modelId) return i;
  return 0;
}

int CurrentModel::GetHardKeyCount() const {
  return table_.GetHardKeyLayouts()[FindHardKeyTable(GetModelId())].keyCount;
}

bool CurrentModel::UsesUDBDatabase() const {
  const char* name = Row(model_).irDatabaseValueName;
  return name && name[0] == 'U';
}

std::string CurrentModel::GetOpenFilter() const {
  const char* f = Row(model_).fileFilter;
  return std::string(f ? f : "") + "|";
}

// Besides the filter text this fills the table's export ids in the same order, starting at 1. With
// two export targets besides the current model, entries 1 and 2 get their ids and the rest stay 0.
// GetExportModelRow reads these ids, so this call has to come first.
std::string CurrentModel::GetOtherModelsFilter() {
  std::string out;
  int32_t* ids = table_.GetExportModelIds();
  for (int i = 0; i < CDeviceModelTable::kModelCount; ++i) ids[i] = 0;
  int pos = 1;
  for (int r = 1; r < table_.GetModelCount(); ++r) {
    const DeviceModelInfo& m = Row(r);
    if (m.modelId == Row(model_).modelId || !m.isExportTarget) continue;
    out += m.fileFilter ? m.fileFilter : "";
    if (pos < CDeviceModelTable::kModelCount) ids[pos++] = m.modelId;
  }
  return out + "|";
}

int CurrentModel::GetExportModelRow(int entry) const {
  if (entry < 1 || entry >= CDeviceModelTable::kModelCount) return 0;
  const int32_t id = table_.GetExportModelIds()[entry];
  // Id 0 marks an entry that the last filter did not use.
  if (id == 0) return 0;
  return FindRowOfModelId(id);
}

int CurrentModel::FindRowOfModelId(int32_t modelId) const {
  for (int r = 0; r < table_.GetModelCount(); ++r)
    if (Row(r).modelId == modelId) return r;
  return 0;
}

// Returns the family count, one past the last index, when no family has the row's model; callers
// must test for that before indexing.
int CurrentModel::GetFamilyIndex(int row) const {
  for (int f = 0; f < table_.GetFamilyCount(); ++f)
    if (table_.GetFamilies()[f].modelId == Row(row).modelId) return f;
  return table_.GetFamilyCount();
}

std::string CurrentModel::GetFamilyInfo(int family, int* icon, int* tab) const {
  if (family < 0 || family >= table_.GetFamilyCount()) return "";
  const DeviceFamilyInfo& f = table_.GetFamilies()[family];
  if (icon) *icon = f.iconId;
  if (tab) *tab = f.templateSet;
  return f.name;
}

std::string CurrentModel::GetTemplateSetName(int tab) const {
  if (tab < 0 || tab >= table_.GetTemplateSetCount()) return "";
  return table_.GetTemplateSetNames()[tab];
}

std::string CurrentModel::GetTemplateFolder() const { return GetTemplateFolderOf(model_); }

std::string CurrentModel::GetTemplateFolderOf(int row) const {
  const int f = GetFamilyIndex(row);
  if (f >= table_.GetFamilyCount()) return "";
  return table_.GetFamilies()[f].templateFolder;
}

std::string CurrentModel::GetEmulatorPath() const {
  const char* p = Row(model_).emulatorPath;
  return p ? p : "";
}

std::string CurrentModel::GetEmulatorArguments() const {
  const char* a = Row(model_).emulatorArguments;
  return a ? a : "";
}

// An empty result means there is no folder to read from, and LoadTemplates then leaves the slot
// empty.
std::string CurrentModel::TemplatePath(const std::string& fileName) const {
  const std::string folder = GetTemplateFolder();
  if (folder.empty() || s_.templateRoot.empty()) return "";
  return s_.templateRoot + "/" + folder + "/" + fileName;
}

// A grey model also maps colours while its conversion target is a colour model.
bool CurrentModel::UsesColourMapping() const {
  if (IsColorModel()) return true;
  return targetModel_ != 0 && Row(targetModel_).modelId != 0 && Row(targetModel_).isColour;
}

}  // namespace kestro::app
