// The action page: one action list with a button per action kind.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/xrc/xmlres.h>

#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_item.h"
#include "kestro/panel/sheets/action_art.h"
#include "kestro/panel/sheets/action_dialogs.h"
#include "kestro/panel/sheets/action_list_box.h"
#include "kestro/panel/sheets/pages.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/panel/sheets/state_bitmap_button.h"
#include "kestro/panel/sheets/test_ir_button.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

// Shows one action list on a property page and lets the user add, edit, reorder and delete its
// actions. ShowList opens the list in model_, and the list box, the buttons and the text width are
// then refreshed from that model. A button or a double click may run a dialog, changes the model
// and calls Changed to redraw the list and mark the page modified. Handlers act on the model's
// selection, so a selection change in the list box must reach the model before they run.
// CActionProp supplies the control ids and adds the button for testing IR codes.
constexpr int kDeleteIndex = 6;
constexpr int kJumpIndex = 5;
constexpr int kBeepIndex = 3;
constexpr int kTimerIndex = 4;

struct ButtonLook {
  const char* text;
  int icon;
};
// The order is shared with ids_.buttons, m_buttons, the index constants above and the on() calls
// in InitListControls, so moving an entry means changing all of them.
const ButtonLook kButtons[7] = {{"Alias", 514}, {"Delay", 513}, {"Set IR", 512}, {"Beep", 515},
                                {"Timer", 517}, {"Jump", 516},  {"Delete", 511}};

wxString Text(const std::string& cp1252) { return app::WxText(Cp1252ToUtf8(cp1252)); }

// Shows or hides a button with the holder the layout placed it in, so that no gap is left.
void ShowButton(wxWindow* button, bool show) {
  if (button->IsShown() == show) return;
  button->Show(show);
  // The holder is switched only when it sits in a sizer and the button does not, that is, when the
  // layout manages the holder. The parent of a button placed straight into a sizer can be the page
  // itself, and hiding that would hide everything on it.
  if (wxWindow* holder = button->GetParent(); holder && holder->GetContainingSizer() && !button->GetContainingSizer())
    holder->Show(show);
}

}  // namespace

// ---- CActionListPage ----

CActionListPage::CActionListPage(std::string resource, const Ids& ids, BeepValues* beep)
    : CPropertyPage(std::move(resource)), ids_(ids), beep_(beep) {}

// Must run before InitListControls and ShowList, which use m_buttons and m_list without null
// checks.
void CActionListPage::AttachListControls(wxWindow* page) {
  for (size_t i = 0; i < 7; ++i) {
    const int id = ids_.buttons[i];
    auto* b = new CStateBitmapButton(page, id, kButtons[i].text);
    wxXmlResource::Get()->AttachUnknownControl(std::to_string(id), b, page);
    // The id is set again after attaching, so the control ends up with this number whatever id the
    // attach step gave it.
    b->SetId(id);
    m_buttons[i] = b;
  }
  m_list = new CActionListBox(page, ids_.list);
  wxXmlResource::Get()->AttachUnknownControl(std::to_string(ids_.list), m_list, page);
  m_list->SetId(ids_.list);
}

void CActionListPage::ShowList() {
  const DeviceModelInfo& row = CurrentSheetModel();
  CDovActionList* list = EditedList();
  if (auto* combo = wxDynamicCast(Control(ids_.combo), wxChoice)) {
    combo->Clear();
    // jumps_ runs parallel to the items of the combo box: item i shows jumps_[i].text, and
    // OnJumpTargetChange uses the selected index to look up the target. Both must be rebuilt
    // together and in the same order.
    jumps_ = BuildJumpCombo(SheetDocument(), row.hasJumpActions, m_pPanel, m_pDevice);
    for (const JumpComboEntry& e : jumps_) combo->Append(Text(e.text));
    combo->SetSelection(list ? JumpComboSelection(jumps_, list->GetJumpTarget()) : 0);
  }
  // The model is opened first because the list box, the extent and the button states below are all
  // read from it.
  model_.Open(list, SheetDocument());
  m_list->Show(&model_);
  UpdateExtent();
  UpdateButtons();
}

