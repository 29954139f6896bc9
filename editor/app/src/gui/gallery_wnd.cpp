/*
 * Shows a tool window with a list of panels beside a bitmap preview of the chosen one, whose
 * elements can be dragged out. Load reads a panel file, fills the list and selects the first
 * entry; selections by mouse or key end in Select, which redraws the off-screen bitmap that the
 * paint handler copies. A list index is used directly as an index into panels_, so the two must
 * stay in the same order. A left press on the preview looks up the element under the pointer and
 * starts a drag button with it.
 */
#include "kestro/app/gui/gallery_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

#include "kestro/app/drag_state.h"
#include "kestro/app/gui/drag_button.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/model/dov_item.h"

namespace kestro::app {

namespace {

constexpr int kMargin = 7;
constexpr int kListWidth = 140;

GalleryKey KeyOf(int code) {
  switch (code) {
    case WXK_UP:
    case WXK_NUMPAD_UP: return GalleryKey::Up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return GalleryKey::Down;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return GalleryKey::Left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return GalleryKey::Right;
    case 'G':
    case 'g':
    case 7: return GalleryKey::G;  // Ctrl+G as a control character
    default: return GalleryKey::Other;
  }
}

}  // namespace

CGalleryWnd::CGalleryWnd(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "KestroEdit Button and Frame Gallery", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  list_ = new wxListBox(this, 1124, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxWANTS_CHARS);
  previewWnd_ = new wxWindow(this, 1125);
  // Nothing erases the background before painting; the bitmap has the preview's size and covers it
  // all, which avoids flicker.
  previewWnd_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  previewWnd_->Bind(wxEVT_PAINT, &CGalleryWnd::OnPaint, this);
  previewWnd_->Bind(wxEVT_LEFT_DOWN, &CGalleryWnd::OnLeftDown, this);
  list_->Bind(wxEVT_LISTBOX, &CGalleryWnd::OnListSelect, this);
  list_->Bind(wxEVT_KEY_DOWN, &CGalleryWnd::OnListKey, this);
  Bind(wxEVT_CLOSE_WINDOW, &CGalleryWnd::OnClose, this);
  Layout(wxGetApp().IsReady() ? wxGetApp().Model().GetScreenHeight() : 320);
  // First shown at the screen's top right, clear of the main window's tree.
  Move(std::max(0, wxGetDisplaySize().x - GetSize().x), 0);
}

// A height of zero or less becomes 1, as a bitmap needs a positive one. The preview starts at x =
// 7 * 2 + 140 = 154; GetRight is the last pixel inside, hence the + 1 before the margin.
void CGalleryWnd::Layout(int panelHeight) {
  const int h = panelHeight > 0 ? panelHeight : 1;
  list_->SetSize(kMargin, kMargin, kListWidth, h);
  previewRect_ = wxRect(kMargin * 2 + kListWidth, kMargin, kPreviewWidth, h);
  previewWnd_->SetSize(previewRect_);
  SetClientSize(previewRect_.GetRight() + 1 + kMargin, h + 2 * kMargin);
  if (!preview_.IsOk() || preview_.GetHeight() != h) preview_ = wxBitmap(kPreviewWidth, h, 24);
}

bool CGalleryWnd::Load(const std::string& path) {
  CEditorApp& app = wxGetApp();
  if (const wxFont* font = app.GetScreenFont(2); font && font->IsOk()) list_->SetFont(*font);
  Layout(app.Model().GetScreenHeight());
  shown_ = nullptr;
  list_->Clear();
  const bool loaded = panels_.Load(path, &app.Model());
  // The panels come sorted by name, as the list shows them.
  for (int i = 0; i < panels_.Count(); ++i) list_->Append(WxText(panels_.At(i)->GetName()));
  Select(0);
  return loaded;
}

// An entry out of range, such as the -1 from OnListSelect, keeps the list's own selection and
// redraws for it. Without a panel the preview is just cleared to palette colour 0.
void CGalleryWnd::Select(int entry) {
  if (entry >= 0 && entry < static_cast<int>(list_->GetCount())) list_->SetSelection(entry);
  const int current = list_->GetSelection();
  shown_ = panels_.At(current);
  {
    // The block ends the DC, which frees the bitmap before OnPaint draws it.
    wxMemoryDC dc(preview_);
    CEditorApp& app = wxGetApp();
    dc.SetBackground(wxBrush(ToWx(app.GetPaletteColor(0))));
    dc.Clear();
    if (shown_) PaintElement(dc, *shown_, 0, 0);
  }
  previewWnd_->Refresh(false);
}

void CGalleryWnd::OnPaint(wxPaintEvent&) {
  // The paint DC is made even when there is nothing to draw, since a paint handler must have one.
  wxPaintDC dc(previewWnd_);
  if (preview_.IsOk()) dc.DrawBitmap(preview_, 0, 0, false);
}

void CGalleryWnd::OnListSelect(wxCommandEvent&) { Select(-1); }

void CGalleryWnd::OnListKey(wxKeyEvent& event) {
  const GalleryKeyAction action = GalleryListKey(KeyOf(event.GetKeyCode()), event.ControlDown(), event.ShiftDown(),
                                                 list_->GetSelection(), static_cast<int>(list_->GetCount()));
  switch (action.kind) {
    case GalleryKeyAction::Hide: Hide(); break;
    case GalleryKeyAction::Select: Select(action.index); break;
    // Just this case lets the list box act on the key; the others consume it, so the selection
    // does not move twice.
    case GalleryKeyAction::Default: event.Skip(); break;
    case GalleryKeyAction::Nothing: break;
  }
}

void CGalleryWnd::OnLeftDown(wxMouseEvent& event) {
  if (!shown_) return;
  const wxPoint p = event.GetPosition();
  const auto pick = PickGalleryElement(shown_, p.x, p.y, event.ShiftDown(), event.AltDown());
  if (!pick) return;
  // The drag runs in screen coordinates, so the element's position and the pointer are both
  // converted from the preview's.
  const wxPoint screen = previewWnd_->ClientToScreen(wxPoint(pick->x, pick->y));
  CDragButton::Run(previewWnd_, pick->element, screen, previewWnd_->ClientToScreen(p), pick->mode);
}

void CGalleryWnd::OnClose(wxCloseEvent& event) {
  // The gallery lives until the program ends; closing it hides it.
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  event.Skip();
}

}  // namespace kestro::app
