// KestroEdit: the configuration editor.

#include <memory>

#include "kestro/app/gui/drag_button.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/panel/gui/dc_canvas.h"
#include "kestro/panel/gui/panel_doc.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

int main(int argc, char** argv) {
  // The panel editor: its document template and the tree's way into the panel windows.
  kestro::panel::RegisterPanelEditor();
  // The gallery, the drag window and the bitmap dialogs draw with the panel editor's canvas.
  kestro::app::SetCanvasFactory([](wxDC& dc) -> std::unique_ptr<kestro::ICanvas> {
    return std::make_unique<kestro::panel::WxDCCanvas>(
        dc, [](uint32_t entry) { return wxGetApp().GetPaletteColor(static_cast<int>(entry)); },
        [](int n) { return wxGetApp().GetDeviceFont(n); });
  });
  return wxEntry(argc, argv);
}