// One-time setup once the controls exist. Which way of setting a jump target stays visible depends
// on the device model; a page without the combo box works too, as its handler is then not bound.
void CActionListPage::InitListControls() {
  const DeviceModelInfo& row = CurrentSheetModel();
  auto* combo = wxDynamicCast(Control(ids_.combo), wxChoice);
  // Models with jump actions add them with the Jump button; the others keep one trailing target.
  if (row.hasJumpActions) {
    if (combo) combo->Hide();
    if (wxWindow* label = Control(ids_.comboLabel)) label->Hide();
  } else {
    ShowButton(m_buttons[kJumpIndex], false);
  }
  SetSheetDeviceFont(combo);
  SetSheetDeviceFont(m_list);
  for (size_t i = 0; i < 7; ++i) {
    m_buttons[i]->SetIcon(ActionIcon(kButtons[i].icon), 16, 16);
    m_buttons[i]->SetTextGap(10);
  }
  wxWindow* page = GetWindow();
  // The button handler holds its own copy of the member pointer, so it stays valid after this
  // local helper has gone out of scope.
  auto on = [this](int index, void (CActionListPage::*handler)()) {
    m_buttons[static_cast<size_t>(index)]->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
  };
  on(0, &CActionListPage::OnAlias);
  on(1, &CActionListPage::OnDelay);
  on(2, &CActionListPage::OnSetIR);
  on(3, &CActionListPage::OnBeep);
  on(4, &CActionListPage::OnTimer);
  on(5, &CActionListPage::OnJump);
  on(6, &CActionListPage::OnDelete);
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelChange(); });
  m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnListDblClk(); });
  // When the model refuses the move, the box is filled from the model again so that both show the
  // same order.
  m_list->onDropped = [this](int from, int to) {
    if (model_.Drop(from, to)) Changed();
    else m_list->Show(&model_);
  };
  if (combo) combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnJumpTargetChange(); });
  // The hook sees keys before the focused control does. Keys that HandleKey does not use must be
  // skipped, or typing and navigation on the page would stop working.
  page->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!HandleKey(e.GetKeyCode(), e.ControlDown())) e.Skip();
  });
}

// Redraws the box from the model; the page is marked modified only when the argument says so.
void CActionListPage::Changed(bool modified) {
  m_list->Show(&model_);
  if (modified) SetModified(true);
}

int CActionListPage::TextWidth(const std::string& text) const {
  wxClientDC dc(m_list);
  dc.SetFont(m_list->GetFont());
  return dc.GetTextExtent(Text(text)).x;
}

// With a text, the stored width can only grow, which is enough after adding an entry. Without one,
// all entries are measured again, so the width can also shrink after an edit or a deletion. The
// resulting minimum is capped: a text 700 pixels wide still gives 600.
void CActionListPage::UpdateExtent(const std::string* text) {
  if (text) {
    m_nMaxTextWidth = std::max(m_nMaxTextWidth, TextWidth(*text));
  } else {
    m_nMaxTextWidth = 0;
    for (const auto& e : model_.Entries()) m_nMaxTextWidth = std::max(m_nMaxTextWidth, TextWidth(e.text));
  }
  // The list scrolls vertically only; it keeps room for its widest entry.
  m_list->SetMinClientSize(wxSize(std::min(m_nMaxTextWidth + 30 + m_list->GetTextX(), 600), -1));
}

// Has to follow changes to the selection or the number of entries, since the model derives the
// button states from its current content. Beep and Timer are also shown or hidden here, depending
// on whether the device has timers.
void CActionListPage::UpdateButtons() {
  const ActionButtonStates s = model_.Buttons(CurrentSheetModel().hasTimers);
  m_buttons[kDeleteIndex]->Enable(s.deleteEnabled);
  for (int i : {0, 1, 2, kJumpIndex}) m_buttons[static_cast<size_t>(i)]->Enable(s.addEnabled);
  for (int i : {kBeepIndex, kTimerIndex}) {
    ShowButton(m_buttons[static_cast<size_t>(i)], s.timerBeepShown);
    m_buttons[static_cast<size_t>(i)]->Enable(s.addEnabled);
  }
}

