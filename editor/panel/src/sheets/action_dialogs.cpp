/*
 * Runs three modal dialogs: a tree that picks the target of an alias, the settings of a beep, and
 * the start and stop of a timer. Beep and timer work on member values, which DoModal copies into
 * the controls and PressOk reads back once the number fields have passed a shared check. The timer
 * dialog opens the target tree for either of its slots and owns the alias it gets until the caller
 * takes it. Text from the document is CP1252 and is converted on its way to the controls.
 */
#include "kestro/panel/sheets/action_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "kestro/app/gui/wx_util.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/common/cp1252.h"
#include "kestro/gui/control_keys.h"
#include "kestro/model/dov_action.h"
#include "kestro/panel/sheets/action_art.h"
#include "kestro/panel/sheets/action_list_model.h"
#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/panel/sheets/state_bitmap_button.h"

namespace kestro::panel {
namespace {

wxString Text(const std::string& cp1252) { return app::WxText(Cp1252ToUtf8(cp1252)); }

// A whole number field within [min, max]: the range message and the focus on the field otherwise.
bool CheckField(wxWindow* parent, wxTextCtrl* field, int min, int max, int* value) {
  // An empty optional means the text was accepted and value is filled. Otherwise the caller must
  // stop and keep its dialog open, since this function only reports the message and selects the
  // field.
  const std::optional<std::string> message = CheckIntegerField(app::StdText(field->GetValue()), min, max, value);
  if (!message) return true;
  // Without a message handler the field is still refused, and only the focus shows it.
  if (Sheets().message)
    Sheets().message(parent, *message, wxICON_EXCLAMATION);
  field->SetFocus();
  field->SelectAll();
  return false;
}

}  // namespace

// ---- CSelectTreeCtrl ----

CSelectTreeCtrl::CSelectTreeCtrl(wxWindow* parent, int id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(320, 300),
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN) {
  SetSheetDeviceFont(this);
  gui::TakeNoItemKeysOnHiddenRoot(*this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    int flags = 0;
    const wxTreeItemId hit = HitTest(e.GetPosition(), flags);
    // A click right of an item's text does not choose it.
    if (hit.IsOk() && (flags & wxTREE_HITTEST_ONITEMRIGHT)) return;
    // A label hit is checked again against the width of the text itself, because the label area
    // can reach beyond it. Returning without Skip keeps the click from the tree, so the selection
    // stays as it was.
    if (hit.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL) && !ItemAtText(e.GetPosition()).IsOk()) return;
    // Other clicks go on to the tree control, which needs them to select items and to open or
    // close branches.
    e.Skip();
  });
}

// Returns the item when the point lies on its icon or between the left edge of its label and the
// estimated right end of its text, and an invalid id otherwise. Only the horizontal position is
// compared, since HitTest has already settled the row.
wxTreeItemId CSelectTreeCtrl::ItemAtText(wxPoint at) const {
  int flags = 0;
  const wxTreeItemId hit = HitTest(at, flags);
  if (!hit.IsOk()) return wxTreeItemId();
  if (flags & wxTREE_HITTEST_ONITEMICON) return hit;
  wxRect r;
  // The third argument asks for the rectangle of the label alone, not of the whole row. The call
  // fails for an item that is not visible.
  if (!GetBoundingRect(hit, r, true)) return wxTreeItemId();
  wxClientDC dc(const_cast<CSelectTreeCtrl*>(this));
  dc.SetFont(GetFont());
  const int average = dc.GetCharWidth();
  // The estimate takes a widest and an average character width, and the maximum keeps the first
  // from falling below the second.
  const int widest = std::max(average, dc.GetTextExtent("W").x);
  const std::string text = Utf8ToCp1252(app::StdText(GetItemText(hit)));
  const int right = app::EstimateItemTextRight(text, widest, average, r.x, r.GetRight());
  return at.x >= r.x && at.x <= right ? hit : wxTreeItemId();
}

// ---- CSelectTargetDlg ----

const CDovButton* CSelectTargetDlg::s_lastButton = nullptr;
// The last choice is static, so it outlives a dialog and is handed to the next tree that is built.
// TakeSelection sets one of the two pointers and clears the other; neither is owned here.
const CDovDevice* CSelectTargetDlg::s_lastDevice = nullptr;

