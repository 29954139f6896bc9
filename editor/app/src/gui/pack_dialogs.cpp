/*
 * Two wxWidgets dialogs gather the details for a program file that carries a configuration. The
 * first only collects and checks: pressing Save runs every check and question, and the dialog
 * closes with wxID_OK once the accepted values are stored in its members. The second does the work
 * itself, building a request from its fields, calling MakeExe and reporting the outcome while it
 * stays open. Both turn toolkit strings into std::string before the checks and show messages,
 * questions and file choosers through SaveDialogs(). The document path is only read here, so it
 * has to be set before the user confirms.
 */
#include "kestro/app/gui/pack_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "kestro/app/gui/save_dialogs.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/pack_and_go.h"
#include "kestro/app/replace_file.h"
#include "kestro/app/text_format.h"
#include "kestro/downloader/program_writer.h"

namespace kestro::app {

namespace {

// The descriptions of a "description|pattern|" filter, one per entry.
wxArrayString FilterDescriptions(const std::string& filter) {
  wxArrayString names;
  size_t at = 0;
  while (at < filter.size()) {
    const size_t bar = filter.find('|', at);
    // An empty description or a missing bar ends the list. For "A|*.a|B|*.b|" the first pass takes
    // A up to the bar at 1 and jumps past the bar at 5, the second takes B, and at = 12 equals the
    // size and ends the loop. The order matters, since the position in this list also serves as
    // the filter index.
    if (bar == std::string::npos || bar == at) break;
    names.Add(WxText(filter.substr(at, bar - at)));
    const size_t next = filter.find('|', bar + 1);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return names;
}

// Fills two cells, label then field, which make one row only if the grid has two columns and the
// previous row is complete. The parent window owns the new control; the returned pointer is just
// for access.
wxTextCtrl* AddEdit(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, long style = 0,
                    const wxSize& size = wxDefaultSize) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
  auto* edit = new wxTextCtrl(parent, id, "", wxDefaultPosition, size, style);
  grid->Add(edit, 1, wxEXPAND);
  return edit;
}

// The folder a name typed without one goes into: the default path's (made absolute now, as the
// working folder names it), or the working folder for a default without a folder ("Untitled").
std::string FolderOfDefault(const wxString& defaultFileName) {
  // DirName reads the whole text as a folder. From "/home/u/a.exe" the path is "/home/u"; parsed
  // as a plain file name, its last part "u" would count as the file and the folder would come out
  // as "/home".
  wxFileName folder = wxFileName::DirName(wxFileName(defaultFileName).GetPath());
  folder.MakeAbsolute();
  return FileSystemPath(folder.GetPath());
}

}  // namespace

// ---- CPackFileDialog ----

CPackFileDialog::CPackFileDialog(const wxString& defaultExtension, const wxString& defaultFileName,
                                 const wxString& filter, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kPackAndGoTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      defaultExtension_(StdText(defaultExtension)),
      path_(FileSystemPath(defaultFileName)),
      defaultFolder_(FolderOfDefault(defaultFileName)),
      kvfName_(downloader::LastNameComponent(FileSystemPath(defaultFileName))),
      wildcard_(ToDialogWildcard(StdText(filter))) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "File name:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
  auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
  pathEdit_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1));
  pathRow->Add(pathEdit_, 1, wxEXPAND | wxRIGHT, 6);
  auto* browse = new wxButton(this, wxID_ANY, "Browse...");
  pathRow->Add(browse);
  grid->Add(pathRow, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Save as type:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
  type_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, FilterDescriptions(StdText(filter)));
  grid->Add(type_, 1, wxEXPAND);
  // The extra fields of the program and its configuration.
  distributorEdit_ = AddEdit(this, grid, "Distributor:", IDC_DISTRIBUTOR);
  commentsEdit_ = AddEdit(this, grid, "Comments:", IDC_COMMENTS, wxTE_MULTILINE, wxSize(-1, 70));
  nameEdit_ = AddEdit(this, grid, "KVF-filename:", IDC_KVF_NAME);
  // Takes up the label cell, so that the check box lands in the field column.
  grid->AddSpacer(0);
  saveBox_ = new wxCheckBox(this, IDC_SAVE_KVF, "Save KVF-file");
  grid->Add(saveBox_);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxStdDialogButtonSizer;
  auto* save = new wxButton(this, wxID_OK, "&Save");
  save->SetDefault();
  buttons->AddButton(save);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  buttons->Realize();
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  browse->Bind(wxEVT_BUTTON, &CPackFileDialog::OnBrowse, this);
  // This handler runs instead of wxDialog's own treatment of wxID_OK, which would close the
  // dialog. Because it doesn't skip the event, a refused input leaves the dialog open.
  Bind(wxEVT_BUTTON, &CPackFileDialog::OnOk, this, wxID_OK);
  // Has to come after the controls are created, as it writes into them.
  OnInitDialog();
}

void CPackFileDialog::OnInitDialog() {
  pathEdit_->ChangeValue(ToolkitPath(path_));
  // With an empty filter there is nothing to select. GetSelection then gives -1, which the other
  // methods read as entry 0.
  if (type_->GetCount() > 0) type_->SetSelection(0);
  nameEdit_->ChangeValue(ToolkitPath(kvfName_));
}

