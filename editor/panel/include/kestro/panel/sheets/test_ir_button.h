#pragma once
// The action page's "Test IR" button: attached to the page's action list, it knows the action of
// the selected entry (none without a selection), whatever deletes, edits and reorders did before.
// Sending the code while the button is held belongs to the IR code dialog's side.

#include <wx/button.h>

namespace kestro {
class CDovAction;
}

namespace kestro::panel {

class CActionListBox;

class CTestIRButton : public wxButton {
 public:
  CTestIRButton(wxWindow* parent, int id);
  void Attach(CActionListBox* list) { list_ = list; }
  CActionListBox* Attached() const { return list_; }
  // The selected entry's action, or nullptr.
  CDovAction* SelectedAction() const;

 private:
  CActionListBox* list_ = nullptr;
};

}  // namespace kestro::panel
