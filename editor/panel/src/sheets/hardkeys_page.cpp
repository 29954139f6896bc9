// The hard keys page: the remote's picture with a button per key, and the current key's list.
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/tglbtn.h>
#include <wx/xrc/xmlres.h>

#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/panel/sheets/action_art.h"
#include "kestro/panel/sheets/hover_bitmap_button.h"
#include "kestro/panel/sheets/pages.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

// A button's window id is this plus its key index, so keys 0 to 15 use 1334 to 1349.
constexpr int kFirstKeyId = 1334;
constexpr int kPictureId = 1128;
const wxSize kKeyAreaSize(230, 340);

// Built at the first call and kept until the program ends, so references into it, such as the one
// Layout returns, stay valid.
const CDeviceModelTable& Table() {
  static const CDeviceModelTable table;
  return table;
}

}  // namespace

// ---- CHoverBitmapButton ----

CHoverBitmapButton::CHoverBitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos)
    : wxBitmapButton(parent, id, bitmap, pos, wxDefaultSize, wxBORDER_NONE | wxBU_EXACTFIT) {
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    PointerAt(e.GetPosition());
    e.Skip();
  });
}

// Focus serves as the hover state, since the focus bitmap is what marks the button under the
// pointer. The hold lasts while the pointer is inside, and the first motion reported outside ends
// it and hands the focus to the parent.
void CHoverBitmapButton::PointerAt(wxPoint at) {
  if (wxRect(GetClientSize()).Contains(at)) {
    if (!HasFocus()) SetFocus();
    hold_.Take();
  } else {
    hold_.Release();
    // Drawn without focus again: the focus goes back to the page.
    if (HasFocus() && GetParent()) GetParent()->SetFocus();
  }
}

// ---- CHardkeysProp ----

BeepValues CHardkeysProp::s_beep;

// s_beep is static and passed by address, so all instances of this page work on the same beep
// values.
CHardkeysProp::CHardkeysProp()
    : CActionListPage("IDD_319", Ids{{1054, 1059, 1055, 1108, 1109, 1110, 1107}, 1053, 1042, 1215}, &s_beep) {
  m_bDeleteRecomputesExtent = false;
}

// Stores the index the search returns even when the model was not found; the result tells the
// caller which case it was. Layout, and with it PlaceKeys and SelectKey, depends on this index.
bool CHardkeysProp::SelectLayout(int modelId) {
  m_nModelId = modelId;
  bool found = false;
  m_nLayout = FindHardKeyLayout(Table().GetHardKeyLayouts(), Table().GetHardKeyLayoutCount(), modelId, &found);
  return found;
}

const HardKeyLayout& CHardkeysProp::Layout() const { return Table().GetHardKeyLayouts()[m_nLayout]; }

CDovActionList* CHardkeysProp::EditedList() const {
  // A current key outside 0 to 15 gives no list instead of reading past the array. The lists are
  // borrowed pointers, and their owner has to outlive the page's use of them.
  return m_nCurrentKey >= 0 && m_nCurrentKey < 16 ? m_pKeyLists[static_cast<size_t>(m_nCurrentKey)] : nullptr;
}

wxWindow* CHardkeysProp::CreatePageWindow(wxWindow* parent) {
  wxWindow* page = CPropertyPage::CreatePageWindow(parent);
  AttachListControls(page);
  keyArea_ = new wxPanel(page, 1240, wxDefaultPosition, kKeyAreaSize);
  keyArea_->SetMinSize(kKeyAreaSize);
  wxXmlResource::Get()->AttachUnknownControl("1240", keyArea_, page);
  // Set again after the attach, so the panel can be found by its number whatever the attach did to
  // its id.
  keyArea_->SetId(1240);
  page->Layout();
  return page;
}

