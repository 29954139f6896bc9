#pragma once
// The save dialogs of the files the editor writes that are not the configuration: the grid
// definitions, a picture, a self-downloading program (kestro/app/gui/pack_dialogs.h). They share the
// toolkit's file dialog and the suite's boxes (through hooks tests replace) and one rule: the open
// configuration's file is never their target (WritesOverOpenConfiguration).

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <optional>
#include <string>

namespace kestro::app {

// The file dialogs and boxes of the save dialogs; tests replace them.
struct SaveDialogHooks {
  // A file dialog: the chosen path, or "" when it was left. `defaultName` is the path it starts
  // with (its folder shown, its name in the field). `filterIndex` (when given) holds the filter
  // entry to start with and receives the chosen one.
  std::function<wxString(wxWindow* parent, const wxString& title, const wxString& defaultName,
                         const wxString& wildcard, long style, int* filterIndex)>
      chooseFile;
  // A message in the suite's box, with its OK button.
  std::function<void(wxWindow* parent, const wxString& text, long style)> message;
  // A Yes/No question: true for Yes.
  std::function<bool(wxWindow* parent, const wxString& text)> ask;
};
SaveDialogHooks& SaveDialogs();

// What the save dialog of a file that is not the configuration asks for.
struct ExportFileRequest {
  wxString title;
  wxString wildcard;       // the file dialog's filter
  std::string extension;   // added (without its dot) to a name that has none
  std::string what;        // what is saved, for the refusal: "The grid definitions"
};

// The refusal of the open configuration's file as the target of `what`.
std::string NotOverConfigurationText(const std::string& what);

// The save dialog of a file that is not the configuration: the toolkit's file dialog (it asks before
// replacing the name it returns), then the default extension added to a name without one (a file
// the completed name would replace is asked about here). The open configuration's file, by whatever
// name (WritesOverOpenConfiguration), is refused with a message, and the dialog comes back with the
// name as typed. The path to write, or nothing when the dialog was left.
std::optional<std::string> AskExportFile(wxWindow* parent, const ExportFileRequest& request);

// The filter of the pictures' file dialogs (Windows bitmaps).
inline constexpr char kPictureFilter[] = "Windows Bitmap Files (*.bmp)|*.bmp";

// The grid definitions' dialog (Settings > Export Grids...) and a picture's (the Icons page's Save).
std::optional<std::string> AskGridsFile(wxWindow* parent);
std::optional<std::string> AskPictureFile(wxWindow* parent);

}  // namespace kestro::app
