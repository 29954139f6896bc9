/*
 * Draws a push button with a picture, a label and an optional corner mark, and turns mouse and
 * keyboard presses into wxEVT_BUTTON. The input handlers set pressed_, Click sends the event, and
 * OnPaint draws from the same fields, so a change to them is followed by Refresh. Placement is
 * either automatic, from margin and gap, or fixed by explicit points, and the setter called last
 * decides which. Layout gathers those inputs for LayOutStateButton, which computes the positions.
 */
#include "kestro/panel/sheets/state_bitmap_button.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "kestro/app/gui/wx_util.h"

namespace kestro::panel {

CStateBitmapButton::CStateBitmapButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                       const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
  SetLabel(label);
  // wxAutoBufferedPaintDC needs this style; OnPaint then has to fill the whole background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CStateBitmapButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    if (!IsEnabled()) return;
    pressed_ = true;
    hold_.Take();
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    // Comes before the test of pressed_, so the hold taken on the press ends even if the press was
    // cancelled meanwhile.
    hold_.Release();
    if (!pressed_) return;
    pressed_ = false;
    Refresh();
    // A release outside the button cancels the click. Click comes last, with the state already
    // settled, because a handler may open a dialog or destroy the button.
    if (wxRect(GetClientSize()).Contains(e.GetPosition())) Click();
  });
  // The keyboard presses it as it presses a push button: Space (down, then up over the focused
  // button) and Return while it has the focus, which must not reach the dialog's default button.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && IsEnabled() && HasFocus() && !e.HasAnyModifiers()) {
      Click();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE && IsEnabled() && !e.HasAnyModifiers()) {
      // Key repeat sends more key-downs while Space is held, and they are swallowed here. If the
      // mouse already holds the button, spacePressed_ stays false and releasing Space clicks
      // nothing.
      if (!pressed_) {
        pressed_ = true;
        spacePressed_ = true;
        Refresh();
      }
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE && spacePressed_) {
      spacePressed_ = false;
      pressed_ = false;
      Refresh();
      if (IsEnabled()) Click();
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(); e.Skip(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    // The key-up will go to another window, so a Space press is dropped without a click. A mouse
    // press is left to its own release.
    if (spacePressed_) {
      spacePressed_ = false;
      pressed_ = false;
    }
    Refresh();
    e.Skip();
  });
}

// Runs the handlers before it returns. With the button as event object, they see what a plain
// wxButton would send, and the event can travel up to the parents.
void CStateBitmapButton::Click() {
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  ProcessWindowEvent(click);
}

bool CStateBitmapButton::SetIcon(const wxIcon& icon, int width, int height) {
  if (!icon.IsOk()) return false;
  wxBitmap b;
  b.CopyFromIcon(icon);
  // An icon that already has the wanted size is kept as it is, which spares it the smoothing of a
  // rescale.
  if (b.GetWidth() != width || b.GetHeight() != height)
    b = wxBitmap(b.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_HIGH));
  normal_ = b;
  disabled_ = b.ConvertToDisabled();
  imageWidth_ = width;
  imageHeight_ = height;
  Refresh();
  return true;
}

bool CStateBitmapButton::SetBitmap(const wxBitmap& bitmap, int width, int height, std::optional<uint32_t> colour) {
  if (!bitmap.IsOk() || width <= 0 || height <= 0) return false;
  // The default scaling takes nearest pixels and does not blend, so the exact match in Replace
  // still finds the colour afterwards.
  wxImage image = bitmap.ConvertToImage().Scale(width, height);
  wxImage disabled = image.Copy();
  if (colour) {
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour c = app::ToWx(*colour);
    // The colour is painted over, not made transparent: the normal picture gets the button face of
    // this moment, and the disabled one gets white before it is dimmed.
    image.Replace(c.Red(), c.Green(), c.Blue(), face.Red(), face.Green(), face.Blue());
    disabled.Replace(c.Red(), c.Green(), c.Blue(), 255, 255, 255);
  }
  normal_ = wxBitmap(image);
  disabled_ = wxBitmap(disabled).ConvertToDisabled();
  imageWidth_ = width;
  imageHeight_ = height;
  Refresh();
  return true;
}

int CStateBitmapButton::SetTextGap(int pixels) {
  const int old = gap_;
  gap_ = pixels;
  // Returns to automatic placement; the fixed points are kept but no longer chosen.
  automatic_ = true;
  Refresh();
  return old;
}

