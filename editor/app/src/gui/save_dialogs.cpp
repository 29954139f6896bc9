/*
 * Asks where to save an export and returns a path only after the checks on replacing files. The
 * dialogs are reached through a shared set of hooks, and one loop repeats the question until a
 * name is accepted or the user cancels. The grid and picture exports differ only in the request
 * they pass to that loop.
 */
#include "kestro/app/gui/save_dialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "kestro/app/gui/wx_util.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/replace_file.h"
#include "kestro/app/text_format.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

// Returned by reference to one static object, so a hook assigned here stays in force for later
// dialogs.
SaveDialogHooks& SaveDialogs() {
  static SaveDialogHooks hooks{
      [](wxWindow* parent, const wxString& title, const wxString& defaultName, const wxString& wildcard, long style,
         int* filterIndex) {
        // "/tmp/a.txt" opens the dialog in /tmp with a.txt filled in.
        const wxFileName initial(defaultName);
        wxFileDialog dlg(parent, title, initial.GetPath(), initial.GetFullName(), wildcard, style);
        if (filterIndex) dlg.SetFilterIndex(*filterIndex);
        if (dlg.ShowModal() != wxID_OK) return wxString();
        // Written back only after OK; a cancel leaves the caller's index unchanged.
        if (filterIndex) *filterIndex = dlg.GetFilterIndex();
        return dlg.GetPath();
      },
      [](wxWindow* parent, const wxString& text, long style) { gui::AskQuestion(parent, text, "KestroEdit", style); },
      [](wxWindow* parent, const wxString& text) { return AskYesNoBox(parent, text); },
  };
  return hooks;
}

std::string NotOverConfigurationText(const std::string& what) {
  return what + " cannot replace the open configuration file.\nPlease, choose another file name.";
}

std::optional<std::string> AskExportFile(wxWindow* parent, const ExportFileRequest& request) {
  wxString typed;
  for (;;) {
    // typed is both suggestion and answer: empty at first, then the name just refused, so the user
    // can correct it.
    typed = SaveDialogs().chooseFile(parent, request.title, typed, request.wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                                     nullptr);
    if (typed.empty()) return std::nullopt;
    const std::string chosen = FileSystemPath(typed);
    // The checks below use this completed path, since it is the one returned to the caller.
    const std::string path = WithDefaultExtension(chosen, request.extension);
    // The configuration's own save would be the only copy of it left.
    if (WritesOverOpenConfiguration(path)) {
      SaveDialogs().message(parent, WxText(NotOverConfigurationText(request.what)), wxOK | wxICON_WARNING);
      continue;
    }
    // The dialog asked only about the name it returned; No goes back to it.
    if (!CompletedNameReplacesFile(chosen, path) || SaveDialogs().ask(parent, WxText(ReplaceQuestion(path))))
      return path;
  }
}

std::optional<std::string> AskGridsFile(wxWindow* parent) {
  return AskExportFile(parent, {WxText(StringText(32951)), WxText(ToDialogWildcard(StringText(32825))), "txt",
                                "The grid definitions"});
}

std::optional<std::string> AskPictureFile(wxWindow* parent) {
  return AskExportFile(parent, {wxFileSelectorPromptStr, kPictureFilter, "bmp", "The picture"});
}

}  // namespace kestro::app