// Fills m_keyButtons only for keys the plan shows; the others stay null, which is why users of the
// array test each entry.
void CHardkeysProp::PlaceKeys() {
  const HardKeyLayout& layout = Layout();
  const std::vector<HardKeyButtonPlan> plan = PlanHardKeyButtons(layout, m_bMacroGroup);
  const wxSize area = keyArea_->GetClientSize().x > 0 ? keyArea_->GetClientSize() : kKeyAreaSize;
  if (layout.pictureId != 0) {
    // The picture centred in the frame, the keys over it at their rectangles.
    const wxBitmap picture = HardKeyPicture(layout);
    // The key rectangles are relative to the picture, so this offset is added to them as well. A
    // 200 x 300 picture in a 230 x 340 area starts at (15, 20).
    const wxPoint corner((area.x - picture.GetWidth()) / 2, (area.y - picture.GetHeight()) / 2);
    new wxStaticBitmap(keyArea_, kPictureId, picture, corner, picture.GetSize());
    const std::string prefix = layout.bitmapPrefix ? layout.bitmapPrefix : "";
    for (const HardKeyButtonPlan& p : plan) {
      if (!p.shown) continue;
      auto* b = new CHoverBitmapButton(keyArea_, kFirstKeyId + p.key, HardKeyImage(HardKeyImageName(prefix, p.key, 'U')),
                                       corner + wxPoint(p.rect.left, p.rect.top));
      b->SetBitmapDisabled(HardKeyImage(HardKeyImageName(prefix, p.key, 'U')));
      b->SetBitmapFocus(HardKeyImage(HardKeyImageName(prefix, p.key, 'F')));
      b->SetSize(b->GetBitmapLabel().GetSize());
      // The picture is a sibling covering the same area, so the button has to be above it to be
      // seen and clicked.
      b->Raise();
      b->SetToolTip(app::WxText(Cp1252ToUtf8(layout.keys[static_cast<size_t>(p.key)].name)));
      m_keyButtons[static_cast<size_t>(p.key)] = b;
    }
  } else {
    // No picture: buttons with the key names, two to a row.
    const int width = (area.x - 24) / 2;
    int shown = 0;
    for (const HardKeyButtonPlan& p : plan) {
      if (!p.shown) continue;
      const char* name = layout.keys[static_cast<size_t>(p.key)].name;
      // The position follows the count of buttons placed, not the key index, so hidden keys leave
      // no gaps. In an area 230 wide the width is 103 and the columns start at 8 and 119, which
      // leaves 8 pixels at the right edge.
      const wxPoint at(8 + (shown % 2) * (width + 8), 4 + (shown / 2) * 32);
      auto* b = new wxToggleButton(keyArea_, kFirstKeyId + p.key, app::WxText(Cp1252ToUtf8(name ? name : "")), at,
                                   wxSize(width, 28));
      ++shown;
      m_keyButtons[static_cast<size_t>(p.key)] = b;
    }
  }
  // Picture buttons and toggle buttons send different events; binding both lets one loop serve
  // either layout. k is captured by value, so each handler keeps its own key.
  for (int k = 0; k < 16; ++k)
    if (wxWindow* b = m_keyButtons[static_cast<size_t>(k)]) {
      b->Bind(wxEVT_BUTTON, [this, k](wxCommandEvent&) { SelectKey(k); });
      b->Bind(wxEVT_TOGGLEBUTTON, [this, k](wxCommandEvent&) { SelectKey(k); });
    }
}

void CHardkeysProp::OnInitDialog() {
  PlaceKeys();
  // Set before the list controls are initialised, because EditedList picks the list by this index.
  m_nCurrentKey = kFirstShownHardKey;
  InitListControls();
  if (auto* b = wxDynamicCast(Control(1052), wxButton)) {
    SetSheetDeviceFont(b);
    b->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRenameKey(); });
  }
  SelectKey(kFirstShownHardKey);
  // After every paint the next pointer move over the page gives the current key the focus, so that
  // it shows its focus image.
  focusPending_ = true;
  // Mouse and paint events do not travel up to the parent, and the key area covers part of the
  // page, so both windows need the handlers.
  for (wxWindow* w : {GetWindow(), keyArea_}) {
    w->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      focusPending_ = true;
      e.Skip();
    });
    w->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      PointerMoved();
      e.Skip();
    });
  }
}

void CHardkeysProp::PointerMoved() {
  if (!focusPending_) return;
  // Cleared before the focus moves, so further pointer moves leave the focus alone until another
  // paint sets the flag.
  focusPending_ = false;
  if (wxWindow* b = m_keyButtons[static_cast<size_t>(m_nCurrentKey)]) b->SetFocus();
}

void CHardkeysProp::SelectKey(int key) {
  if (key < 0 || key >= 16) return;
  m_nCurrentKey = key;
  const HardKeyLayout& layout = Layout();
  const std::string prefix = layout.bitmapPrefix ? layout.bitmapPrefix : "";
  // Goes over all keys, so the previous key is released as the new one is pressed. A toggle button
  // clicked while current is set down again, and SetValue sends no event, so this does not call
  // itself.
  for (int k = 0; k < 16; ++k) {
    wxWindow* w = m_keyButtons[static_cast<size_t>(k)];
    if (auto* b = dynamic_cast<CHoverBitmapButton*>(w))
      b->SetBitmapLabel(HardKeyImage(HardKeyImageName(prefix, k, k == key ? 'D' : 'U')));
    else if (auto* t = dynamic_cast<wxToggleButton*>(w))
      t->SetValue(k == key);
  }
  ShowKey();
}

void CHardkeysProp::ShowKey() {
  ShowList();
  const HardKeyLayout& layout = Layout();
  // The keyCount test comes first, as the current key may lie beyond the keys this layout
  // describes.
  const bool labelled = m_nCurrentKey < layout.keyCount && layout.keys[static_cast<size_t>(m_nCurrentKey)].isLabelled;
  wxWindow* page = GetWindow();
  if (wxWindow* button = Control(1052)) {
    if (wxSizer* group = button->GetContainingSizer()) group->ShowItems(labelled);
    if (wxWindow* box = Control(1051)) box->Show(labelled);
    if (auto* b = wxDynamicCast(button, wxButton); b && labelled)
      b->SetLabel(app::WxText(Cp1252ToUtf8(m_strKeyLabels[static_cast<size_t>(m_nCurrentKey)])));
  }
  page->Layout();
}

void CHardkeysProp::OnRenameKey() {
  // The dialog works on a copy, so a refused or cancelled rename leaves the stored label as it
  // was.
  std::string label = m_strKeyLabels[static_cast<size_t>(m_nCurrentKey)];
  if (!Sheets().editName || !Sheets().editName(GetWindow(), StringText(32795), &label)) return;
  // Changes only the page's own array; the device group gets the label when the sheet is applied.
  m_strKeyLabels[static_cast<size_t>(m_nCurrentKey)] = label;
  if (auto* b = wxDynamicCast(Control(1052), wxButton)) b->SetLabel(app::WxText(Cp1252ToUtf8(label)));
  SetModified(true);
}

}  // namespace kestro::panel
