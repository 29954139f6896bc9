#pragma once
// The emulator's message boxes and its two small dialogs.

#include <wx/string.h>
#include <wx/window.h>

namespace kestro::emushell {

struct ShellLayout;

// Texts of the emulator's messages ("%s": the window class).
constexpr const char* kScreenTooSmallText = "%s requires at least 640x480";
constexpr const char* kNoSettingsText = "ZandorEmulator Needs Registry Values";
constexpr const char* kNoFontsText = "No valid Fonts found";
constexpr const char* kPathTooLongText =
    "The configuration path is too long: it must be shorter than 1024 characters.";
constexpr const char* kScreenshotSavedText = "Screen shot saved in %s";
constexpr const char* kSaveChangesText = "Save changes to %s?\n";
// The output's note of a close request that came while a box of the window was up.
constexpr const char* kCloseWaitsTrace = "close requested: it waits for the answer of the open box\n";

// The build whose window class captions the boxes and whose texts the dialogs show (the colour
// build's until set).
void SetMessageLayout(const ShellLayout& layout);
const ShellLayout& MessageLayout();

// A box with the window class as its caption, kept above other windows (style: wxOK, wxYES_NO or
// wxYES_NO | wxCANCEL with an icon). Returns wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL: the suite's
// question box (kestro/gui/question_box.h).
int ShowEmulatorMessage(wxWindow* parent, const wxString& text, long style);

// The About box ("About KestroEmulator") and the help box ("KestroEmulator Help") of the build, modal.
void ShowAboutDialog(wxWindow* parent);
void ShowHelpDialog(wxWindow* parent);

}  // namespace kestro::emushell
