#pragma once
// What the configuration model asks of its host. The editor application implements these over its
// application object and document; the library form of the model implements them over its own
// document; tests use the fakes in tests/fakes. The model never reaches the host another way.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/device_model_table.h"

namespace kestro {

class CDovButton;
class CDovDevice;
class CDovPanel;

// The colour-cube entry of grey level 0 to 3 (the cube's greys 0, 86, 172 and 215); 0 for any other
// level.
int GreyLevelCubeIndex(int level);
// The palette entry of grey level 0 to 3 in a configuration of a colour model (the cube's grey) or
// of a grey model (the level itself).
int GreyLevelEntry(int level, bool colour);

// The current device model and the application-wide answers that depend on it.
class IModelContext {
 public:
  virtual ~IModelContext() = default;

  virtual const CDeviceModelTable& ModelTable() const = 0;
  // Row of the current model in the model table (0: none chosen).
  virtual int CurrentModelRow() const = 0;
  // Row of the model whose file is being read, or -1 outside a read.
  virtual int ReadingModelRow() const = 0;

  // The row of the current model. A host fixed to one device (the library form of the model)
  // answers with its own description instead of a table row.
  virtual const DeviceModelInfo& CurrentModel() const { return ModelTable().GetModels()[CurrentModelRow()]; }
  // The row of the file being read when it names a real model (model id not 0), else nullptr.
  const DeviceModelInfo* KnownReadingModel() const;
  // The hard-key layout of the current model id; the first layout when no layout has that id.
  const HardKeyLayout& CurrentHardKeyLayout() const;
  int GetScreenHeight() const { return CurrentModel().screenHeight; }
  bool IsColour() const { return CurrentModel().isColour; }
  // Jump actions of the model a configuration is written for: the conversion target, else current.
  bool SupportsJumpActions() const { return TargetOrCurrentModel().hasJumpActions; }

  // Palette mapping of the current model: an RGB colour (0x00BBGGRR) to a palette index or grey
  // level; and a palette index to one of the four grey levels.
  virtual int ColorToIndex(uint32_t rgb) const = 0;
  virtual int PaletteIndexToGrey(int index) const = 0;
  // The palette index a grey level becomes in a colour model (a grey configuration read into a
  // colour model, grey elements written for a colour one): the conversion colours where the host
  // has them, else GreyLevelCubeIndex.
  virtual int GreyLevelColour(int level) const = 0;

  virtual bool IsDeveloper() const = 0;
  // The current model's memory size in bytes (from its memory-size setting).
  virtual uint32_t MemoryLimit() const = 0;

  // ---- What the configuration file codecs ask (defaults: a host without these services) ----
  // A read runs on a worker thread; the host answers the questions that involve the user (the model
  // question, the conversion dialog) on its GUI thread and returns when the user has answered.
  // Row of the conversion target, the model into whose format a configuration is written (export,
  // download to another model); 0 when none. Writers use the target's row, or the current one.
  virtual int TargetModelRow() const { return 0; }
  const DeviceModelInfo& TargetOrCurrentModel() const {
    const int target = TargetModelRow();
    return target > 0 && target < ModelTable().GetModelCount() ? ModelTable().GetModels()[target]
                                                               : CurrentModel();
  }
  // The row of TargetOrCurrentModel.
  int TargetOrCurrentModelRow() const {
    const int target = TargetModelRow();
    return target > 0 && target < ModelTable().GetModelCount() ? target : CurrentModelRow();
  }
  // Number of font definitions the editor has loaded; font numbers above it are not available.
  virtual int FontCount() const { return 255; }
  // The template panel for new macro-group panels, written into every configuration; none by default.
  virtual CDovPanel* MacroTemplatePanel() const { return nullptr; }
  // Settles the model a file of this format id is read for (it may ask the user or switch the
  // current model, and sets the reading row); called only for a format id a model row declares.
  virtual bool MatchModelToFile(uint32_t formatId) { (void)formatId; return false; }
  // Sets the reading row to the first row of that model id (0 after every read).
  virtual void SetLoadModel(int32_t modelId) { (void)modelId; }
  // Whether reading may ask the user about the model and offer the colour conversion (false while
  // templates and the gallery are read).
  virtual bool OffersConversion() const { return false; }
  // Shows the colour-conversion dialog for a grey file read into a colour model; on OK the host
  // takes the four chosen colours as the colours of grey levels 0 to 3.
  virtual void OfferGreyConversion() {}
  // Clears the conversion dialog's sample flag (after every read's model checks).
  virtual void ClearGreyPreview() {}

  // ---- Naming (defaults: the editor's rules) ----
  // The name of hard key i when a group stores no label of its own: the key's name in the current
  // model's hard-key layout; empty outside the layout.
  virtual std::string HardKeyName(int key) const;
  // The decorated name of a group from its plain name and flags; false leaves it to the editor's
  // rule ("*" read-only, "-" separator, "+" needs programming, "(...)" template, "<...>" timer).
  virtual bool DecorateGroupName(const CDovDevice& group, std::string* decorated) const {
    (void)group;
    (void)decorated;
    return false;
  }
  // Whether IR codes of a known preset format (RC5, RC5x, RC6, RC6A, RCA) always take their names
  // from the format word, whatever name they are given (else only when given no name).
  virtual bool IRNamesFollowFormat() const { return false; }
  // Whether a copy of a full action list carries the list's jump target as a final jump action on
  // models with jump actions (else the copy keeps it as its own target).
  virtual bool CopiesCarryJumpTargetAsAction() const { return true; }
  // What RemapJumps moves to the copied panels: bit 0 the targets of jump actions, bit 1 the list's
  // own jump target.
  virtual int RemappedJumps() const { return 3; }
  // The conversion dialog shows its sample: a .bmp load then takes the built-in sample picture
  // (kestro/resources/sample_picture.h) in place of its path.
  virtual bool ShowsGreyPreview() const { return false; }
};

// What the open configuration contains: the document's three section lists.
class IConfigurationScope {
 public:
  virtual ~IConfigurationScope() = default;
  virtual std::vector<CDovDevice*> HomeGroups() const = 0;
  virtual std::vector<CDovDevice*> Devices() const = 0;
  virtual std::vector<CDovDevice*> MacroGroups() const = 0;

  // The group is in one of the three sections; the button is placed, at any depth, in a panel of a
  // group of the configuration. The defaults search the three lists.
  virtual bool ContainsGroup(const CDovDevice* group) const;
  virtual bool ContainsButton(const CDovButton* button) const;
  // Home panels are write-protected and the first panel of the first home group is named "home".
  virtual bool UsesAutoDeviceAliases() const = 0;
  // Marks the open configuration modified.
  virtual void MarkModified() = 0;
};

// How the model reports to the user. Texts come from the string table (id) already formatted.
class IModelNotifier {
 public:
  enum class Icon { Information, Warning, Error, Question };
  virtual ~IModelNotifier() = default;
  virtual void ShowMessage(unsigned stringId, const std::string& text, Icon icon) = 0;
};

// The host that configuration objects ask. A program installs its context and notifier once at start
// and the scope of the open configuration while one is open (nullptr: none open). Without an
// installed context the objects see a built-in one: no model chosen (row 0), grey, nothing read.
// Installation is not synchronised: install before objects are used from other threads.
void SetModelHost(IModelContext* context, IModelNotifier* notifier);
void SetConfigurationScope(IConfigurationScope* scope);
IModelContext& ModelContext();
IModelNotifier* ModelNotifier();
IConfigurationScope* ConfigurationScope();

}  // namespace kestro
