#pragma once
// The buttons that send an IR code for as long as they are held.
//
// CHeldSendButton is what both test buttons share: a press is the toolkit's own (the button is
// drawn pressed and the toolkit holds the pointer for it until the release, which comes back to the
// button wherever the pointer went); the send starts once the press has been handled, on its own
// turn of the event loop (the send blocks while the link talks to the remote, and input that
// arrives meanwhile is handled afterwards, in order). The release stops it, and so does everything
// that means the button no longer holds the pointer: the keyboard focus gone elsewhere, its window
// deactivated or hidden, its page hidden, the mouse button found up (the release went elsewhere),
// the end of the button. The button never takes a mouse capture of its own: one taken on a press
// keeps the toolkit from handing back the release.

// CTestIRButton is the action page's "Test IR" button: attached to the page's action list, it knows
// the action of the selected entry (none without a selection), whatever deletes, edits and reorders
// did before. Held down, it sends the selected IR code through the sheet host (`testIRPress`,
// `testIRRelease`).

#include <wx/button.h>

namespace kestro {
class CDovAction;
}

namespace kestro::panel {

class CActionListBox;

class CHeldSendButton : public wxButton {
 public:
  CHeldSendButton(wxWindow* parent, wxWindowID id, const wxString& label);
  ~CHeldSendButton() override;

  // A press and a release as the mouse makes them (for tests too). A press starts the send when
  // the event loop next runs; a release before that lets the send start and stop at once.
  void PressButton();
  void ReleaseButton();
  // True from a press until its release (or the hold's other ends).
  bool IsHeld() const { return held_; }
  // Ends a hold before its release, as the end of the dialog does (a pending send never starts);
  // the release that follows does nothing.
  void LetGo() { EndHold(End::kInterrupted); }

 protected:
  // Starts and stops the send. Start runs on its own turn of the event loop.
  virtual void StartSend() = 0;
  virtual void StopSend() = 0;
  // Ends a hold as the end of the button does: the destructor of each derived class calls it, while
  // its StopSend can still run.
  void EndHoldAtTheEnd() { EndHold(End::kInterrupted); }

 private:
  enum class End { kReleased, kInterrupted };
  void EndHold(End how);
  void RunStart();
  void OnTopShown(wxShowEvent& event);
  void OnTopActivated(wxActivateEvent& event);
  // After each batch of events: a hold whose button is no longer shown, or whose mouse button is
  // up, ends.
  void OnIdle(wxIdleEvent& event);

  wxWindow* top_ = nullptr;
  bool held_ = false;
  // The hold came from the mouse (not from PressButton alone): the mouse's state counts.
  bool byMouse_ = false;
  bool startPending_ = false;
};

class CTestIRButton : public CHeldSendButton {
 public:
  CTestIRButton(wxWindow* parent, int id);
  ~CTestIRButton() override;
  void Attach(CActionListBox* list) { list_ = list; }
  CActionListBox* Attached() const { return list_; }
  // The selected entry's action, or nullptr.
  CDovAction* SelectedAction() const;

 protected:
  void StartSend() override;
  void StopSend() override;

 private:
  CActionListBox* list_ = nullptr;
};

}  // namespace kestro::panel