void CActionListPage::OnListSelChange() {
  model_.Select(m_list->GetSelection());
  UpdateButtons();
}

// The check comes before the dialog, so the user is not asked for a target that could not be
// added. A null alias means nothing was picked. A runSelectTarget hook, when set, takes the place
// of the dialog.
void CActionListPage::OnAlias() {
  if (!model_.CanAdd()) return;
  CSelectTargetDlg dlg(GetWindow());
  CDovAlias* alias = runSelectTarget ? runSelectTarget(dlg) : dlg.SelectTarget(Source());
  if (!alias) return;
  if (model_.Append(alias)) {
    const std::string text = model_.Entries().back().text;
    Changed();
    UpdateExtent(&text);
    UpdateButtons();
  }
}

void CActionListPage::OnDelay() {
  if (!model_.CanAdd() || !Sheets().core) return;
  app::EditorSettings& settings = Sheets().core->settings();
  // The setting is held in milliseconds while the dialog works in seconds: 1500 is shown as 1.5
  // and converted back on OK. This branch adds no action to the list.
  if (Sheets().shiftDown && Sheets().shiftDown()) {
    // Shift: the default delay of new delay actions.
    app::CDelayDlg dlg(GetWindow());
    dlg.m_bDefault = true;
    dlg.m_fDelay = settings.delay / 1000.0;
    if ((runDelay ? runDelay(dlg) : dlg.ShowModal()) == wxID_OK) settings.delay = DelayMilliseconds(dlg.m_fDelay);
    return;
  }
  if (model_.Append(new CDovDelay(settings.delay))) {
    const std::string text = model_.Entries().back().text;
    Changed();
    UpdateExtent(&text);
    UpdateButtons();
  }
}

// Used both for a new code (null argument) and for an existing one. It returns null when no editor
// is registered, and callers treat that like a cancelled dialog.
CDovIRCode* CActionListPage::EditIRCode(CDovIRCode* edited) {
  if (!Sheets().editIRCode) return nullptr;
  // A test held while the keyboard reached this command owns the link: the remote stops sending
  // before the dialog opens (its own Test IR and Learn IR need the link).
  LetGoOfTest();
  return Sheets().editIRCode(GetWindow(), edited);
}

void CActionListPage::OnSetIR() {
  if (!model_.CanAdd()) return;
  CDovIRCode* code = EditIRCode(nullptr);
  if (!code) return;
  if (!code->IsValid()) {
    // The code has not been handed to the list yet, so this handler has to give up the reference
    // itself.
    code->Release();
    return;
  }
  if (model_.Append(code)) {
    const std::string text = model_.Entries().back().text;
    Changed();
    UpdateExtent(&text);
    UpdateButtons();
  }
}

void CActionListPage::OnDelete() {
  if (!model_.DeleteSelected()) return;
  Changed();
  // Measuring all entries again lets the list become narrower; pages that leave the flag off keep
  // the old width.
  if (m_bDeleteRecomputesExtent) UpdateExtent();
  UpdateButtons();
}

// Returns true when the key is used up. Without a selection every key passes on; with one, Ctrl+Up
// and Ctrl+Down move the entry, and only a move that really happened marks the page modified.
bool CActionListPage::HandleKey(int keyCode, bool ctrl) {
  if (model_.Selection() < 0) return false;
  if (ctrl) {
    bool moved = false;
    if (keyCode == WXK_UP) moved = model_.MoveSelectedUp();
    else if (keyCode == WXK_DOWN) moved = model_.MoveSelectedDown();
    if (moved) Changed();
    return true;  // any other key with Ctrl does nothing here
  }
  if (keyCode == WXK_DELETE) {
    OnDelete();
    return true;
  }
  return false;
}

