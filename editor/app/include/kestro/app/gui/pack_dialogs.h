#pragma once
// The dialogs of Pack-and-Go (CPackFileDialog: where the program goes, for which model, with the
// distributor, comments and configuration name) and Make .EXE (CMakeExeDlg, dialog 296). The
// writing itself is kestro/app/pack_and_go.h; their file dialogs and boxes are the save dialogs'
// (kestro/app/gui/save_dialogs.h).

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace kestro::app {

class CPackFileDialog : public wxDialog {
 public:
  enum { IDC_DISTRIBUTOR = 1323, IDC_COMMENTS = 1324, IDC_KVF_NAME = 1326, IDC_SAVE_KVF = 1327 };

  // `filter`: "description|pattern|" pairs ended by one more "|"; one entry per model. The
  // configuration name starts as the default file name's last component. A program path typed
  // without a folder (or below one, "sub/name") lies in the default file name's folder, as in a file
  // dialog that shows it; in the working folder when the default has no folder ("Untitled").
  CPackFileDialog(const wxString& defaultExtension, const wxString& defaultFileName, const wxString& filter,
                  wxWindow* parent);

  int DoModal() { return ShowModal(); }
  // The open configuration's file, which the program path may not name, and whether that file
  // still holds another format than the configuration's (KVFDocument::OwnFileHoldsOtherFormat).
  void SetDocumentPath(const std::string& path, bool holdsOtherFormat = false) {
    documentPath_ = path;
    documentOtherFormat_ = holdsOtherFormat;
  }
  // For each filter entry, the model whose other format it writes ("" for the open configuration's
  // own format, as PackOtherModel gives it): replacing a file in another format is asked about
  // with a question that names it, the open configuration's own file included.
  void SetOtherModels(std::vector<std::string> models) { otherModels_ = std::move(models); }
  // The program path (with the default extension when it had none) and the chosen filter entry,
  // counted from 0.
  std::string GetPathName() const { return path_; }
  int GetFilterIndex() const { return filterIndex_; }
  int GetFilterCount() const;
  const std::string& GetDistributor() const { return distributor_; }
  const std::string& GetComments() const { return comments_; }
  const std::string& GetKvfName() const { return kvfName_; }
  bool GetSaveKvf() const { return saveKvf_; }

  // The confirmation: reads the fields; false (the dialog stays open, the name selected) when the
  // configuration name or the path is refused, when the program or the configuration it keeps could
  // not be written (a read-only file, one that is not a regular file: said before any question, with
  // the writer's reason), or when the user answers No to replacing an existing program or
  // configuration file (PackFilesToConfirm).
  bool OnFileNameOK();
  static bool HasKvfExtension(std::string& name);

 private:
  void OnInitDialog();
  void OnBrowse(wxCommandEvent&);
  void OnOk(wxCommandEvent&);
  void Refuse(wxWindow* field, const wxString& text);

  std::string defaultExtension_, path_, defaultFolder_, distributor_, comments_, kvfName_, documentPath_;
  std::string wildcard_;
  std::vector<std::string> otherModels_;
  int filterIndex_ = 0;
  bool saveKvf_ = false;
  bool documentOtherFormat_ = false;
  wxTextCtrl* pathEdit_ = nullptr;
  wxChoice* type_ = nullptr;
  wxTextCtrl* distributorEdit_ = nullptr;
  wxTextCtrl* commentsEdit_ = nullptr;
  wxTextCtrl* nameEdit_ = nullptr;
  wxCheckBox* saveBox_ = nullptr;
};

// Dialog 296 "Make .EXE file".
class CMakeExeDlg : public wxDialog {
 public:
  enum { IDC_FILE = 1317, IDC_BROWSE = 1318, IDC_CANCEL = 1319, IDC_MAKE_EXE = 1320, IDC_DISTRIBUTOR = 1323,
         IDC_COMMENTS = 1324 };

  // `openFilter`: the current model's filter; `downloadProgram`: the Download program to copy.
  CMakeExeDlg(wxWindow* parent, const std::string& openFilter, const std::string& downloadProgram);

  // The open configuration's file, which the program may not replace.
  void SetDocumentPath(const std::string& path) { documentPath_ = path; }

  void OnChangeFile();
  void OnBrowse();
  // Asks for the program's path; a program over the configuration or the open configuration's
  // file is refused, and a name completed with ".exe" that names an existing file is written only
  // after Yes to the replace question. The dialog stays open in every case.
  void OnMakeExe();
  void OnCancel() { EndModal(wxID_CANCEL); }

 private:
  std::string openFilter_, downloadProgram_, documentPath_;
  wxTextCtrl* fileEdit_ = nullptr;
  wxTextCtrl* distributorEdit_ = nullptr;
  wxTextCtrl* commentsEdit_ = nullptr;
  wxButton* makeButton_ = nullptr;
};

}  // namespace kestro::app
