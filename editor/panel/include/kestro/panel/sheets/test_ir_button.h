#pragma once
// The action page's "Test IR" button: attached to the page's action list, it knows the action of
// the selected entry (none without a selection), whatever deletes, edits and reorders did before.
// Held down, it sends the selected IR code through the sheet host (`testIRPress`, `testIRRelease`).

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

  // What a press and a release do, for the handlers and for tests.
  void Press();
  void Release();

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  CActionListBox* list_ = nullptr;
  bool pressed_ = false;
};

}  // namespace kestro::panel