// Edits the selected action in place, except for IR codes, where the editor returns a code that
// replaces the entry. The index is read before the dialog opens and names the entry to refresh
// afterwards.
void CActionListPage::OnListDblClk() {
  const int index = model_.Selection();
  CDovAction* action = model_.SelectedAction();
  if (!action) return;
  switch (action->GetKind()) {
    case ActionKind::Delay: {
      auto* delay = static_cast<CDovDelay*>(action);
      app::CDelayDlg dlg(GetWindow());
      dlg.m_fDelay = delay->GetDelay() / 1000.0;
      if ((runDelay ? runDelay(dlg) : dlg.ShowModal()) != wxID_OK) return;
      delay->SetDelay(DelayMilliseconds(dlg.m_fDelay));
      model_.Refresh(index);
      Changed();
      UpdateExtent();
      break;
    }
    case ActionKind::Timer: EditTimer(static_cast<CDovTimerAction*>(action), index); break;
    case ActionKind::Beep: EditBeep(static_cast<CDovBeep*>(action), index); break;
    case ActionKind::Jump: EditJump(static_cast<CDovJump*>(action), index); break;
    case ActionKind::IRCode: {
      if (!Sheets().editIRCode) return;
      CDovIRCode* code = EditIRCode(static_cast<CDovIRCode*>(action));
      if (!code) return;
      if (!code->IsValid()) {
        code->Release();
        return;
      }
      model_.Replace(index, code);
      Changed();
      UpdateExtent();
      UpdateButtons();
      break;
    }
    default: break;  // aliases are not edited
  }
}

// A null beep means a new one is added. The values of an edited beep are copied into beep_ first,
// so the dialog is filled the same way in both cases and the next new beep starts from the values
// last used.
void CActionListPage::EditBeep(CDovBeep* beep, int index) {
  if (!beep && !model_.CanAdd()) return;
  CBeepDlg dlg(GetWindow());
  dlg.m_strTitle = app::WxText(StringText(beep ? 32881 : 32880));
  if (beep) {
    beep_->frequency = beep->GetFrequency();
    beep_->duration = beep->GetDuration();
    beep_->volume = static_cast<int>(beep->GetVolume());
  }
  dlg.m_nFrequency = beep_->frequency;
  dlg.m_nDuration = beep_->duration;
  dlg.m_nVolume = beep_->volume;
  if ((runBeep ? runBeep(dlg) : dlg.DoModal()) != wxID_OK) return;
  beep_->frequency = dlg.m_nFrequency;
  beep_->duration = dlg.m_nDuration;
  beep_->volume = dlg.m_nVolume;
  if (beep) {
    beep->Set(beep_->frequency, beep_->duration, static_cast<uint32_t>(beep_->volume));
    model_.Refresh(index);
  } else if (!model_.Append(new CDovBeep(beep_->frequency, beep_->duration, static_cast<uint32_t>(beep_->volume)))) {
    return;
  }
  const std::string text = model_.SelectedAction() ? model_.Entries()[static_cast<size_t>(model_.Selection())].text : "";
  Changed();
  UpdateExtent(&text);
  UpdateButtons();
}

