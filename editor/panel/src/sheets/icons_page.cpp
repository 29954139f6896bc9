/*
 * Shows up to four bitmap slots and lets the user load, delete, save and enlarge their pictures.
 * The owner puts raw pointers into m_pBitmap beforehand; OnInitDialog takes a reference to each,
 * and holdsReferences_ records that these must be given back. Loading and clearing change the slot
 * and then call UpdateSlot, which works out whether the picture needs shrinking, a result that
 * PaintSlot's drawing matches and ShowFullSize relies on. File choices and warnings go through the
 * hooks in Sheets(), and an action whose file hook is not set does nothing.
 */
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "kestro/app/bitmap_pool.h"
#include "kestro/app/gui/main_frame.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/common/bmp_file.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/panel/sheets/pages.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {

// Copies pixel by pixel into a wxImage. A null bitmap, one without an image and an empty image all
// give an invalid wxBitmap, so callers test IsOk.
wxBitmap ToWxBitmap(CDovBitmap* bitmap) {
  const Image* image = bitmap ? bitmap->GetImage() : nullptr;
  if (!image || image->empty()) return wxBitmap();
  wxImage out(image->width, image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const Rgb c = image->GetPixel(x, y);
      out.SetRGB(x, y, static_cast<unsigned char>(RgbRed(c)), static_cast<unsigned char>(RgbGreen(c)),
                 static_cast<unsigned char>(RgbBlue(c)));
    }
  return wxBitmap(out);
}

namespace {

// The three arrays run in parallel: entry k gives the frame, group box and label of slot k.
constexpr int kSlotFrames[4] = {1030, 1031, 1040, 1041};
constexpr int kSlotGroups[4] = {1236, 1237, 1238, 1239};
constexpr int kSlotLabels[4] = {1129, 1130, 1131, 1132};
// The slot menu's commands, as menu ids (wx takes ids below 0x7FFF only).
constexpr int kMenuLoad = app::MenuId(32976), kMenuDelete = app::MenuId(32972), kMenuSave = app::MenuId(32974);

void Warn(wxWindow* parent, const std::string& text) {
  if (Sheets().message) Sheets().message(parent, text, wxICON_WARNING);
}

// The window that shows a reduced icon at its full size while the button is held: a pop-up (no
// frame, no window manager's placement or sizing) of exactly the picture's size at `at`.
class CBitmapPreview : public wxPopupWindow {
 public:
  // The picture is converted here, so later paints do not touch the CDovBitmap. The pointer must
  // not be null, because its size is read in the body; ShowFullSize checks that first.
  CBitmapPreview(CDovBitmap* bitmap, wxWindow* owner, wxPoint at)
      : wxPopupWindow(owner, wxBORDER_NONE), bitmap_(ToWxBitmap(bitmap)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0);
    });
    SetSize(at.x, at.y, bitmap->GetWidth(), bitmap->GetHeight());
    Show();
  }

 private:
  wxBitmap bitmap_;
};

}  // namespace

CIconsProp::CIconsProp(int mode) : CPropertyPage("IDD_144"), m_nMode(mode) {}

CIconsProp::~CIconsProp() {
  if (preview_) preview_->Destroy();
  // Without OnInitDialog the page took no references and must not release the owner's. ReleaseAll
  // sets the slots to null, so after a cancel nothing is released twice.
  if (holdsReferences_)
    for (CDovBitmap*& b : m_pBitmap)
      if (b) b->Release();
}