int CStateBitmapButton::SetImageMargin(int pixels) {
  const int old = margin_;
  margin_ = pixels;
  automatic_ = true;
  Refresh();
  return old;
}

ButtonPoint CStateBitmapButton::SetImagePos(int x, int y) {
  const ButtonPoint old = imagePos_;
  imagePos_ = {x, y};
  // One flag serves picture and label alike, so fixing either position ends automatic placement
  // for both.
  automatic_ = false;
  Refresh();
  return old;
}

ButtonPoint CStateBitmapButton::SetTextPos(int x, int y) {
  const ButtonPoint old = textPos_;
  textPos_ = {x, y};
  automatic_ = false;
  Refresh();
  return old;
}

void CStateBitmapButton::SetCornerMark(uint32_t colour) {
  corner_ = true;
  cornerColour_ = colour;
  Refresh();
}

bool CStateBitmapButton::SetDefault(bool on) {
  const bool old = default_;
  // Turning the default off removes the drawn frame only; the top-level window keeps its default
  // item.
  if (on)
    if (auto* tlw = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow)) tlw->SetDefaultItem(this);
  default_ = on;
  Refresh();
  return old;
}

StateButtonLayout CStateBitmapButton::Layout(bool pressed) const {
  StateButtonLayoutInput in;
  const wxSize size = GetClientSize();
  in.width = size.x;
  in.height = size.y;
  in.hasImage = normal_.IsOk();
  in.imageWidth = imageWidth_;
  in.imageHeight = imageHeight_;
  // The mnemonic ampersand is not drawn, so it must not add to the measured width.
  const wxString label = wxControl::RemoveMnemonics(GetLabel());
  in.hasText = !label.empty();
  if (in.hasText) {
    const wxSize extent = GetTextExtent(label);
    in.textWidth = extent.x;
    in.textHeight = extent.y;
  }
  in.automatic = automatic_;
  in.fixedImage = imagePos_;
  in.fixedText = textPos_;
  in.margin = margin_;
  in.gap = gap_;
  in.pressed = pressed;
  return LayOutStateButton(in);
}

wxSize CStateBitmapButton::DoGetBestSize() const {
  const wxSize text = GetTextExtent(wxControl::RemoveMnemonics(GetLabel()));
  // With margin 4, a 32 by 32 picture, gap 6 and text of 50 by 16, this gives 4 + 32 + 6 + 50 + 8
  // = 100 wide and 32 + 10 = 42 high.
  return wxSize(margin_ + imageWidth_ + gap_ + text.x + 2 * margin_, std::max(imageHeight_, text.y) + 10);
}

void CStateBitmapButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  wxRect r(size);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (default_) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(r);
    // Shrinks the area so that the native button is drawn inside the black frame and does not
    // cover it.
    r.Deflate(1);
  }
  const bool enabled = IsEnabled();
  wxRendererNative::Get().DrawPushButton(this, dc, r, (pressed_ ? int(wxCONTROL_PRESSED) : 0) |
                                                          (enabled ? 0 : int(wxCONTROL_DISABLED)));
  if (corner_) {
    dc.SetPen(wxPen(app::ToWx(cornerColour_)));
    const int o = pressed_ ? 1 : 0;
    // Each row is one pixel shorter than the one above, which makes a triangle: unpressed, i = 0
    // runs from r.x + 1 to r.x + 8, and at i = 7 both ends meet at r.x + 1. A press shifts it by
    // one pixel both ways.
    for (int i = 0; i < 8; ++i) dc.DrawLine(r.x + o + 1, r.y + o + 1 + i, r.x + o + 8 - i, r.y + o + 1 + i);
  }
  const StateButtonLayout layout = Layout(pressed_);
  if (normal_.IsOk()) dc.DrawBitmap(enabled ? normal_ : disabled_, layout.image.x, layout.image.y, true);
  const wxString label = GetLabel();
  if (!label.empty()) {
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(enabled ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT));
    const wxSize extent = dc.GetTextExtent(wxControl::RemoveMnemonics(label));
    dc.DrawLabel(label, wxRect(layout.text.x, layout.text.y, extent.x, extent.y));
  }
  if (enabled && HasFocus()) {
    const int inset = FocusInset(size.x, size.y);
    wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(size).Deflate(inset));
  }
}

}  // namespace kestro::panel
