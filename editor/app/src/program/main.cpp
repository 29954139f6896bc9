// KestroEdit: the configuration editor.

#include <wx/defs.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/app/command_line.h"
#include "kestro/app/gui/bitmap_dialogs.h"
#include "kestro/app/gui/drag_button.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/common/program_options.h"
#include "kestro/gui/file_names.h"
#include "kestro/ircodedb/gui/add_ir_dlg.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"
#include "kestro/panel/gui/dc_canvas.h"
#include "kestro/panel/gui/panel_doc.h"
#include "kestro/panel/panel_hooks.h"
#include "kestro/panel/sheets/open_sheets.h"
#include "kestro/panel/sheets/sheet_host.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace {

// How long the program's end waits for a cancelled learn's worker before it gives the worker up.
constexpr std::chrono::milliseconds kLearnWorkerGiveUpWait{300};

// The slot of `element` in its frame, or -1.
int SlotOf(const kestro::CDovItem* element) {
  const kestro::CDovFrame* frame = element ? element->GetParent() : nullptr;
  if (!frame) return -1;
  for (int slot = 0; slot < 255; ++slot)
    if (frame->GetChild(slot) == element) return slot;
  return -1;
}

// The panel view's Properties command opens the button or frame sheet. The sheet applies its values
// itself (and marks the configuration modified after OK with a change), so the view only has to
// know whether it was cancelled.
kestro::panel::PropertiesResult RunElementSheet(kestro::panel::PropertiesRequest& request) {
  using kestro::panel::PropertiesResult;
  kestro::CDovItem* element = request.element;
  if (!element) return PropertiesResult::Cancelled;
  kestro::app::CKVFDoc* doc = wxGetApp().GetConfiguration();
  kestro::app::KVFDocument* document = doc;
  kestro::CDovFrame* parentFrame = element->GetParent();
  const int slot = SlotOf(element);
  const auto applied = [&request]() {
    if (request.apply) request.apply();
  };
  int result = wxID_CANCEL;
  if (element->GetKind() == kestro::kItemButton)
    result = kestro::panel::OpenButtonSheet(request.parent, document, static_cast<kestro::CDovButton*>(element),
                                            parentFrame, slot, applied);
  else
    result = kestro::panel::OpenFrameSheet(request.parent, document, static_cast<kestro::CDovFrame*>(element),
                                           parentFrame, slot, applied);
  return result == wxID_OK ? PropertiesResult::Ok : PropertiesResult::Cancelled;
}

// What the sheets' pages reach outside the sheets library: the IR code dialog, the "Test IR" sends
// and the bitmap file dialog with its preview.
void ExtendSheetHost(kestro::panel::SheetHost& host) {
  host.editIRCode = [](wxWindow* parent, const kestro::CDovIRCode* edited) -> kestro::CDovIRCode* {
    std::unique_ptr<kestro::ircodedb::CAddIRDlg> dlg =
        edited ? std::make_unique<kestro::ircodedb::CAddIRDlg>(*edited, parent)
               : std::make_unique<kestro::ircodedb::CAddIRDlg>(parent);
    if (dlg->DoModal() != wxID_OK) return nullptr;
    return dlg->GetCode().release();
  };
  host.testIRPress = [](wxWindow* parent, const kestro::CDovAction* action) {
    kestro::ircodedb::PressActionTest(parent, action);
  };
  host.testIRRelease = []() { kestro::ircodedb::ReleaseActionTest(); };
  host.openBitmapFile = [](wxWindow* parent) -> std::optional<std::string> {
    kestro::app::CBitmapFileDialog dlg(parent, "bmp", "", "Windows Bitmap Files (*.bmp)|*.bmp");
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.GetPath();
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int optionStatus = kestro::app::CheckEditorArguments(argc, argv);
  if (optionStatus >= 0) return optionStatus;
  // A grey configuration read into a colour model offers the colour conversion.
  kestro::app::CEditorApp::SetCoreInstaller(
      [](kestro::app::EditorCore& core) { kestro::panel::InstallColourConversionDialog(core); });
  // The panel editor: its document template and the tree's way into the panel windows.
  kestro::panel::RegisterPanelEditor();
  kestro::panel::SetPropertiesHook(RunElementSheet);
  kestro::panel::SetSheetHostExtension(ExtendSheetHost);
  // The tree's Properties command opens the device, macro-group or system sheet.
  kestro::app::CKVFView::SetPropertiesOpener(
      [](wxWindow* parent, kestro::app::KVFDocument& document, int kind, kestro::CDovDevice* group) {
        if (kind == 0) kestro::panel::OpenSystemSheet(parent, document, {});
        else if (group) kestro::panel::OpenDeviceSheet(parent, document, group, kind == 2, {});
      });
  // The gallery, the drag window and the bitmap dialogs draw with the panel editor's canvas.
  kestro::app::SetCanvasFactory([](wxDC& dc) -> std::unique_ptr<kestro::ICanvas> {
    return std::make_unique<kestro::panel::WxDCCanvas>(
        dc, [](uint32_t entry) { return wxGetApp().GetPaletteColor(static_cast<int>(entry)); },
        [](int n) { return wxGetApp().GetDeviceFont(n); });
  });
  kestro::app::CEditorApp::KeepArguments(argc, argv);
  std::vector<char*> toolkitArgs = kestro::gui::ToolkitArguments(argc, argv);
  int toolkitArgc = static_cast<int>(toolkitArgs.size()) - 1;
  const int status = wxEntry(toolkitArgc, toolkitArgs.data());
  // Download mode ends with the transfer's outcome: 0 after a successful download.
  const std::optional<int> download = kestro::app::CEditorApp::DownloadExitStatus();
  const int exitStatus = download ? *download : status;
  // A learning cancelled by the user may still wait for the remote inside the link library, whose
  // device is a static object: its worker is joined, or, when it does not end in time, the program
  // ends without running static destructors.
  if (!kestro::ircodedb::LearnJob::EndAll(kLearnWorkerGiveUpWait)) {
    std::fflush(nullptr);
    _exit(exitStatus);
  }
  return exitStatus;
}
