/*
 * Gives the property sheets one shared SheetHost: a core pointer and a set of callbacks into the
 * editor application. Sheets() fills the static instance on demand, SetSheetHost replaces it, and
 * a registered extension adjusts the host that Sheets() builds. The remaining functions read the
 * current model, document, font and palette through that instance, with a fallback where the host
 * has nothing to offer.
 */
#include "kestro/panel/sheets/sheet_host.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/kvf_doc.h"
#include "kestro/app/gui/save_dialogs.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/platform/tone_output.h"

namespace kestro::panel {
namespace {

SheetHost EditorSheetHost() {
  SheetHost host;
  // Stays null until the application exists and is ready; Sheets() takes that null as the sign to
  // build the host again.
  if (wxTheApp && wxGetApp().IsReady()) host.core = &wxGetApp().Core();
  host.deviceFont = [](int n) { return wxGetApp().GetDeviceFont(n); };
  host.hasHomePanel = []() {
    const app::CKVFDoc* doc = wxGetApp().GetConfiguration();
    return doc && doc->HasHomePanel();
  };
  host.message = [](wxWindow* parent, const std::string& text, long icon) {
    gui::AskQuestion(parent, app::WxText(text), "KestroEdit", wxOK | icon);
  };
  host.editName = [](wxWindow* parent, const std::string& caption, std::string* name) {
    app::CNameEntryDlg dlg(parent);
    dlg.m_strCaption = caption;
    dlg.m_strEditName = *name;
    // Cancelling leaves *name untouched; the caller sees a new name only together with true.
    if (dlg.ShowModal() != wxID_OK) return false;
    *name = dlg.m_strEditName;
    return true;
  };
  host.openBitmapFile = [](wxWindow* parent) -> std::optional<std::string> {
    wxFileDialog dlg(parent, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, app::kPictureFilter,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return app::FileSystemPath(dlg.GetPath());
  };
  host.document = []() { return app::KVFDocument::GetCurrentDocument(); };
  host.shiftDown = []() { return wxGetKeyState(WXK_SHIFT); };
  host.playTone = [](unsigned frequency, unsigned duration, int volume) {
    // Created at the first tone and kept, so later tones share one output.
    static const std::unique_ptr<platform::ToneOutput> output = platform::CreateToneOutput();
    output->PlayTone(frequency, duration, volume);
  };
  host.saveBitmapFile = [](wxWindow* parent) { return app::AskPictureFile(parent); };
  return host;
}

SheetHost& Installed() {
  static SheetHost host;
  return host;
}

std::function<void(SheetHost&)>& Extension() {
  static std::function<void(SheetHost&)> extend;
  return extend;
}

}  // namespace

SheetHost& Sheets() {
  SheetHost& host = Installed();
  // A host installed with a null core is overwritten here at the next call. The extension runs
  // only after such a rebuild, so one registered while core is set waits until a host without a
  // core is found.
  if (!host.core) {
    host = EditorSheetHost();
    if (Extension()) Extension()(host);
  }
  return host;
}

void SetSheetHost(const SheetHost& host) { Installed() = host; }

void SetSheetHostExtension(std::function<void(SheetHost&)> extend) { Extension() = std::move(extend); }

const DeviceModelInfo& CurrentSheetModel() {
  static const CDeviceModelTable table;
  // Without a core the first row of a local table stands in; the table is static so that the
  // returned reference stays valid.
  if (!Sheets().core) return table.GetModels()[0];
  return Sheets().core->model().table().GetModels()[static_cast<size_t>(Sheets().core->CurrentModelRow())];
}

app::KVFDocument* SheetDocument() { return Sheets().document ? Sheets().document() : nullptr; }

void SetSheetDeviceFont(wxWindow* w) {
  if (!w || !Sheets().deviceFont) return;
  if (const wxFont* font = Sheets().deviceFont(1)) w->SetFont(*font);
}

SwatchPalette CurrentSwatchPalette() {
  SwatchPalette p;
  app::EditorCore* core = Sheets().core;
  // Callers get a default palette, with no colours added, while there is no core.
  if (!core) return p;
  const int size = core->GetPaletteSize();
  for (int i = 0; i < size; ++i) p.colours.push_back(core->GetPaletteColor(i));
  p.colourModel = core->model().IsColorModel();
  p.loadingGrey = core->model().IsLoadModelGrey();
  p.greyColours = core->palette().greyColours;
  return p;
}

}  // namespace kestro::panel