namespace {
// The tree control owns and deletes these objects, but node merely points into the dialog's
// nodes_. That vector must not change while the items are in use.
class NodeData : public wxTreeItemData {
 public:
  explicit NodeData(const TargetNode* n) : node(n) {}
  const TargetNode* node;
};
}  // namespace

CSelectTargetDlg::CSelectTargetDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Select a Button, Hard Key or Device...", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  tree_ = new CSelectTreeCtrl(this, kTreeId);
  top->Add(tree_, 1, wxEXPAND | wxALL, 8);
  auto* note = new wxBoxSizer(wxVERTICAL);
  auto* first = new wxBoxSizer(wxHORIZONTAL);
  first->Add(new wxStaticText(this, wxID_ANY, "Only items marked"), 0, wxALIGN_CENTRE_VERTICAL);
  first->Add(new wxStaticBitmap(this, wxID_ANY, SelectMarkBitmap(true)), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 4);
  first->Add(new wxStaticText(this, wxID_ANY, "can be selected (all other items are panels or would"), 0,
             wxALIGN_CENTRE_VERTICAL);
  note->Add(first);
  auto* rest = new wxStaticText(this, wxID_ANY,
                                "close a cycle when selected). Note that if device aliases are enabled (System "
                                "Properties), no aliases to home panel buttons are allowed!");
  rest->Wrap(420);
  note->Add(rest, 0, wxEXPAND);
  top->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  clear_ = new wxButton(this, kClearId, "Clear");
  buttons->Add(clear_, 0, wxRIGHT, 8);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // The order is fixed: index 0 is the mark for items that cannot be selected and index 1 the one
  // for those that can, as Fill picks the image by that flag.
  auto* images = new wxImageList(16, 16, true, 2);
  images->Add(SelectMarkBitmap(false));
  images->Add(SelectMarkBitmap(true));
  // Assigning, unlike setting, hands the image list over to the tree, which deletes it.
  tree_->AssignImageList(images);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressClear(); }, kClearId);
  // Activating an item closes the dialog only if it is a usable target. On any other item the
  // dialog stays open, whereas the OK button closes it regardless.
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) {
    if (TakeSelection()) EndModal(wxID_OK);
  });
}

// Builds the tree anew for each showing, because the document, the device model and the source may
// have changed since the last one.
void CSelectTargetDlg::Fill() {
  clear_->Show(showClear_);
  clear_->Enable(showClear_ && enableClear_);
  TargetTreeInput in;
  in.document = SheetDocument();
  in.source = source_;
  const DeviceModelInfo& row = CurrentSheetModel();
  // The count from the model row is the fallback. If a hard key table is found for the model, the
  // count of its layout replaces it; a negative index means there is none.
  in.hardKeyCount = row.hardKeyCount;
  if (Sheets().core) {
    const auto& model = Sheets().core->model();
    const int table = model.FindHardKeyTable(row.modelId);
    if (table >= 0) {
      const HardKeyLayout& layout = model.table().GetHardKeyLayouts()[table];
      in.hardKeyCount = layout.keyCount;
      in.firstKeyInMacroGroups = layout.keys[0].inMacroGroups != 0;
    }
  }
  in.autoDeviceAliases = in.document && in.document->UsesAutoDeviceAliases();
  in.lastButton = s_lastButton;
  in.lastDevice = s_lastDevice;
  nodes_ = BuildTargetTree(in);

  tree_->DeleteAllItems();
  const wxTreeItemId root = tree_->AddRoot("");
  // A std::function is used because the lambda calls itself. The nodes must be passed by reference
  // all the way down, since NodeData keeps the address of n, and the address of a copy would
  // dangle. An item is expanded after its children are added, as an empty one has nothing to open.
  std::function<void(const TargetNode&, wxTreeItemId)> add = [&](const TargetNode& n, wxTreeItemId parent) {
    const wxTreeItemId item = tree_->AppendItem(parent, Text(n.text), n.selectable ? 1 : 0, -1, new NodeData(&n));
    for (const TargetNode& c : n.children) add(c, item);
    if (n.expanded) tree_->Expand(item);
  };
  for (const TargetNode& n : nodes_) add(n, root);
}