int CPackFileDialog::GetFilterCount() const { return static_cast<int>(type_->GetCount()); }

// The app:: qualifier is needed: without it the name would find this member again and recurse
// without end.
bool CPackFileDialog::HasKvfExtension(std::string& name) { return app::HasKvfExtension(name); }

void CPackFileDialog::OnBrowse(wxCommandEvent&) {
  // Goes in as the entry to preselect and comes back as the one the user chose.
  int index = type_->GetSelection() < 0 ? 0 : type_->GetSelection();
  // Choosing an existing program asks nothing here: the confirmation asks before replacing it.
  const wxString path = SaveDialogs().chooseFile(this, kPackAndGoTitle, pathEdit_->GetValue(), WxText(wildcard_),
                                               wxFD_SAVE, &index);
  // An empty path means the chooser was cancelled; the name and type stay as they were.
  if (path.empty()) return;
  pathEdit_->ChangeValue(path);
  if (index >= 0 && index < static_cast<int>(type_->GetCount())) type_->SetSelection(index);
}

// Says why the input was refused and puts the user back in the field at fault, with its text
// selected so that typing replaces it. The cast allows for a window that isn't a text field.
void CPackFileDialog::Refuse(wxWindow* field, const wxString& text) {
  SaveDialogs().message(this, text, wxOK | wxICON_EXCLAMATION);
  field->SetFocus();
  if (auto* edit = dynamic_cast<wxTextCtrl*>(field)) edit->SelectAll();
}

// Runs from the cheapest check to the questions, and the first failure returns false. By then the
// distributor, comments, check box state and perhaps the KVF name are already stored, so the
// members form a consistent result only after true.
bool CPackFileDialog::OnFileNameOK() {
  distributor_ = StdText(distributorEdit_->GetValue());
  comments_ = StdText(commentsEdit_->GetValue());
  saveKvf_ = saveBox_->GetValue();
  std::string name = FileSystemPath(nameEdit_->GetValue());
  const std::string refusal = CheckPackName(name);
  if (!refusal.empty()) {
    Refuse(nameEdit_, WxText(refusal));
    return false;
  }
  kvfName_ = name;
  // Shows the name as it stands after the check, so that the field and kvfName_ agree.
  nameEdit_->ChangeValue(ToolkitPath(name));
  // What the file dialog itself checks: a name, made absolute, with the default extension.
  const std::string typed = FileSystemPath(pathEdit_->GetValue());
  if (typed.empty() || typed.back() == '/') {
    Refuse(pathEdit_, "Please, fill in all fields");
    return false;
  }
  // A name without a folder, as a file dialog takes it, lies in the folder the field started in.
  wxFileName file(ToolkitPath(WithDefaultExtension(typed, defaultExtension_)));
  // Changes relative names only. With the folder "/home/u/out" and the extension "exe", "a"
  // becomes "/home/u/out/a.exe", while "/tmp/a.exe" keeps its place.
  file.MakeAbsolute(ToolkitPath(defaultFolder_));
  const std::string program = FileSystemPath(file.GetFullPath());
  // Never over the configuration it packs or the open configuration's file.
  const std::string clash = CheckPackProgramPath(program, kvfName_, saveKvf_, documentPath_);
  if (!clash.empty()) {
    Refuse(pathEdit_, WxText(clash));
    return false;
  }
  // A file the writer will refuse is said at once, before any question about replacing it.
  if (const std::string unwritable = CheckPackWritable(program, kvfName_, saveKvf_); !unwritable.empty()) {
    Refuse(pathEdit_, WxText(unwritable));
    return false;
  }
  // Files the user has are replaced only when the user says so.
  const int entry = type_->GetSelection() < 0 ? 0 : type_->GetSelection();
  // otherModels_ runs parallel to the type entries; an entry beyond its end gets an empty string.
  const std::string otherModel =
      entry < static_cast<int>(otherModels_.size()) ? otherModels_[static_cast<size_t>(entry)] : std::string();
  for (const FileToConfirm& existing : PackFilesToConfirm(program, kvfName_, saveKvf_, documentPath_, otherModel, documentOtherFormat_)) {
    // One "no" abandons the whole confirmation, even if earlier questions were answered "yes".
    // Nothing has been written at this point.
    if (!SaveDialogs().ask(this, WxText(existing.question))) {
      pathEdit_->SetFocus();
      return false;
    }
  }
  // Stored only after the last question, so a refused attempt leaves the earlier path and filter
  // index in place.
  path_ = program;
  filterIndex_ = entry;
  return true;
}

void CPackFileDialog::OnOk(wxCommandEvent&) {
  if (OnFileNameOK()) EndModal(wxID_OK);
}

// ---- CMakeExeDlg ----

namespace {
constexpr unsigned long kMaxText = 255;
}  // namespace

