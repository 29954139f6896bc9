#pragma once
// What the sheets and pages ask of the editor: its state (current model, palette, settings), its
// device fonts, the configuration document, and the dialogs and messages they show. The default
// answers come from the running editor; tests install their own.

#include <wx/font.h>
#include <wx/window.h>

#include <functional>
#include <optional>
#include <string>

#include "kestro/app/editor_core.h"
#include "kestro/panel/sheets/page_rules.h"

namespace kestro::panel {

struct SheetHost {
  // The editor's state; required.
  app::EditorCore* core = nullptr;
  // Device font n (1 and up), or nullptr.
  std::function<const wxFont*(int number)> deviceFont;
  // The first home group of the open configuration holds a panel.
  std::function<bool()> hasHomePanel;
  // A modal message with a wx icon style (wxICON_WARNING, ...).
  std::function<void(wxWindow* parent, const std::string& text, long icon)> message;
  // The name entry on `name` (Windows-1252); false when cancelled.
  std::function<bool(wxWindow* parent, std::string* name)> editName;
  // The bitmap open and save dialogs: the chosen path, or nullopt when cancelled.
  std::function<std::optional<std::string>(wxWindow* parent)> openBitmapFile;
  std::function<std::optional<std::string>(wxWindow* parent)> saveBitmapFile;
};

// The installed host; the first call without one installs the running editor's.
SheetHost& Sheets();
void SetSheetHost(const SheetHost& host);

// The swatches' view of the palette, from the host's state.
SwatchPalette CurrentSwatchPalette();

}  // namespace kestro::panel

#include <wx/bitmap.h>

namespace kestro {
class CDovBitmap;
}

namespace kestro::panel {
// A device bitmap's picture as a toolkit bitmap (invalid when it has none).
wxBitmap ToWxBitmap(CDovBitmap* bitmap);
}  // namespace kestro::panel