// Returns a new alias, or null in three cases: Cancel, Clear, and OK without a usable item. The
// cleared flag is true for Clear alone, so a caller needs both results to tell them apart. The
// caller becomes the owner of the alias.
CDovAlias* CSelectTargetDlg::SelectTarget(const TargetSource& source, bool* cleared) {
  source_ = source;
  // The same dialog can be shown again, so the results of an earlier run must go first.
  chosen_ = nullptr;
  cleared_ = false;
  Fill();
  const int result = ShowModal();
  if (cleared) *cleared = result == wxID_OK && cleared_;
  if (result != wxID_OK || !chosen_) return nullptr;
  return MakeTargetAlias(*chosen_);
}

const TargetNode* CSelectTargetDlg::SelectedNode() const {
  const wxTreeItemId item = tree_->GetSelection();
  if (!item.IsOk()) return nullptr;
  auto* data = static_cast<NodeData*>(tree_->GetItemData(item));
  // The hidden root carries no data, so it counts as no selection.
  return data ? data->node : nullptr;
}

// On failure chosen_ keeps its old value, so a caller that wants no leftover has to reset it
// first, as PressOk does.
bool CSelectTargetDlg::TakeSelection() {
  const TargetNode* n = SelectedNode();
  if (!n || !n->selectable || n->type == TargetNode::Type::Panel) return false;
  chosen_ = n;
  if (n->type == TargetNode::Type::Button) {
    s_lastButton = n->button;
    s_lastDevice = nullptr;
  } else {
    s_lastDevice = n->group;
    s_lastButton = nullptr;
  }
  return true;
}

// Follows the labels down from the hidden root, one step for each level. Among siblings with the
// same label the first one is taken. If a step is not found, the current selection is left alone
// and the result is false.
bool CSelectTargetDlg::SelectPath(const std::vector<std::string>& path) {
  wxTreeItemId item = tree_->GetRootItem();
  for (const std::string& step : path) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree_->GetFirstChild(item, cookie);
    while (child.IsOk() && app::StdText(tree_->GetItemText(child)) != Cp1252ToUtf8(step))
      child = tree_->GetNextChild(item, cookie);
    if (!child.IsOk()) return false;
    item = child;
  }
  tree_->SelectItem(item);
  return true;
}

// Ends with wxID_OK even if the selected item cannot be used. In that case chosen_ stays null and
// SelectTarget returns null without reporting a clear.
void CSelectTargetDlg::PressOk() {
  chosen_ = nullptr;
  TakeSelection();
  cleared_ = false;
  EndModal(wxID_OK);
}

// Clear ends with wxID_OK as well, because SelectTarget ignores cleared_ after any other result.
void CSelectTargetDlg::PressClear() {
  cleared_ = true;
  chosen_ = nullptr;
  EndModal(wxID_OK);
}

// ---- CBeepDlg ----

