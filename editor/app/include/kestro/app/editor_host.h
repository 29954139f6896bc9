#pragma once
// What the IR code dialogs, the IR-code databases and the self-downloader writer need of the
// editor application, as one narrow interface. The application object implements it; code outside
// editor/app reaches it through EditorHost() and never includes the application's own headers.
//
// Beside it, in kestro_editor_ui: CLearnIRDlg (kestro/app/gui/learn_ir_dlg.h), the learn wait
// dialog. The connection-error dialog, the name-entry dialog and the segmented compressor are
// offered by the parts that build them (transfer dialog, small dialogs, MLZO file).

#include <atomic>
#include <string>

#include "kestro/model/device_model_table.h"
#include "kestro/platform/settings_store.h"

class wxFont;

namespace kestro::app {

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;

  // Developer mode (the "developer" setting is exactly 1).
  virtual bool IsDeveloper() const = 0;
  // The current model's advanced-codes flag: with developer mode, the IR code dialog offers
  // "Advanced".
  virtual bool AllowsAdvancedCodes() const = 0;
  // The device-model table and the current model's row in it.
  virtual const CDeviceModelTable& ModelTable() const = 0;
  virtual int CurrentModelRow() const = 0;
  const DeviceModelInfo& CurrentModel() const { return ModelTable().GetModels()[CurrentModelRow()]; }
  // The editor's settings key and the store it lives in. The IR-code databases read their file
  // path from the value named by the current model's database value name in this key.
  virtual std::string GetSettingsKey() const = 0;
  virtual platform::ISettingsStore& SettingsStore() = 0;
  // The device-resolution font of a font number (1 and up); nullptr when there is no such font.
  virtual const wxFont* GetDeviceFont(int number) const = 0;
  // Raised whenever the current model changes to another model id; the IR code dialog clears it
  // and forgets its remembered database selections.
  virtual std::atomic<bool>& ModelChangedFlag() = 0;
};

// The running editor's host; only valid while the application object exists.
IEditorHost& EditorHost();
void SetEditorHost(IEditorHost* host);

}  // namespace kestro::app
