#pragma once
// The colour controls: the popup grid of palette colours, the swatch that opens it (the colour
// page and the conversion dialog are built from swatches) and the drop-down colour button.
//
// The CPM notifications travel as EVT_CPM command events: GetInt() is the message (CPM_PREVIEW ..
// CPM_MORE), GetExtraLong() the colour, GetId() the control id of the swatch or picker. They
// propagate to the control's parents like any command event.

#include <wx/button.h>
#include <wx/event.h>
#include <wx/popupwin.h>
#include <wx/validate.h>
#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kestro/panel/sheets/colour_popup_model.h"

namespace kestro::panel {

wxDECLARE_EVENT(EVT_CPM, wxCommandEvent);
// Sends a CPM notification from `from` (id `id`) up its parents.
void SendCpm(wxWindow* from, int id, int message, uint32_t colour);

// The popup reports to its owner through this.
class IColourPopupOwner {
 public:
  virtual ~IColourPopupOwner() = default;
  virtual void OnPopupMessage(int message, uint32_t colour) = 0;
};

// A transient popup window: it takes the pointer and the keyboard while it is open, also over a modal
// dialog, and a click outside it cancels it.
class CColorPopup : public wxPopupTransientWindow {
 public:
  // Opens at screen point `at` and takes the input. `autoText` and `moreText` (empty: none) add
  // the text boxes; `full` chooses the full palette layout (colour models only).
  CColorPopup(wxPoint at, uint32_t initial, wxWindow* owner, IColourPopupOwner* report,
              const std::string& autoText, const std::string& moreText, bool full);
  ~CColorPopup() override;

  const ColourPopupModel& Model() const { return model_; }
  // What the mouse and the keys do, for the handlers and for tests.
  void MouseMove(wxPoint client);
  void LeftUp(wxPoint screen);
  void Key(int keyCode);
  // Closes with `message` (CPM_CHOSEN or CPM_CANCELLED); the owner gets exactly one message.
  void Finish(int message);
  // The popup that is open, or nullptr.
  static CColorPopup* Current() { return s_current; }

 protected:
  // A click outside or the focus gone elsewhere: cancelled.
  void OnDismiss() override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnActivateApp(wxActivateEvent& event);
  void DrawCell(wxDC& dc, int cell);
  void DrawBox(wxDC& dc, int cell);
  void RefreshCell(int cell);
  void Deliver(const std::optional<ColourPopupModel::Message>& m);

  ColourPopupModel model_;
  wxWindow* ownerWindow_;
  IColourPopupOwner* report_;
  wxWindow* face_ = nullptr;  // the whole client area: draws, and takes the pointer and the keys
  bool finished_ = false;
  wxFont font_;
  static CColorPopup* s_current;
};

// A colour swatch: its text on its background colour; a left click chooses the background, a right
// click the text colour, from the popup.
class CColorStatic : public wxWindow, public IColourPopupOwner {
 public:
  CColorStatic(wxWindow* parent, int id, const wxString& text);

  void SetTextColour(uint32_t colour);
  void SetBackColour(uint32_t colour);
  void SetTextIndex(int index);
  void SetBackIndex(int index);
  int GetTextIndex() const;
  int GetBackIndex() const;
  uint32_t GetTextColour() const { return text_; }
  uint32_t GetBackColour() const { return back_; }
  // Opens the popup for the edit target at a client point.
  void OpenPopup(wxPoint client);
  // The clicks, for the handlers and for tests.
  void LeftClick(wxPoint client);
  void RightClick(wxPoint client);

  bool m_bRightClick = true;
  bool m_bLeftClick = true;
  int m_nEditTarget = 0;  // 0 background, 1 text

  void OnPopupMessage(int message, uint32_t colour) override;

 private:
  void OnPaint(wxPaintEvent& event);
  uint32_t Target() const { return m_nEditTarget == 1 ? text_ : back_; }
  void SetTarget(uint32_t colour);
  uint32_t text_, back_;
  wxPoint last_;
  uint32_t initial_ = 0;
};

// A drop-down colour button that opens the popup below itself (no dialog of the editor uses it).
class CColorPicker : public wxWindow, public IColourPopupOwner {
 public:
  CColorPicker(wxWindow* parent, int id);

  uint32_t GetValue() const { return m_nEditMode == 1 ? label_ : back_; }
  void SetValue(uint32_t colour);
  void SetBackColour(uint32_t colour) { back_ = colour; Refresh(); }
  void SetLabelColour(uint32_t colour) { label_ = colour; Refresh(); }
  void SetAutoText(const std::string& text) { autoText_ = text; }
  void SetMoreText(const std::string& text) { moreText_ = text; }
  // The last palette index with the colour (0 when none), and an index's colour.
  int GetIndex() const;
  void SetIndex(int index);
  void Open();

  bool m_bTrackSelection = false;
  int m_nEditMode = 2;  // 1 the label colour, anything else the background

  void OnPopupMessage(int message, uint32_t colour) override;

 private:
  void OnPaint(wxPaintEvent& event);
  bool open_ = false;
  uint32_t back_, label_;
  std::string autoText_ = "Automatic", moreText_ = "Custmize...";
};

// Moves a colour member to and from a picker.
class ColourValidator : public wxValidator {
 public:
  explicit ColourValidator(uint32_t* value) : value_(value) {}
  wxObject* Clone() const override { return new ColourValidator(*this); }
  bool TransferToWindow() override;
  bool TransferFromWindow() override;
  bool Validate(wxWindow*) override { return true; }

 private:
  uint32_t* value_;
};

}  // namespace kestro::panel