CBeepDlg::CBeepDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Beep") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);

  auto* freq = new wxStaticBoxSizer(wxVERTICAL, this, "Frequency");
  freq->SetMinSize(wxSize(110, -1));
  freq->Add(new wxStaticText(freq->GetStaticBox(), wxID_ANY, "High"), 0, wxALIGN_CENTRE_HORIZONTAL);
  // A vertical slider has its minimum at the top, while the label there says High.
  // BeepSliderPosition turns a frequency into a position here and a position into a frequency in
  // the slider handler, so it has to be its own inverse.
  frequencySlider_ = new wxSlider(freq->GetStaticBox(), 1247, BeepSliderPosition(500), kBeepMinFrequency,
                                  kBeepMaxFrequency, wxDefaultPosition, wxSize(-1, 140), wxSL_VERTICAL | wxSL_AUTOTICKS);
  frequencySlider_->SetTickFreq(1000);
  frequencySlider_->SetLineSize(200);
  frequencySlider_->SetPageSize(700);
  freq->Add(frequencySlider_, 1, wxALIGN_CENTRE_HORIZONTAL);
  freq->Add(new wxStaticText(freq->GetStaticBox(), wxID_ANY, "Low"), 0, wxALIGN_CENTRE_HORIZONTAL);
  frequency_ = new wxTextCtrl(freq->GetStaticBox(), kFrequencyFieldId, "", wxDefaultPosition, wxSize(70, -1));
  freq->Add(frequency_, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 4);
  row->Add(freq, 0, wxEXPAND | wxALL, 6);

  auto* vol = new wxStaticBoxSizer(wxVERTICAL, this, "Volume");
  vol->SetMinSize(wxSize(90, -1));
  vol->Add(new wxStaticText(vol->GetStaticBox(), wxID_ANY, "Max"), 0, wxALIGN_CENTRE_HORIZONTAL);
  // Upside down for the same reason: the volume is 100 minus the position, so the top position 0
  // means 100 and position 30 means 70.
  volumeSlider_ = new wxSlider(vol->GetStaticBox(), 1248, 50, 0, 100, wxDefaultPosition, wxSize(-1, 140),
                               wxSL_VERTICAL | wxSL_AUTOTICKS);
  volumeSlider_->SetTickFreq(10);
  volumeSlider_->SetPageSize(10);
  volumeSlider_->SetLineSize(2);
  vol->Add(volumeSlider_, 1, wxALIGN_CENTRE_HORIZONTAL);
  vol->Add(new wxStaticText(vol->GetStaticBox(), wxID_ANY, "Min"), 0, wxALIGN_CENTRE_HORIZONTAL);
  row->Add(vol, 0, wxEXPAND | wxALL, 6);

  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* dur = new wxStaticBoxSizer(wxHORIZONTAL, this, "Duration");
  // The validator only keeps other characters from being typed. The range is checked in PressOk.
  duration_ = new wxTextCtrl(dur->GetStaticBox(), kDurationFieldId, "", wxDefaultPosition, wxSize(70, -1),
                             0, wxTextValidator(wxFILTER_DIGITS));
  dur->Add(duration_, 0, wxALIGN_CENTRE_VERTICAL);
  spin_ = new wxSpinButton(dur->GetStaticBox(), 1250, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  spin_->SetRange(0, kBeepMaxDuration);
  dur->Add(spin_, 0, wxALIGN_CENTRE_VERTICAL);
  right->Add(dur, 0, wxEXPAND | wxBOTTOM, 8);
  preview_ = new CStateBitmapButton(this, 1249, "Preview");
  preview_->SetIcon(ActionIcon(515), 16, 16);
  preview_->SetTextGap(10);
  right->Add(preview_, 0, wxEXPAND | wxBOTTOM, 8);
  right->AddStretchSpacer();
  right->Add(new wxButton(this, wxID_OK, "OK"), 0, wxEXPAND | wxBOTTOM, 4);
  right->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxEXPAND);
  row->Add(right, 0, wxEXPAND | wxALL, 6);
  top->Add(row, 1, wxEXPAND);
  SetSizerAndFit(top);

  frequencySlider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
    m_nFrequency = static_cast<unsigned>(BeepSliderPosition(frequencySlider_->GetValue()));
    // While filling_ is set, the text handlers return at once, so text written by the dialog is
    // not parsed again and cannot move the slider under the user's hand.
    filling_ = true;
    frequency_->ChangeValue(wxString::Format("%d", static_cast<int>(m_nFrequency)));
    filling_ = false;
  });
  volumeSlider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { m_nVolume = 100 - volumeSlider_->GetValue(); });
  spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent&) {
    m_nDuration = static_cast<unsigned>(spin_->GetValue());
    filling_ = true;
    duration_->ChangeValue(wxString::Format("%d", spin_->GetValue()));
    filling_ = false;
  });
  frequency_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFrequencyChange(); });
  duration_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnDurationChange(); });
  preview_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
}

// The caller sets the title and the values before this call. The members follow the controls while
// the dialog is open, so after Cancel they may differ from what was set and should be read only if
// the result is wxID_OK.
int CBeepDlg::DoModal() {
  SetTitle(m_strTitle);
  filling_ = true;
  frequencySlider_->SetValue(BeepSliderPosition(static_cast<int>(m_nFrequency)));
  frequency_->ChangeValue(wxString::Format("%u", m_nFrequency));
  volumeSlider_->SetValue(100 - m_nVolume);
  spin_->SetValue(static_cast<int>(m_nDuration));
  duration_->ChangeValue(wxString::Format("%u", m_nDuration));
  filling_ = false;
  frequencySlider_->SetFocus();
  return ShowModal();
}

