#pragma once
// The emulator's message boxes and its two small dialogs.

#include <wx/string.h>
#include <wx/window.h>

namespace kestro::emushell {

// Texts of the emulator's messages.
constexpr const char* kScreenTooSmallText = "ZandorEmulator requires at least 640x480";
constexpr const char* kNoSettingsText = "ZandorEmulator Needs Registry Values";
constexpr const char* kNoFontsText = "No valid Fonts found";
constexpr const char* kPathTooLongText =
    "The configuration path is too long: it must be shorter than 1024 characters.";
constexpr const char* kScreenshotSavedText = "Screen shot saved in %s";
constexpr const char* kSaveChangesText = "Save changes to %s?\n";

// A box with the caption "ZandorEmulator", kept above other windows (style: wxOK or wxYES_NO with an
// icon). Returns wxID_OK, wxID_YES or wxID_NO.
int ShowEmulatorMessage(wxWindow* parent, const wxString& text, long style);

// The About box ("About KestroEmulator") and the help box ("KestroEmulator Help"), modal.
void ShowAboutDialog(wxWindow* parent);
void ShowHelpDialog(wxWindow* parent);

}  // namespace kestro::emushell
