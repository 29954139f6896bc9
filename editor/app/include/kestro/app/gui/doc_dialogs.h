#pragma once
// The small document dialogs: merge or replace, the name entry with the device's character
// pages, the jump target and the delay. Configuration texts are Windows-1252 bytes; the dialogs show
// them through the common mapping.

#include <wx/dialog.h>

#include <array>
#include <string>
#include <vector>

#include "kestro/app/doc_dialogs.h"
#include "kestro/model/dov_action.h"

class wxButton;
class wxChoice;
class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

namespace kestro::app {

// "Merge with current configuration or replace it?": ShowModal gives 1120 (Merge), 3 (Replace) or 2
// (Cancel, also for the close box and Escape).
class CMergeDlg : public wxDialog {
 public:
  static constexpr int kMerge = 1120;
  static constexpr int kReplace = 3;
  static constexpr int kCancel = 2;
  explicit CMergeDlg(wxWindow* parent);
  int ShowModal() override;
};

// The window whose selected element Apply renames (the panel view).
class INameApplyTarget {
 public:
  virtual ~INameApplyTarget() = default;
  virtual void RenameSelected(const std::string& name) = 0;
};

// The name entry: a name field and 48 character buttons whose pages shift with "< Shift" and
// "Shift >".
class CNameEntryDlg : public wxDialog {
 public:
  static constexpr int kEditId = 1036;
  static constexpr int kApplyId = 1118;
  static constexpr int kShiftLeftId = 1114;
  static constexpr int kShiftRightId = 1113;

  explicit CNameEntryDlg(wxWindow* parent);

  bool m_bRequired = false;
  std::string m_strCaption;                 // UTF-8
  INameApplyTarget* m_pApplyTarget = nullptr;
  std::string m_strEditName;                // Windows-1252
  int m_nPage = kNameEntryStartPage;

  int ShowModal() override;
  void SetPage(int n);
  // What the buttons do, for the dialog's handlers and for tests.
  void PressCharacter(int button);
  void PressOk();
  void PressApply();
  wxButton* CharacterButton(int button) const { return buttons_[static_cast<size_t>(button)]; }
  wxTextCtrl* NameField() const { return edit_; }
  wxButton* ApplyButton() const { return apply_; }

 private:
  void OnTextChanged(wxCommandEvent& event);
  bool symbols_ = false;
  wxTextCtrl* edit_ = nullptr;
  wxButton* apply_ = nullptr;
  std::array<wxButton*, kNameEntryButtons> buttons_{};
};

// "Select item to jump": a drop-down list of the special targets and every panel.
class CJumpDlg : public wxDialog {
 public:
  static constexpr int kComboId = 1214;
  explicit CJumpDlg(wxWindow* parent);

  JumpTarget m_nInitialTarget;
  JumpTarget m_nTarget;

  int ShowModal() override;
  JumpTarget GetTarget() const { return m_nTarget; }
  wxChoice* Combo() const { return combo_; }

 private:
  void Fill();
  wxChoice* combo_ = nullptr;
  std::vector<JumpEntry> entries_;
};

// "Delay": seconds in an edit with an up-down control in tenths of a second.
class CDelayDlg : public wxDialog {
 public:
  static constexpr int kEditId = 1060;
  static constexpr int kSpinId = 1251;
  explicit CDelayDlg(wxWindow* parent);

  double m_fDelay = 0;
  bool m_bDefault = false;

  int ShowModal() override;
  wxTextCtrl* Edit() const { return edit_; }
  wxSpinButton* Spin() const { return spin_; }
  // What the controls do, for the handlers and for tests.
  void SpinTo(int position);
  void EditChanged();
  bool PressOk();

 private:
  wxTextCtrl* edit_ = nullptr;
  wxSpinButton* spin_ = nullptr;
};

}  // namespace kestro::app
