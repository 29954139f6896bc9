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
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

constexpr int kFirstButton = 1222;
constexpr int kDeleteIndex = 6;
constexpr int kJumpIndex = 5;
constexpr int kBeepIndex = 3;
constexpr int kTimerIndex = 4;

struct ButtonLook {
  const char* text;
  int icon;
};
const ButtonLook kButtons[7] = {{"Alias", 514}, {"Delay", 513}, {"Set IR", 512}, {"Beep", 515},
                                {"Timer", 517}, {"Jump", 516},  {"Delete", 511}};

wxString Text(const std::string& cp1252) { return app::WxText(Cp1252ToUtf8(cp1252)); }

// Shows or hides a button with the holder the layout placed it in, so that no gap is left.
void ShowButton(wxWindow* button, bool show) {
  if (button->IsShown() == show) return;
  button->Show(show);
  if (wxWindow* holder = button->GetParent(); holder && holder->GetContainingSizer() && !button->GetContainingSizer())
    holder->Show(show);
}

}  // namespace

unsigned CActionProp::s_nBeepFrequency = 500;
unsigned CActionProp::s_nBeepDuration = 1000;
int CActionProp::s_nBeepVolume = 50;

CActionProp::CActionProp() : CPropertyPage("IDD_157") {}

wxWindow* CActionProp::CreatePageWindow(wxWindow* parent) {
  wxWindow* page = CPropertyPage::CreatePageWindow(parent);
  for (int i = 0; i < 7; ++i) {
    const int id = kFirstButton + i;
    auto* b = new CStateBitmapButton(page, id, kButtons[i].text);
    wxXmlResource::Get()->AttachUnknownControl(std::to_string(id), b, page);
    b->SetId(id);
    m_buttons[static_cast<size_t>(i)] = b;
  }
  m_list = new CActionListBox(page, 1229);
  wxXmlResource::Get()->AttachUnknownControl("1229", m_list, page);
  m_list->SetId(1229);
  page->Layout();
  return page;
}

void CActionProp::OnInitDialog() {
  wxWindow* page = GetWindow();
  const DeviceModelInfo& row = CurrentSheetModel();
  auto* combo = wxDynamicCast(Control(1231), wxChoice);
  // Models with jump actions add them with the Jump button; the others keep one trailing target.
  if (row.hasJumpActions) {
    combo->Hide();
    Control(1230)->Hide();
  } else {
    ShowButton(m_buttons[kJumpIndex], false);
  }
  SetSheetDeviceFont(combo);
  jumps_ = BuildJumpCombo(SheetDocument(), row.hasJumpActions, m_pPanel, m_pDevice);
  for (const JumpComboEntry& e : jumps_) combo->Append(Text(e.text));
  combo->SetSelection(m_pActionList ? JumpComboSelection(jumps_, m_pActionList->GetJumpTarget()) : 0);

  SetSheetDeviceFont(m_list);
  model_.Open(m_pActionList, SheetDocument());
  m_list->Show(&model_);
  UpdateExtent();
  UpdateButtons();

  if (m_bShowKeyName) {
    SetSheetDeviceFont(Control(1233));
    if (auto* b = wxDynamicCast(Control(1233), wxButton)) b->SetLabel(Text(m_strKeyName));
  } else if (wxWindow* box = Control(1234)) {
    if (wxSizer* group = Control(1233)->GetContainingSizer()) page->GetSizer()->Show(group, false, true);
    box->Hide();
  }
  for (size_t i = 0; i < 7; ++i) {
    m_buttons[i]->SetIcon(ActionIcon(kButtons[i].icon), 16, 16);
    m_buttons[i]->SetTextGap(10);
  }
  page->Layout();

  auto on = [this](int index, void (CActionProp::*handler)()) {
    m_buttons[static_cast<size_t>(index)]->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
  };
  on(0, &CActionProp::OnAlias);
  on(1, &CActionProp::OnDelay);
  on(2, &CActionProp::OnSetIR);
  on(3, &CActionProp::OnBeep);
  on(4, &CActionProp::OnTimer);
  on(5, &CActionProp::OnJump);
  on(6, &CActionProp::OnDelete);
  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelChange(); });
  m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnListDblClk(); });
  m_list->onDropped = [this](int from, int to) {
    if (model_.Drop(from, to)) Changed();
    else m_list->Show(&model_);
  };
  combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnJumpTargetChange(); });
  Control(1233)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(true); });
  page->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (!HandleKey(e.GetKeyCode(), e.ControlDown())) e.Skip();
  });
}

void CActionProp::Changed(bool modified) {
  m_list->Show(&model_);
  if (modified) SetModified(true);
}

int CActionProp::TextWidth(const std::string& text) const {
  wxClientDC dc(m_list);
  dc.SetFont(m_list->GetFont());
  return dc.GetTextExtent(Text(text)).x;
}