// A null timer adds a new action. Slot 0 is the start and slot 1 the end, and the same numbering
// is used when the values are written back.
void CActionListPage::EditTimer(CDovTimerAction* timer, int index) {
  if (!timer && !model_.CanAdd()) return;
  CTimerDlg dlg(GetWindow());
  dlg.m_strTitle = app::WxText(StringText(timer ? 32879 : 32878));
  dlg.m_source = Source();
  if (timer) {
    for (int slot = 0; slot < 2; ++slot) {
      const auto s = static_cast<size_t>(slot);
      const bool start = slot == 0;
      // Times are stored as minutes of the day: 450 becomes hour 7 and minute 30.
      dlg.m_nHour[s] = timer->Time(start) / 60;
      dlg.m_nMinute[s] = timer->Time(start) % 60;
      dlg.m_bDays[s] = TimerDays(timer->Day(start));
      dlg.m_pCurAction[s] = timer->Action(start);
    }
  }
  if ((runTimer ? runTimer(dlg) : dlg.DoModal()) != wxID_OK) return;
  CDovTimerAction* target = timer ? timer : new CDovTimerAction;
  for (int slot = 0; slot < 2; ++slot) {
    const auto s = static_cast<size_t>(slot);
    const bool start = slot == 0;
    target->SetTime(static_cast<int16_t>(TimerMinutes(dlg.m_nHour[s], dlg.m_nMinute[s])), start);
    target->SetDay(TimerDayMask(dlg.m_bDays[s]), start);
    CDovAction* chosen = dlg.TakeNewAction(slot);
    // The stored action is left alone unless the dialog supplies a new one or the slot was
    // cleared. With a cleared slot and no new action, null is set and the old action is removed.
    if (chosen || dlg.m_bCleared[s]) target->SetAction(chosen, start);
  }
  if (timer) {
    model_.Refresh(index);
  } else if (!model_.Append(target)) {
    return;
  }
  const std::string text = "[T] TimerAction";
  Changed();
  UpdateExtent(&text);
  UpdateButtons();
}

void CActionListPage::EditJump(CDovJump* jump, int index) {
  if (!jump && !model_.CanAdd()) return;
  app::CJumpDlg dlg(GetWindow());
  if (jump) dlg.m_nInitialTarget = jump->GetTarget();
  if ((runJump ? runJump(dlg) : dlg.ShowModal()) != wxID_OK) return;
  if (jump) {
    jump->SetTarget(dlg.GetTarget());
    model_.Refresh(index);
  } else if (!model_.Append(new CDovJump(dlg.GetTarget()))) {
    return;
  }
  Changed();
}

void CActionListPage::OnJumpTargetChange() {
  auto* combo = wxDynamicCast(Control(ids_.combo), wxChoice);
  const int i = combo ? combo->GetSelection() : -1;
  CDovActionList* list = EditedList();
  // The page may have no list or no combo box, and the index is checked against jumps_ before it
  // is used.
  if (!list || i < 0 || i >= static_cast<int>(jumps_.size())) return;
  list->SetJumpTarget(jumps_[static_cast<size_t>(i)].target);
  SetModified(true);
}

// ---- CActionProp ----

BeepValues CActionProp::s_beep;

// The first seven ids follow the order of kButtons. Each page of this class gets the address of
// the same static s_beep, so the last beep values carry over from one page to the next.
CActionProp::CActionProp()
    : CActionListPage("IDD_157", Ids{{1222, 1223, 1224, 1225, 1226, 1227, 1228}, 1229, 1231, 1230}, &s_beep) {}

wxWindow* CActionProp::CreatePageWindow(wxWindow* parent) {
  wxWindow* page = CPropertyPage::CreatePageWindow(parent);
  AttachListControls(page);
  m_testButton = new CTestIRButton(page, 1235);
  wxXmlResource::Get()->AttachUnknownControl("1235", m_testButton, page);
  m_testButton->SetId(1235);
  // The test button works on the list, so AttachListControls must have created m_list before this
  // point.
  m_testButton->Attach(m_list);
  page->Layout();
  return page;
}

void CActionProp::LetGoOfTest() {
  if (m_testButton) m_testButton->LetGo();
}

void CActionProp::OnInitDialog() {
  wxWindow* page = GetWindow();
  InitListControls();
  ShowList();
  if (m_bShowKeyName) {
    SetSheetDeviceFont(Control(1233));
    if (auto* b = wxDynamicCast(Control(1233), wxButton)) b->SetLabel(Text(m_strKeyName));
  } else if (wxWindow* box = Control(1234)) {
    // The group is hidden through its sizer, with a recursive search because it may be nested, so
    // that the Layout call below can close the space it took.
    if (wxSizer* group = Control(1233)->GetContainingSizer()) page->GetSizer()->Show(group, false, true);
    box->Hide();
  }
  Control(1233)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(true); });
  page->Layout();
}

}  // namespace kestro::panel