void CIconsProp::OnInitDialog() {
  // From here on the page shares ownership, so a bitmap stays alive even if the edited object
  // drops it during an Apply.
  holdsReferences_ = true;
  for (CDovBitmap* b : m_pBitmap)
    if (b) b->AddRef();
  wxWindow* page = GetWindow();
  const int shown = SlotCount();
  for (int k = 0; k < 4; ++k) {
    wxWindow* frame = Control(kSlotFrames[k]);
    if (!frame) continue;
    if (k >= shown) {
      // The slot, its label and its group go.
      if (wxSizer* group = frame->GetContainingSizer()) page->GetSizer()->Show(group, false, true);
      if (wxWindow* box = Control(kSlotGroups[k])) box->Hide();
      frame->Hide();
      if (wxWindow* label = Control(kSlotLabels[k])) label->Hide();
      continue;
    }
    slots_[static_cast<size_t>(k)] = frame;
    // PaintSlot uses wxAutoBufferedPaintDC, which needs this style.
    frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
    frame->Bind(wxEVT_PAINT, [this, k](wxPaintEvent&) { PaintSlot(k); });
    frame->Bind(wxEVT_LEFT_DOWN, [this, k](wxMouseEvent&) { ShowFullSize(k); });
    // The hold gets EndPreview as its callback, and the button release calls it too. Running it
    // twice is harmless, since the second call finds no preview.
    holds_[static_cast<size_t>(k)] = std::make_unique<gui::MouseHold>(*frame, [this] { EndPreview(); });
    frame->Bind(wxEVT_LEFT_UP, [this, k](wxMouseEvent&) {
      holds_[static_cast<size_t>(k)]->Release();
      EndPreview();
    });
    frame->Bind(wxEVT_LEFT_DCLICK, [this, k](wxMouseEvent&) { LoadSlot(k); });
    frame->Bind(wxEVT_RIGHT_DOWN, [this, k, frame](wxMouseEvent& e) { ContextMenu(k, frame->ClientToScreen(e.GetPosition())); });
    if (wxWindow* label = Control(kSlotLabels[k])) label->Hide();
    // A new frame size can change whether the picture fits, so the reduced state is worked out
    // again.
    frame->Bind(wxEVT_SIZE, [this, k](wxSizeEvent& e) {
      UpdateSlot(k);
      e.Skip();
    });
  }
  if (m_nMode != 3) {
    // The "Inactive icons" and "Active icons" boxes go: a box holding no shown slot with its
    // place in the layout; one that holds shown slots keeps only its frame (its slots are its
    // children), without its title.
    for (int row = 0; row < 2; ++row) {
      // Row r holds slots 2r and 2r + 1. With two slots shown, row 0 stays because 0 < 2, and row
      // 1 goes because 2 < 2 is false.
      if (2 * row < shown) {
        if (auto* box = wxDynamicCast(Control(row == 0 ? 1302 : 1303), wxStaticBox)) box->SetLabel("");
      } else {
        page->GetSizer()->Show(static_cast<size_t>(row), false);
      }
    }
    const auto titles = IconSlotTitles(m_nMode);
    for (int k = 0; k < 4; ++k)
      if (!titles[static_cast<size_t>(k)].empty())
        if (auto* box = wxDynamicCast(Control(kSlotGroups[k]), wxStaticBox))
          box->SetLabel(app::WxText(titles[static_cast<size_t>(k)]));
  }
  page->Layout();
  // Follows the layout, because UpdateSlot compares the bitmaps with the final frame sizes.
  for (int k = 0; k < shown; ++k) UpdateSlot(k);
}

void CIconsProp::PaintSlot(int slot) {
  wxWindow* frame = slots_[static_cast<size_t>(slot)];
  wxAutoBufferedPaintDC dc(frame);
  dc.SetBackground(wxBrush(frame->GetBackgroundColour()));
  dc.Clear();
  const wxSize area = frame->GetClientSize();
  CDovBitmap* bitmap = m_pBitmap[static_cast<size_t>(slot)];
  const wxBitmap wx = ToWxBitmap(bitmap);
  if (wx.IsOk()) {
    int w = wx.GetWidth(), h = wx.GetHeight();
    if (w > area.x || h > area.y) {
      ReducedSize(w, h, area.x, area.y, &w, &h);
      // An extremely long or flat picture can shrink to 0 in one direction, and Scale needs at
      // least 1.
      const wxBitmap small(wx.ConvertToImage().Scale(std::max(1, w), std::max(1, h)));
      dc.DrawBitmap(small, (area.x - w) / 2, (area.y - h) / 2);
    } else {
      dc.DrawBitmap(wx, (area.x - w) / 2, (area.y - h) / 2);
    }
  } else {
    dc.SetTextForeground(wxColour(255, 0, 0));
    dc.DrawLabel(app::WxText(StringText(32835)), wxRect(area), wxALIGN_CENTRE);
  }
}

void CIconsProp::UpdateSlot(int slot) {
  wxWindow* frame = slots_[static_cast<size_t>(slot)];
  // Slots that are not in use have no frame.
  if (!frame) return;
  const wxSize area = frame->GetClientSize();
  const CDovBitmap* bitmap = m_pBitmap[static_cast<size_t>(slot)];
  const bool reduced = bitmap && (bitmap->GetWidth() > area.x || bitmap->GetHeight() > area.y);
  reduced_[static_cast<size_t>(slot)] = reduced;
  if (wxWindow* label = Control(kSlotLabels[slot])) {
    // The layout runs only when the label's visibility really changes. The size handler calls this
    // method, so an unconditional layout could keep setting off further size events.
    if (label->IsShown() != reduced) {
      label->Show(reduced);
      GetWindow()->Layout();
    }
  }
  frame->Refresh();
}

void CIconsProp::ShowFullSize(int slot) {
  CDovBitmap* bitmap = m_pBitmap[static_cast<size_t>(slot)];
  // Only a picture drawn smaller than it is gets a preview, and only one preview exists at a time.
  if (!bitmap || !reduced_[static_cast<size_t>(slot)] || preview_) return;
  wxWindow* frame = slots_[static_cast<size_t>(slot)];
  const wxSize area = frame->GetClientSize();
  // Centres the full picture over the frame. The offset is negative in a direction where the
  // picture is larger: 100 pixels in a frame 40 wide start 30 to the left of it.
  const wxPoint at = frame->ClientToScreen(
      wxPoint((area.x - bitmap->GetWidth()) / 2, (area.y - bitmap->GetHeight()) / 2));
  preview_ = new CBitmapPreview(bitmap, frame, at);
  holds_[static_cast<size_t>(slot)]->Take();
}

