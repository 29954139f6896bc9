#pragma once
// A push button that shows a small icon (or a bitmap) beside its text, drawn disabled when the
// button is disabled, with an optional corner mark.

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/icon.h>

#include <cstdint>
#include <optional>

#include "kestro/gui/mouse_hold.h"
#include "kestro/panel/sheets/page_rules.h"

namespace kestro::panel {

class CStateBitmapButton : public wxControl {
 public:
  CStateBitmapButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

  // The icon at w x h becomes the image; false (and the old image kept) when it is not usable.
  bool SetIcon(const wxIcon& icon, int width, int height);
  // Two copies of the bitmap at w x h, the first with `colour` shown as the button face, the
  // second with it shown white (normal and disabled face); false when it is not usable.
  bool SetBitmap(const wxBitmap& bitmap, int width, int height, std::optional<uint32_t> colour = std::nullopt);
  int SetTextGap(int pixels);
  int SetImageMargin(int pixels);
  ButtonPoint SetImagePos(int x, int y);
  ButtonPoint SetTextPos(int x, int y);
  void SetCornerMark(uint32_t colour);
  bool SetDefault(bool on);

  // The layout of the image and the text as drawn now.
  StateButtonLayout Layout(bool pressed) const;
  bool AcceptsFocusFromKeyboard() const override { return IsEnabled(); }

 private:
  // Sends the button's wxEVT_BUTTON, as a click does.
  void Click();
  void OnPaint(wxPaintEvent& event);
  wxSize DoGetBestSize() const override;

  bool automatic_ = true;
  ButtonPoint imagePos_, textPos_;
  int margin_ = 4, gap_ = 8;
  wxBitmap normal_, disabled_;
  int imageWidth_ = 0, imageHeight_ = 0;
  bool corner_ = false;
  uint32_t cornerColour_ = 0;
  bool default_ = false;
  bool pressed_ = false;
  // Taken from a press of the mouse until its release.
  gui::MouseHold hold_{*this, [this] {
    pressed_ = false;
    Refresh();
  }};
  bool spacePressed_ = false;  // pressed by Space, released by its key-up
};

}  // namespace kestro::panel