void CBeepDlg::OnFrequencyChange() {
  if (filling_) return;
  // Text that gives no frequency, as can happen halfway through typing, leaves the last value and
  // the slider as they were.
  if (const std::optional<int> f = BeepFrequencyFromText(app::StdText(frequency_->GetValue()))) {
    m_nFrequency = static_cast<unsigned>(*f);
    frequencySlider_->SetValue(BeepSliderPosition(*f));
  }
}

void CBeepDlg::OnDurationChange() {
  if (filling_) return;
  const BeepDurationEdit e = BeepDurationFromText(app::StdText(duration_->GetValue()));
  m_nDuration = static_cast<unsigned>(e.duration);
  // The helper may ask for other text than was typed. It is written under filling_ so that this
  // handler does not run on its own correction.
  if (e.replaceText) {
    filling_ = true;
    duration_->ChangeValue(*e.replaceText);
    filling_ = false;
  }
  spin_->SetValue(e.duration);
}

void CBeepDlg::OnPreview() {
  // Plays the current member values, so changes can be heard before OK. Nothing happens if the
  // host has set no playTone.
  if (Sheets().playTone) Sheets().playTone(m_nFrequency, m_nDuration, m_nVolume);
}

// Reads the text again instead of relying on the members, because OnFrequencyChange ignores text
// it cannot use and the member may then lag behind the field. Both fields are checked before
// anything is stored.
bool CBeepDlg::PressOk() {
  int frequency = 0, duration = 0;
  if (!CheckField(this, frequency_, kBeepMinFrequency, kBeepMaxFrequency, &frequency)) return false;
  if (!CheckField(this, duration_, 0, kBeepMaxDuration, &duration)) return false;
  m_nFrequency = static_cast<unsigned>(frequency);
  m_nDuration = static_cast<unsigned>(duration);
  m_nVolume = 100 - volumeSlider_->GetValue();
  // EndModal is valid only in a modal loop. The test lets this method also run on a dialog that is
  // not being shown modally.
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

// ---- CTimerDlg ----

namespace {
// The eighth entry is not a day, but it has a check box and a place in m_bDays like the others, so
// loops over days run to 8.
const char* const kDayNames[8] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Wkly"};
// A table is needed because the second row is not continuous: 1164 to 1169 are taken by the hour,
// action and minute controls of the two slots.
const int kDayIds[2][8] = {{1152, 1153, 1154, 1155, 1156, 1157, 1158, 1159},
                           {1160, 1161, 1162, 1163, 1170, 1171, 1172, 1173}};
}  // namespace

// Slot 0 is the start and slot 1 the stop, here and in every array of this dialog.
CTimerDlg::CTimerDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Timer") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  for (int slot = 0; slot < 2; ++slot) {
    const auto s = static_cast<size_t>(slot);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, slot == 0 ? "Start" : "Stop");
    wxWindow* b = box->GetStaticBox();
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(b, wxID_ANY, slot == 0 ? "Start Action" : "Stop Action"), 0,
              wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
    action_[s] = new wxButton(b, slot == 0 ? 1166 : 1167, "", wxDefaultPosition, wxSize(240, -1));
    SetSheetDeviceFont(action_[s]);
    line->Add(action_[s], 1);
    box->Add(line, 0, wxEXPAND | wxALL, 4);
    auto* time = new wxBoxSizer(wxHORIZONTAL);
    time->Add(new wxStaticText(b, wxID_ANY, slot == 0 ? "Start Time" : "Stop Time"), 0,
              wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
    hour_[s] = new wxTextCtrl(b, slot == 0 ? 1164 : 1165, "0", wxDefaultPosition, wxSize(40, -1), 0,
                              wxTextValidator(wxFILTER_DIGITS));
    minute_[s] = new wxTextCtrl(b, slot == 0 ? 1168 : 1169, "0", wxDefaultPosition, wxSize(40, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS));
    time->Add(hour_[s]);
    time->Add(new wxStaticText(b, wxID_ANY, ":"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, 3);
    time->Add(minute_[s]);
    box->Add(time, 0, wxALL, 4);
    auto* days = new wxBoxSizer(wxHORIZONTAL);
    for (size_t d = 0; d < 8; ++d) {
      days_[s][d] = new wxCheckBox(b, kDayIds[slot][d], kDayNames[d]);
      days->Add(days_[s][d], 0, wxRIGHT, 4);
    }
    box->Add(days, 0, wxALL, 4);
    top->Add(box, 0, wxEXPAND | wxALL, 6);
    // The slot is captured by value, since the loop variable is gone by the time the button is
    // pressed.
    action_[s]->Bind(wxEVT_BUTTON, [this, slot](wxCommandEvent&) { OnAction(slot); });
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
}

CTimerDlg::~CTimerDlg() {
  // Actions chosen here and not taken (Cancel) die with the dialog.
  for (CDovAction*& a : m_pNewAction) {
    delete a;
    a = nullptr;
  }
}

int CTimerDlg::DoModal() {
  SetTitle(m_strTitle);
  for (int slot = 0; slot < 2; ++slot) {
    const auto s = static_cast<size_t>(slot);
    hour_[s]->ChangeValue(wxString::Format("%d", m_nHour[s]));
    minute_[s]->ChangeValue(wxString::Format("%d", m_nMinute[s]));
    for (size_t d = 0; d < 8; ++d) days_[s][d]->SetValue(m_bDays[s][d]);
    ShowAction(slot);
  }
  return ShowModal();
}

void CTimerDlg::ShowAction(int slot) {
  const auto s = static_cast<size_t>(slot);
  // A choice made in this dialog hides the timer's current action. With neither, the button is
  // left blank.
  const CDovAction* a = m_pNewAction[s] ? m_pNewAction[s] : m_pCurAction[s];
  action_[s]->SetLabel(a ? Text(FormatActionText(a)) : wxString());
}

// Passes ownership to the caller. Emptying the slot keeps the destructor from deleting the action,
// and a second call returns null. Null also means that no new target was chosen.
CDovAction* CTimerDlg::TakeNewAction(int slot) {
  CDovAction* a = m_pNewAction[static_cast<size_t>(slot)];
  m_pNewAction[static_cast<size_t>(slot)] = nullptr;
  return a;
}

void CTimerDlg::OnAction(int slot) {
  const auto s = static_cast<size_t>(slot);
  CSelectTargetDlg dlg(this);
  dlg.ShowClear(true);
  dlg.EnableClear(m_pCurAction[s] || m_pNewAction[s]);
  bool cleared = false;
  // A selectTarget function, if set, stands in for showing the tree and must keep the same
  // contract: a new alias or null, with cleared telling why.
  CDovAlias* alias = selectTarget ? selectTarget(dlg, &cleared) : dlg.SelectTarget(m_source, &cleared);
  // Cancel, or OK without a usable item, changes nothing in the slot.
  if (!alias && !cleared) return;
  // An earlier choice that was never taken belongs to this dialog and is deleted before it is
  // replaced.
  delete m_pNewAction[s];
  m_pNewAction[s] = alias;
  if (!alias) {
    m_bCleared[s] = true;
    m_pCurAction[s] = nullptr;  // the timer's own: forgotten, not deleted
  }
  ShowAction(slot);
}

bool CTimerDlg::PressOk() {
  // Values go to locals first, so a refused field leaves all members untouched. An hour of 23
  // passes and 24 does not; a bad stop minute also holds back a valid start time.
  std::array<int, 2> hours{}, minutes{};
  for (size_t s = 0; s < 2; ++s) {
    if (!CheckField(this, hour_[s], 0, 23, &hours[s])) return false;
    if (!CheckField(this, minute_[s], 0, 59, &minutes[s])) return false;
  }
  m_nHour = hours;
  m_nMinute = minutes;
  for (size_t s = 0; s < 2; ++s)
    for (size_t d = 0; d < 8; ++d) m_bDays[s][d] = days_[s][d]->GetValue();
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

}  // namespace kestro::panel