void CIconsProp::EndPreview() {
  if (!preview_) return;
  preview_->Destroy();
  // Set to null so that the next press can open a preview and the destructor does not destroy this
  // one again.
  preview_ = nullptr;
}

void CIconsProp::ContextMenu(int slot, wxPoint at) {
  lastSlot_ = slot;
  wxMenu menu;
  menu.Append(kMenuLoad, "Load");
  menu.Append(kMenuDelete, "Delete");
  menu.Append(kMenuSave, "Save");
  const bool has = m_pBitmap[static_cast<size_t>(slot)] != nullptr;
  menu.Enable(kMenuDelete, has);
  menu.Enable(kMenuSave, has);
  wxWindow* page = GetWindow();
  // Returns once the menu has closed. The point arrives in screen coordinates and is turned into
  // the page's; closing the menu without a choice matches none of the commands.
  const int chosen = page->GetPopupMenuSelectionFromUser(menu, page->ScreenToClient(at));
  if (chosen == kMenuLoad) LoadSlot(lastSlot_);
  else if (chosen == kMenuDelete) ClearSlot(lastSlot_);
  else if (chosen == kMenuSave) SaveSlot(lastSlot_);
}

void CIconsProp::LoadSlot(int slot) {
  if (!Sheets().openBitmapFile) return;
  const std::optional<std::string> path = Sheets().openBitmapFile(GetWindow());
  if (path) LoadSlotFrom(slot, *path);
}

bool CIconsProp::LoadSlotFrom(int slot, const std::string& path) {
  // The new bitmap is checked completely before the slot is touched, so a refusal leaves the old
  // picture in place and the RefPtr frees the rejected one.
  RefPtr<CDovBitmap> bitmap(new CDovBitmap(path));
  // Without a core the height passed on is 0.
  const int height = Sheets().core ? Sheets().core->model().GetScreenHeight() : 0;
  if (auto message = BitmapLoadMessage(bitmap->GetLoadError(), height)) {
    // The general message says why under it; the others already do.
    Warn(GetWindow(), message->id == 57382 ? app::WithLoadReason(message->text, bitmap->GetLoadReason()) : message->text);
    return false;
  }
  if (auto message = RequiredSizeMessage(bitmap->GetWidth(), bitmap->GetHeight(), m_nRequiredWidth,
                                         m_nRequiredHeight)) {
    Warn(GetWindow(), message->text);
    return false;
  }
  if (m_checkBitmapSize) {
    // The sheet's owner may add its own rule: an empty text accepts the size, and other text is
    // shown as the reason for refusal.
    const std::string refusal = m_checkBitmapSize(bitmap->GetWidth(), bitmap->GetHeight());
    if (!refusal.empty()) {
      Warn(GetWindow(), refusal);
      return false;
    }
  }
  CDovBitmap*& held = m_pBitmap[static_cast<size_t>(slot)];
  if (held && holdsReferences_) held->Release();
  held = bitmap.get();
  // The slot needs a reference of its own, because the local RefPtr gives up its one on return.
  held->AddRef();
  UpdateSlot(slot);
  SetModified(true);
  return true;
}

void CIconsProp::ClearSlot(int slot) {
  CDovBitmap*& held = m_pBitmap[static_cast<size_t>(slot)];
  if (held && holdsReferences_) held->Release();
  // A null slot means no bitmap, and the sheets hand it on as such when they apply.
  held = nullptr;
  UpdateSlot(slot);
  SetModified(true);
}

void CIconsProp::SaveSlot(int slot) {
  if (!m_pBitmap[static_cast<size_t>(slot)] || !Sheets().saveBitmapFile) return;
  const std::optional<std::string> path = Sheets().saveBitmapFile(GetWindow());
  if (path) SaveSlotTo(slot, *path);
}

bool CIconsProp::SaveSlotTo(int slot, const std::string& path) {
  CDovBitmap* bitmap = m_pBitmap[static_cast<size_t>(slot)];
  const Image* image = bitmap ? bitmap->GetImage() : nullptr;
  if (!image) return false;
  // Picks the format passed to the encoder from the current model; without a core it is false.
  const bool colour = Sheets().core && Sheets().core->model().IsColorModel();
  std::string error;
  // An atomic write replaces the target only once the new content is complete, so a failed save
  // does not leave half a file under that name.
  if (!platform::WriteFileAtomically(path, EncodeBitmapFile(*image, colour), &error)) {
    Warn(GetWindow(), "Cannot save the bitmap to " + path + (error.empty() ? "" : ": " + error));
    return false;
  }
  return true;
}

void CIconsProp::ReleaseAll() {
  // Takes the pointer by reference so that the slot itself becomes null, whether or not a
  // reference was held.
  for (CDovBitmap*& b : m_pBitmap) {
    if (b && holdsReferences_) b->Release();
    b = nullptr;
  }
}

void CIconsProp::OnCancel() { ReleaseAll(); }

}  // namespace kestro::panel
