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

namespace kestro {
class CDovAction;
class CDovIRCode;
namespace app {
class KVFDocument;
}
}  // namespace kestro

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
  // The name entry on `name` (Windows-1252) under `caption` (UTF-8, may be empty); false when
  // cancelled.
  std::function<bool(wxWindow* parent, const std::string& caption, std::string* name)> editName;
  // The bitmap open and save dialogs: the chosen path, or nullopt when cancelled.
  std::function<std::optional<std::string>(wxWindow* parent)> openBitmapFile;
  std::function<std::optional<std::string>(wxWindow* parent)> saveBitmapFile;
  // The open configuration the pages list targets from; default: the current document.
  std::function<app::KVFDocument*()> document;
  // The IR code dialog: a new code (`edited` null) or a changed copy of `edited`; the caller owns
  // the result. Null (or no dialog installed) when nothing was chosen.
  std::function<CDovIRCode*(wxWindow* parent, const CDovIRCode* edited)> editIRCode;
  // The beep preview: plays the tone and returns when it has ended.
  std::function<void(unsigned frequency, unsigned duration, int volume)> playTone;
  // Shift is held down (the Delay button then edits the default delay).
  std::function<bool()> shiftDown;
  // The action page's "Test IR" button: pressed on an action (an IR code is sent until the release),
  // released.
  std::function<void(wxWindow* parent, const CDovAction* action)> testIRPress;
  std::function<void()> testIRRelease;
};

// The installed host; the first call without one installs the running editor's.
SheetHost& Sheets();
void SetSheetHost(const SheetHost& host);
// What the program adds to the running editor's host (the IR code dialog, test sends); applied each
// time that host is made.
void SetSheetHostExtension(std::function<void(SheetHost&)> extend);

// The current model's row (the first row without an editor state).
const DeviceModelInfo& CurrentSheetModel();
// The host's document, or nullptr.
app::KVFDocument* SheetDocument();
// Device font 1 on `w`, when the host has one.
void SetSheetDeviceFont(wxWindow* w);

// The swatches' view of the palette, from the host's state.
SwatchPalette CurrentSwatchPalette();

}  // namespace kestro::panel

#include <wx/bitmap.h>

namespace kestro {
class CDovBitmap;
class CDovIRCode;
}

namespace kestro::panel {
// A device bitmap's picture as a toolkit bitmap (invalid when it has none).
wxBitmap ToWxBitmap(CDovBitmap* bitmap);
}  // namespace kestro::panel
