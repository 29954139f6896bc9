// KestroEdit: the configuration editor.

#include "kestro/app/gui/editor_app.h"
#include "kestro/panel/gui/panel_doc.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

int main(int argc, char** argv) {
  // The panel editor: its document template and the tree's way into the panel windows.
  kestro::panel::RegisterPanelEditor();
  return wxEntry(argc, argv);
}
