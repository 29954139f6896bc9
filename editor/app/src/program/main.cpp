// KestroEdit: the configuration editor.

#include <wx/docview.h>

#include "kestro/app/gui/editor_app.h"
#include "kestro/panel/sheets/open_sheets.h"

namespace {

// Until the panel editor registers its own, panel documents have a template of their own that
// opens nothing, so that the configuration template stays the only one the user picks from.
class PendingPanelDocument : public wxDocument {
  wxDECLARE_DYNAMIC_CLASS(PendingPanelDocument);
};
class PendingPanelView : public wxView {
 public:
  void OnDraw(wxDC*) override {}
  wxDECLARE_DYNAMIC_CLASS(PendingPanelView);
};
wxIMPLEMENT_DYNAMIC_CLASS(PendingPanelDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(PendingPanelView, wxView);

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

int main(int argc, char** argv) {
  // A grey configuration read into a colour model offers the colour conversion.
  kestro::app::CEditorApp::SetCoreInstaller(
      [](kestro::app::EditorCore& core) { kestro::panel::InstallColourConversionDialog(core); });
  kestro::app::CEditorApp::SetPanelTemplateFactory([](wxDocManager* manager) {
    return new wxDocTemplate(manager, "Panel", "", "", "", "CTGXDoc", "CTGXView", wxCLASSINFO(PendingPanelDocument),
                             wxCLASSINFO(PendingPanelView), wxTEMPLATE_INVISIBLE);
  });
  return wxEntry(argc, argv);
}
