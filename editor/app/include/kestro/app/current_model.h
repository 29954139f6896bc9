#pragma once
// The editor's current device model: which row of the device-model table the editor edits for, the
// model of a file being read, the conversion target and the connected remote's model; switching
// models (templates, gallery, the open configuration's format); settling the model of a file being
// read; and the queries about "the model" that the rest of the editor asks.
//
// Everything outside this logic is reached through the interfaces below, so that it runs headless in
// tests. The application object supplies the real ones. All of it runs on the GUI thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kestro/common/link_busy.h"
#include "kestro/model/device_model_table.h"
#include "kestro/platform/settings_store.h"

namespace kestro {
class CDovPanel;
}

namespace kestro::app {

// Raised whenever the current model changes to another model id; the IR code dialog clears it.
extern std::atomic<bool> g_bModelChanged;

// A panel taken from a template configuration, holding one reference on it while it lives.
class ITemplatePanel {
 public:
  virtual ~ITemplatePanel() = default;
  virtual CDovPanel* panel() const = 0;
};

// Reads template configurations. Reading never asks the user anything.
class ITemplateReader {
 public:
  virtual ~ITemplateReader() = default;
  // The first panel of the first home group of the configuration at `path`; nullptr when the file
  // does not open, does not read or has no such panel.
  virtual std::unique_ptr<ITemplatePanel> ReadTemplatePanel(const std::string& path) = 0;
};

// What a link call returns, touching no port, while another call holds the link: kLinkBusy.

// The link library's capability query, as far as model detection uses it.
class ICapabilityProbe {
 public:
  virtual ~ICapabilityProbe() = default;
  // 0 when the remote answered; the two capability words then hold its answer. kLinkBusy
  // while the link is busy.
  virtual int GetCapabilities(const char* item, uint32_t* first, uint32_t* second) = 0;
};

// The answer of a capability query for "kvf": up to three calls until one succeeds; none more
// once the link was found busy.
struct CapabilityAnswer {
  bool answered = false;
  uint32_t first = 0;
  uint32_t second = 1;
  bool busy = false;
};
CapabilityAnswer ProbeCapabilities(ICapabilityProbe* probe);

struct NewConfigRequest {
  std::string caption;
  bool allowCancel = true;
  int initialFamily = 0;
};

// What model switching needs of the application around it.
class IModelHost {
 public:
  virtual ~IModelHost() = default;

  // The configuration document.
  virtual bool IsConfigurationOpen() const = 0;
  virtual bool IsConfigurationModified() const = 0;
  // The document's save question; false when the user refused (cancelled) or saving failed.
  virtual bool SaveModifiedConfiguration() = 0;
  virtual void CloseConfiguration() = 0;
  virtual void NewConfiguration() = 0;
  // The open configuration takes a model's format id and capability word.
  virtual void SetConfigurationFormat(uint32_t formatId, uint32_t capabilities) = 0;
  virtual void EmptyBitmapPool() = 0;

  // The gallery window.
  virtual bool IsGalleryVisible() const = 0;
  virtual void ShowGallery(bool show) = 0;
  // Loads a gallery file (reloading when it already holds panels); true when panels were loaded.
  virtual bool LoadGallery(const std::string& path) = 0;

  // The new-configuration dialog: the chosen family, or nothing when it was cancelled.
  virtual std::optional<int> RunNewConfigDialog(const NewConfigRequest& request) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(unsigned stringId, const std::string& text) = 0;
  enum class Icon { Information, Warning, Error };
  virtual void ShowMessage(unsigned stringId, const std::string& text, Icon icon) = 0;
  // The main frame rebuilds its title.
  virtual void RefreshTitle() = 0;

  // Writes "size" in section "kvf" of the profile file "kestro.ini".
  virtual void WriteKvfSizeProfile(uint32_t kilobytes) = 0;
};

// The template file names: the three templates, then the gallery.
extern const char* const kTemplateFileNames[4];

class CurrentModel {
 public:
  struct Services {
    platform::ISettingsStore* store = nullptr;
    std::string settingsKey;
    IModelHost* host = nullptr;
    ITemplateReader* templates = nullptr;
    ICapabilityProbe* probe = nullptr;
    // Folder that holds each family's template folder.
    std::string templateRoot;
  };

  explicit CurrentModel(Services services);

  const CDeviceModelTable& table() const { return table_; }
  CDeviceModelTable& table() { return table_; }

  // ---- Model choice ----
  bool SelectModel(int32_t modelId);
  // `fileFormat`: the format id of a file being read (0: none); the dialog then preselects the
  // first family whose model writes that format, unless the current family does.
  void ChooseModel(const std::string& caption, bool allowCancel, bool keepDocument, uint32_t fileFormat = 0);
  bool MatchModelToFile(uint32_t formatId);
  bool SetLoadModel(int32_t modelId);
  bool SetConversionTarget(int row);
  // The connected model: `row` when it is not 0; else the row whose format id is the remote's first
  // capability word, from `answer` when given (asked by a worker), else asked through the probe.
  int DetectDeviceModel(int row, const CapabilityAnswer* answer = nullptr);
  // The row of the format id becomes the conversion target and the connected model (the row 0 of
  // format id 0 takes the connected model as DetectDeviceModel(0, answer) finds it).
  bool SelectModelByFormat(uint32_t formatId, const CapabilityAnswer* answer = nullptr);
  void SaveDefaultType(int family);
  // The text of the message about a configuration of `size` bytes too large for the `limit` bytes of
  // the model in table row `row`.
  std::string TooLargeText(int row, uint32_t size, uint32_t limit) const;
  // The same for the last write refused as too large: the model, size and limit that write compared
  // (g_nConfigurationModelRow, g_nConfigurationSize, g_nConfigurationLimit). Called once the
  // writing worker has ended.
  std::string TooLargeText() const;
  void LoadTemplates();