void CActionProp::UpdateExtent(const std::string* text) {
  if (text) {
    m_nMaxTextWidth = std::max(m_nMaxTextWidth, TextWidth(*text));
  } else {
    m_nMaxTextWidth = 0;
    for (const auto& e : model_.Entries()) m_nMaxTextWidth = std::max(m_nMaxTextWidth, TextWidth(e.text));
  }
  // The list scrolls vertically only; it keeps room for its widest entry.
  m_list->SetMinClientSize(wxSize(std::min(m_nMaxTextWidth + 30 + m_list->GetTextX(), 600), -1));
}

void CActionProp::UpdateButtons() {
  const ActionButtonStates s = model_.Buttons(CurrentSheetModel().hasTimers);
  m_buttons[kDeleteIndex]->Enable(s.deleteEnabled);
  for (int i : {0, 1, 2, kJumpIndex}) m_buttons[static_cast<size_t>(i)]->Enable(s.addEnabled);
  for (int i : {kBeepIndex, kTimerIndex}) {
    ShowButton(m_buttons[static_cast<size_t>(i)], s.timerBeepShown);
    m_buttons[static_cast<size_t>(i)]->Enable(s.addEnabled);
  }
}

void CActionProp::OnListSelChange() {
  model_.Select(m_list->GetSelection());
  UpdateButtons();
}

void CActionProp::OnAlias() {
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

void CActionProp::OnDelay() {
  if (!model_.CanAdd() || !Sheets().core) return;
  app::EditorSettings& settings = Sheets().core->settings();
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

void CActionProp::OnSetIR() {
  if (!model_.CanAdd()) return;
  CDovIRCode* code = Sheets().editIRCode ? Sheets().editIRCode(GetWindow(), nullptr) : nullptr;
  if (!code) return;
  if (!code->IsValid()) {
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

void CActionProp::OnDelete() {
  if (!model_.DeleteSelected()) return;
  Changed();
  UpdateExtent();
  UpdateButtons();
}

bool CActionProp::HandleKey(int keyCode, bool ctrl) {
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

void CActionProp::OnListDblClk() {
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
      CDovIRCode* code = Sheets().editIRCode(GetWindow(), static_cast<CDovIRCode*>(action));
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

void CActionProp::EditBeep(CDovBeep* beep, int index) {
  if (!beep && !model_.CanAdd()) return;
  CBeepDlg dlg(GetWindow());
  dlg.m_strTitle = app::WxText(StringText(beep ? 32881 : 32880));
  if (beep) {
    s_nBeepFrequency = beep->GetFrequency();
    s_nBeepDuration = beep->GetDuration();
    s_nBeepVolume = static_cast<int>(beep->GetVolume());
  }
  dlg.m_nFrequency = s_nBeepFrequency;
  dlg.m_nDuration = s_nBeepDuration;
  dlg.m_nVolume = s_nBeepVolume;
  if ((runBeep ? runBeep(dlg) : dlg.DoModal()) != wxID_OK) return;
  s_nBeepFrequency = dlg.m_nFrequency;
  s_nBeepDuration = dlg.m_nDuration;
  s_nBeepVolume = dlg.m_nVolume;
  if (beep) {
    beep->Set(s_nBeepFrequency, s_nBeepDuration, static_cast<uint32_t>(s_nBeepVolume));
    model_.Refresh(index);
  } else if (!model_.Append(new CDovBeep(s_nBeepFrequency, s_nBeepDuration, static_cast<uint32_t>(s_nBeepVolume)))) {
    return;
  }
  const std::string text = model_.SelectedAction() ? model_.Entries()[static_cast<size_t>(model_.Selection())].text : "";
  Changed();
  UpdateExtent(&text);
  UpdateButtons();
}

void CActionProp::EditTimer(CDovTimerAction* timer, int index) {
  if (!timer && !model_.CanAdd()) return;
  CTimerDlg dlg(GetWindow());
  dlg.m_strTitle = app::WxText(StringText(timer ? 32879 : 32878));
  dlg.m_source = Source();
  if (timer) {
    for (int slot = 0; slot < 2; ++slot) {
      const auto s = static_cast<size_t>(slot);
      const bool start = slot == 0;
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

void CActionProp::EditJump(CDovJump* jump, int index) {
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

void CActionProp::OnJumpTargetChange() {
  auto* combo = wxDynamicCast(Control(1231), wxChoice);
  const int i = combo ? combo->GetSelection() : -1;
  if (!m_pActionList || i < 0 || i >= static_cast<int>(jumps_.size())) return;
  m_pActionList->SetJumpTarget(jumps_[static_cast<size_t>(i)].target);
  SetModified(true);
}

}  // namespace kestro::panel
