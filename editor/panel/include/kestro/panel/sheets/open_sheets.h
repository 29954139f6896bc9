#pragma once
// Opening the property sheets on the configuration's objects. Each call fills the sheet's pages
// from the object, runs the sheet modally with Apply writing the pages' values into the object at
// once, and after OK applies once more when a page reports a change (and marks the configuration
// modified), or after Cancel puts back every value it started from. `applied` runs after each
// Apply and after OK with a change (redraw, selection, the configuration marked modified), never
// after Cancel: the caller redraws what Cancel put back, which is no change of the configuration.
// It may be empty. The result is wxID_OK or wxID_CANCEL.

#include <wx/window.h>

#include <functional>

namespace kestro {
class CDovButton;
class CDovDevice;
class CDovFrame;
namespace app {
class EditorCore;
class KVFDocument;
}
}  // namespace kestro

namespace kestro::panel {

using SheetApplied = std::function<void()>;

// A frame, or a panel (`parentFrame` null): "Frame Properties - %1". `slot` is the frame's slot in
// `parentFrame` (its position is edited there).
int OpenFrameSheet(wxWindow* parent, app::KVFDocument* document, CDovFrame* frame, CDovFrame* parentFrame,
                   int slot, const SheetApplied& applied);

// A button in slot `slot` of `parentFrame`: "Button Properties - %1".
int OpenButtonSheet(wxWindow* parent, app::KVFDocument* document, CDovButton* button, CDovFrame* parentFrame,
                    int slot, const SheetApplied& applied);

// A device, or a macro group: "Device Properties - %1" or "Macro Group Properties - %1": its own
// action list, the hard keys' lists and labels, and on models with RF settings the group's RF setting
// and the configuration's channel. A list left without actions is stored as none.
int OpenDeviceSheet(wxWindow* parent, app::KVFDocument& document, CDovDevice* group, bool macroGroup,
                    const SheetApplied& applied);

// The configuration's system properties on its first home group: "RC device System Properties".
// Without a home group the sheet shows the defaults and "HOME" is made only when values are applied;
// on models with scroll groups the missing scroll groups are made likewise. A Cancel takes out the
// home groups an Apply made.
int OpenSystemSheet(wxWindow* parent, app::KVFDocument& document, const SheetApplied& applied);

// Installs the colour-conversion dialog as the editor's greyConversionDialog.
void InstallColourConversionDialog(app::EditorCore& core);

}  // namespace kestro::panel