  // ---- Queries ----
  int GetModelId() const { return Row(model_).modelId; }
  int GetRowModelId(int row) const { return Row(row).modelId; }
  std::string GetModelName() const;
  std::string GetModelNameOf(int row) const;
  bool IsColorModel() const { return Row(model_).modelId != 0 && Row(model_).isColour; }
  bool IsLoadModelKnown() const { return Row(loadModel_).modelId != 0; }
  bool IsLoadModelColor() const { return IsLoadModelKnown() && Row(loadModel_).isColour; }
  bool IsLoadModelGrey() const { return IsLoadModelKnown() && !Row(loadModel_).isColour; }
  bool IsKnownFormat(uint32_t formatId) const;
  int GetScreenHeight() const { return Row(model_).screenHeight; }
  int GetLoadModelScreenHeight() const { return Row(loadModel_).screenHeight; }
  bool HasRFSettings() const { return Row(model_).hasRF; }
  int FindHardKeyTable(int32_t modelId) const;
  int GetHardKeyCount() const;
  uint32_t GetFormatId() const { return TargetOrCurrent().formatId; }
  uint32_t GetCapabilityWord() const { return TargetOrCurrent().capabilities; }
  bool SupportsJumpActions() const { return TargetOrCurrent().hasJumpActions; }
  bool StoresChainOffset() const { return TargetOrCurrent().hasTimers; }
  bool AllowsAdvancedCodes() const { return Row(model_).allowsAdvancedCodes; }
  bool UsesUDBDatabase() const;
  // Filters in the "description|pattern|" form, ended by one more "|".
  std::string GetOpenFilter() const;
  std::string GetOtherModelsFilter();
  int GetExportModelRow(int entry) const;
  int FindRowOfModelId(int32_t modelId) const;
  int GetFamilyIndex(int row) const;
  std::string GetFamilyInfo(int family, int* icon, int* tab) const;
  std::string GetTemplateSetName(int tab) const;
  std::string GetTemplateFolder() const;
  std::string GetTemplateFolderOf(int row) const;
  std::string GetEmulatorPath() const;
  std::string GetEmulatorArguments() const;
  // The path of a template or gallery file of the current family: <root>/<folder>/<name>.
  std::string TemplatePath(const std::string& fileName) const;
  // The colour model is used for palette mapping: the current model, or a colour target, is colour.
  bool UsesColourMapping() const;

  // ---- State ----
  int modelRow() const { return model_; }
  int loadModelRow() const { return loadModel_; }
  int targetModelRow() const { return targetModel_; }
  int deviceModelRow() const { return deviceModel_; }
  uint32_t memoryLimit() const { return memoryLimit_; }
  int defaultType() const { return defaultType_; }
  void setDefaultType(int family) { defaultType_ = family; }
  bool offerConversion() const { return offerConversion_; }
  void setOfferConversion(bool on) { offerConversion_ = on; }
  bool galleryLoaded() const { return galleryLoaded_; }
  void setGalleryLoaded(bool on) { galleryLoaded_ = on; }
  const ITemplatePanel* templatePanel(int slot) const;
  // The macro template a configuration is written with: the conversion target family's while a
  // target is set (read from that family's template folder when it is not the current one's), else
  // the current family's. Nothing when that family has none.
  const ITemplatePanel* macroTemplateToWrite() const;
  void ReleaseTemplates();
  // The memory limit of a row, from its memory-size setting.
  void ReadMemoryLimit(int row);

 private:
  const DeviceModelInfo& Row(int row) const;
  const DeviceModelInfo& TargetOrCurrent() const;
  void LoadGalleryOfFamily();
  // Reads the conversion target's macro template when its family has a template folder of its own.
  void LoadTargetMacroTemplate();

  mutable CDeviceModelTable table_;  // its export list is filled by GetOtherModelsFilter
  Services s_;
  int model_ = -1;
  int defaultType_ = -1;
  int loadModel_ = 0;
  int targetModel_ = 0;
  int deviceModel_ = 0;
  uint32_t memoryLimit_ = kDefaultMemoryBytes;
  bool offerConversion_ = false;
  bool galleryLoaded_ = false;
  std::unique_ptr<ITemplatePanel> templates_[3];
  // The conversion target's macro template when its family keeps its templates in another folder.
  std::unique_ptr<ITemplatePanel> targetMacroTemplate_;
  bool targetHasOwnFolder_ = false;

 public:
  static constexpr uint32_t kDefaultMemoryBytes = 1404u * 1024u;
};

}  // namespace kestro::app