CMakeExeDlg::CMakeExeDlg(wxWindow* parent, const std::string& openFilter, const std::string& downloadProgram)
    : wxDialog(parent, 296, "Make .EXE file"), openFilter_(openFilter), downloadProgram_(downloadProgram) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Configuration file:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  fileEdit_ = new wxTextCtrl(this, IDC_FILE, "", wxDefaultPosition, wxSize(300, -1));
  fileRow->Add(fileEdit_, 1, wxEXPAND | wxRIGHT, 6);
  auto* browse = new wxButton(this, IDC_BROWSE, "Browse...");
  fileRow->Add(browse);
  grid->Add(fileRow, 1, wxEXPAND);
  distributorEdit_ = AddEdit(this, grid, "Distributor:", IDC_DISTRIBUTOR);
  commentsEdit_ = AddEdit(this, grid, "Comments:", IDC_COMMENTS, wxTE_MULTILINE, wxSize(-1, 70));
  // 255 characters each (a text of several lines keeps its limit by hand).
  fileEdit_->SetMaxLength(kMaxText);
  distributorEdit_->SetMaxLength(kMaxText);
  // (cut after the change: the toolkit's buffer must not change while it reports one)
  commentsEdit_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    // The length is tested here and again in the deferred call, because several changes may queue
    // several calls before the first one runs; the later ones then find nothing to cut. A pasted
    // text of 300 characters keeps its first 255.
    if (commentsEdit_->GetValue().length() > kMaxText) {
      CallAfter([this] {
        if (commentsEdit_->GetValue().length() <= kMaxText) return;
        // ChangeValue sends no text event, so the cut doesn't trigger this handler again.
        // Replacing the text moves the caret, hence the step that follows.
        commentsEdit_->ChangeValue(commentsEdit_->GetValue().Left(kMaxText));
        commentsEdit_->SetInsertionPointEnd();
      });
    }
    event.Skip();
  });

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  makeButton_ = new wxButton(this, IDC_MAKE_EXE, "Make .EXE");
  // There is nothing to pack until a configuration file is named; the first change of that field
  // enables the button.
  makeButton_->Disable();
  buttons->Add(makeButton_, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, IDC_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  // The Cancel button has its own id rather than wxID_CANCEL, so the Escape key must be pointed at
  // it.
  SetEscapeId(IDC_CANCEL);

  fileEdit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChangeFile(); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  makeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMakeExe(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDC_CANCEL);
}

void CMakeExeDlg::OnChangeFile() {
  makeButton_->Enable();
  makeButton_->Refresh();
}

void CMakeExeDlg::OnBrowse() {
  const wxString path = SaveDialogs().chooseFile(this, "Open", "", WxText(ToDialogWildcard(openFilter_)),
                                               wxFD_OPEN | wxFD_FILE_MUST_EXIST, nullptr);
  // SetValue, unlike ChangeValue, sends a text event, and through it OnChangeFile enables the Make
  // button for a browsed file too.
  if (!path.empty()) fileEdit_->SetValue(path);
}

// Asks for the output file first, then checks it against the configuration and the open document,
// then whether it can be written, and only then asks about replacing it. Each early return leaves
// the dialog open with its fields intact.
void CMakeExeDlg::OnMakeExe() {
  const std::string distributor = StdText(distributorEdit_->GetValue());
  const std::string comments = StdText(commentsEdit_->GetValue());
  const wxString chosen = SaveDialogs().chooseFile(this, kMakeExeTitle, "Untitled",
                                                 WxText(ToDialogWildcard(kMakeExeFilter)),
                                                 wxFD_SAVE | wxFD_OVERWRITE_PROMPT, nullptr);
  if (chosen.empty()) return;
  MakeExeRequest request;
  request.configuration = FileSystemPath(fileEdit_->GetValue());
  // Everything after this uses the completed name: "prog" chosen in the dialog becomes "prog.exe",
  // a file the chooser's own overwrite prompt didn't ask about.
  request.output = WithDefaultExtension(FileSystemPath(chosen), "exe");
  request.documentPath = documentPath_;
  request.distributor = distributor;
  request.comments = comments;
  const std::string refusal = CheckProgramPath(request.output, request.configuration, request.documentPath);
  if (!refusal.empty()) {
    SaveDialogs().message(this, WxText(refusal), wxOK | wxICON_EXCLAMATION);
    return;
  }
  if (const std::string why = downloader::WhyNotWritable(request.output); !why.empty()) {
    SaveDialogs().message(this, WxText(CannotSaveText(request.output, why)), wxOK | wxICON_EXCLAMATION);
    return;
  }
  // The file dialog asked about the name it returned; the completed name is asked about here.
  if (CompletedNameReplacesFile(FileSystemPath(chosen), request.output) &&
      !SaveDialogs().ask(this, WxText(ReplaceQuestion(request.output))))
    return;
  bool written = false;
  // The returned text is shown for success and failure alike; written only selects the icon.
  const std::string text = MakeExe(request, downloadProgram_, &written);
  wxBell();
  SaveDialogs().message(this, WxText(text), wxOK | (written ? wxICON_INFORMATION : wxICON_EXCLAMATION));
}

}  // namespace kestro::app
