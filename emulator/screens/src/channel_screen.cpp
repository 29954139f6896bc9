// The RF/IR settings screen (see channel_screen.h).

#include "kestro/screens/channel_screen.h"

#include "kestro/firmware/events.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {

// Lets the user pick a device and set it to IR or to RF with an extender id, along with one
// channel shared by all devices. Events come in through HandleEvent, which moves m_state between
// the device list, IR and the RF states, and ShowSettings redraws the page from that state.
// Accepted values stay in m_devices and m_channel; the store is written only on leaving from the
// list or through the mode tab, and only when Changed finds a difference. SendChoice then ends the
// screen, so it has to come after the saving.
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr int kFont = 2;
constexpr int16_t kPromptLeft = 13;
constexpr int kDeviceSection = 1;
constexpr int kDeviceTab = 1;

const CTextString kSelectDevice("Select Device");
const CTextString kToChange("to change");
const CTextString kRfIrSettings("RF IR settings");
const CTextString kSettingsFor("Settings for");
const CTextString kSelectIrOrRf("Select IR or RF");
const CTextString kUsePlusMinus("Use + or - to change");

CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

void PlayTouch() {
  if (CSystem* system = CSystem::Get()) system->PlayTouchSound();
}

void ChannelText(char* buffer, int16_t value) { FormatChannelText(buffer, value); }
void ExtenderText(char* buffer, int16_t value) { FormatExtenderIdText(buffer, value); }

CFramedButton* MakeButton(CChannelUserInterface* screen, int16_t x, int16_t y, CTextString* text, uint32_t id) {
  auto* button = new CFramedButton(screen, x, y, 100, 38, false);
  button->SetFont(SystemFont(kFont));
  // Both text slots get the same label; code that relabels a button later has to set both again,
  // as CloseDevice does.
  button->SetText(0, text, kAlignCentre, 0, 0);
  button->SetText(1, text, kAlignCentre, 0, 0);
  button->SetOwner(screen);
  button->SetId(id);
  button->SetEnabled(true);
  return button;
}

}  // namespace

CChannelUserInterface::CChannelUserInterface(CUserInterface& ui, CWidget* parent)
    : CFrameWidget(parent, 0, 77, 240, CUserInterface::kPanelAreaHeight), m_ui(ui) {
  SetColors(kWhite, kWhite, kWhite, kBlack);
  for (CFrameWidget*& frame : m_promptFrames) {
    frame = new CFrameWidget(this, 0, 0, 240, 25);
    frame->SetColors(kWhite, kWhite, kWhite, kBlack);
    frame->SetFont(SystemFont(kFont));
  }
  m_rfButton = MakeButton(this, 126, 31, &m_rfText, kRfId);
  m_irButton = MakeButton(this, 126, 0, &m_irText, kIrId);
  m_acceptButton = MakeButton(this, 126, 181, &m_acceptText, kAcceptId);
  m_cancelButton = MakeButton(this, 13, 181, &m_cancelText, kCancelId);
  // No state shows or hides this button later, so it is shown once here and only its label
  // changes.
  m_cancelButton->Show(true);

  // The range 1 to 4 matches the clamp in ShowSettings; change the two together.
  m_channelSpinner = new CSpinner(this, 13, 114, 214, nullptr, nullptr, nullptr, 1, 4, 1, false, false, true,
                                  ChannelText);
  m_extenderSpinner = new CSpinner(this, 13, 76, 214, nullptr, nullptr, nullptr, 1, 16, 1, false, false, true,
                                   ExtenderText);
  for (CSpinner* spinner : {m_channelSpinner, m_extenderSpinner}) {
    spinner->SetListener(this);
    spinner->SetOwner(this);
    spinner->SetEnabled(true);
  }

  // Pen events of the navigation bar come to OnNavigation from here on, until the destructor hands
  // them back to the controller.
  if (INavigationScreen* nav = m_ui.GetNavigation()) nav->SetListener(this);
  // The menu is a child of `parent`, not of this panel, so the destructor has to delete it itself.
  m_deviceMenu = new CMenuScreen(m_ui, parent, kDeviceSection, true, true, 7);
  m_deviceMenu->SetReceiver(this);
  m_ui.FindFirstDevice(m_deviceMenu, kDeviceSection, false, true, false);
  m_deviceMenu->Open();
  m_ui.SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
  m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  // One entry per listed device, so EntryOf finds a free slot for each one opened. The count is
  // read only after the menu has been filled and opened.
  m_devices.resize(static_cast<size_t>(m_deviceMenu->GetItemCount()));
  // Record 0 holds the channel shared by all devices; extender ids are kept under each device's
  // own record.
  if (CKVFStore* store = m_ui.GetStore()) store->ReadChannelSettings(0, &m_channel, nullptr);
  m_channelSpinner->SetValue(m_channel, false);
  m_extenderSpinner->SetValue(1, false);
  m_lastExtender = 1;
  // Hard keys 0 and 1 reach the selected spinner through this screen.
  if (CSystem* system = CSystem::Get()) system->SetSoftKeyReceiver(this);
  Show(true);
  EnterListState();
}

CChannelUserInterface::~CChannelUserInterface() {
  CSystem* system = CSystem::Get();
  // Each receiver is reset only if it is still this screen, so one that has been set by someone
  // else in the meantime stays in place.
  if (system && system->GetSoftKeyReceiver() == this) system->SetSoftKeyReceiver(nullptr);
  if (auto* nav = dynamic_cast<CNavigationScreen*>(m_ui.GetNavigation())) {
    if (nav->GetEventTarget() == this) nav->SetListener(&m_ui);
  }
  delete m_deviceMenu;
  m_deviceMenu = nullptr;
  // The widgets on the panel go with it.
}

CFramedButton* CChannelUserInterface::GetButton(uint32_t id) const {
  switch (id) {
    case kCancelId:
      return m_cancelButton;
    case kAcceptId:
      return m_acceptButton;
    case kIrId:
      return m_irButton;
    case kRfId:
      return m_rfButton;
    default:
      return nullptr;
  }
}

// Gives the extender id as edited so far, saved or not: 0 means IR, and -1 means no device or one
// that has not been opened on this screen yet.
int CChannelUserInterface::GetWorkingExtender(const CRtDevice* device) const {
  if (!device) return -1;
  for (const Entry& entry : m_devices) {
    if (entry.device == device->GetRecordOffset()) return entry.extender;
  }
  return -1;
}

bool CChannelUserInterface::IsPromptShown(int line) const {
  return line >= 0 && line < kPrompts && m_promptFrames[line]->IsShown();
}

// The button in the list sends 1 and the mode tab sends 0. Callers must not touch a member
// afterwards.
void CChannelUserInterface::SendChoice(uint8_t value) {
  // The controller deletes this screen inside the call.
  CFirmwareEvent::Send(new CChannelEvent(1, value), &m_ui);
}

// --- Prompts and spinners ---

void CChannelUserInterface::Prompt(int line, const CTextString& text, int16_t y, bool centred) {
  CFrameWidget* frame = m_promptFrames[line];
  // The frame is given the address of this copy, which lives as long as the screen, so the
  // caller's string, such as a device's name, need not.
  m_promptTexts[line] = text;
  frame->MoveTo(0, y);
  frame->SetText(&m_promptTexts[line], centred ? kAlignCentre : kAlignLeft, centred ? 0 : kPromptLeft);
  frame->Show(true);
  frame->Invalidate();
}

void CChannelUserInterface::HidePrompt(int line) { m_promptFrames[line]->Show(false); }

void CChannelUserInterface::SelectSpinner(CSpinner* spinner, bool select) {
  CFirmwareEvent::Send(new CSelectEvent(spinner, select ? 1 : 0), spinner);
}

void CChannelUserInterface::DeselectSpinners() {
  SelectSpinner(m_channelSpinner, false);
  SelectSpinner(m_extenderSpinner, false);
}

// --- States ---

void CChannelUserInterface::EnterListState() {
  // Coming from kList, the next ShowSettings works out IR or RF anew from the chosen device's
  // entry.
  m_state = kList;
  m_device = nullptr;
  m_channelSpinner->Show(false);
  m_extenderSpinner->Show(false);
  m_acceptButton->Show(false);
  m_irButton->Show(false);
  m_rfButton->Show(false);
  m_deviceMenu->SelectDevice(nullptr);
  m_deviceMenu->Show();
  m_deviceMenu->LabelSoftKeys(true);
  Prompt(0, kSelectDevice, 0, false);
  Prompt(1, kToChange, 25, false);
  Prompt(2, kRfIrSettings, 50, false);
}

CChannelUserInterface::Entry* CChannelUserInterface::EntryOf(uint32_t record, bool take) {
  for (Entry& entry : m_devices) {
    if (entry.device == record) return &entry;
  }
  // Without `take` this is a pure lookup, and null means the device has no entry.
  if (!take) return nullptr;
  for (Entry& entry : m_devices) {
    // Record 0 marks a free slot. The stored id is read only when the slot is claimed, so opening
    // the device again shows the accepted value, not the older stored one.
    if (entry.device == 0) {
      entry.device = record;
      entry.extender = StoredExtender(record);
      return &entry;
    }
  }
  return nullptr;
}

uint8_t CChannelUserInterface::StoredExtender(uint32_t record) {
  // Stays 0, which means IR, when there is no store.
  uint8_t extender = 0;
  if (CKVFStore* store = m_ui.GetStore()) store->ReadChannelSettings(record, nullptr, &extender);
  return extender;
}

void CChannelUserInterface::ShowSettings() {
  if (!m_device) return;
  // A stored channel of 0 becomes 1 and one of 9 becomes 4. The corrected value then differs from
  // the store, so Changed reports it and it is saved on leaving.
  if (m_channel < 1) m_channel = 1;
  if (m_channel > 4) m_channel = 4;
  m_cancelButton->SetText(0, &m_cancelText, kAlignCentre, 0, 0);
  m_cancelButton->SetText(1, &m_cancelText, kAlignCentre, 0, 0);
  m_deviceMenu->Collapse();
  m_acceptButton->Show(true);
  m_irButton->Show(true);
  m_rfButton->Show(true);
  Prompt(0, kSettingsFor, 0, false);
  if (CTextString* name = m_device->GetName()) {
    Prompt(1, *name, 25, false);
  } else {
    HidePrompt(1);
  }
  // Only the first call after the list loads the spinners. Later calls, made when IR, RF or a
  // spinner is touched, keep the values not yet accepted.
  if (m_state == kList) {
    Entry* entry = EntryOf(m_device->GetRecordOffset(), true);
    uint8_t extender = entry ? entry->extender : 0;
    // An id of 5 puts 5 in the spinner and opens in RF with the extender selected; 0 opens in IR.
    if (extender != 0) {
      m_extenderSpinner->SetValue(extender, false);
      m_state = kRfExtender;
    } else {
      m_state = kIr;
    }
    // Also drops a channel that was changed and then cancelled, since only Accept copies the
    // spinner into m_channel.
    m_channelSpinner->SetValue(m_channel, false);
  }
  if (m_state == kIr) {
    Prompt(2, kSelectIrOrRf, 76, false);
    m_irButton->SetSelected(true, false);
    m_rfButton->SetSelected(false, false);
    m_channelSpinner->Show(false);
    m_extenderSpinner->Show(false);
    return;
  }
  m_rfButton->SetSelected(true, false);
  m_irButton->SetSelected(false, false);
  m_channelSpinner->Show(true);
  m_extenderSpinner->Show(true);
  if (m_state == kRfChannel) {
    Prompt(2, kUsePlusMinus, 152, true);
    // The other spinner is deselected first, so that two are never selected together.
    SelectSpinner(m_extenderSpinner, false);
    SelectSpinner(m_channelSpinner, true);
  } else if (m_state == kRfExtender) {
    Prompt(2, kUsePlusMinus, 152, true);
    SelectSpinner(m_channelSpinner, false);
    SelectSpinner(m_extenderSpinner, true);
  } else {
    // In kRf no spinner is selected, so the + and - hint would have nothing to act on.
    HidePrompt(2);
  }
}

// Maps the record offset from the menu event back to its device; an offset not in the menu leaves
// the list as it is.
void CChannelUserInterface::ChooseDevice(uint32_t record) {
  for (int i = 0; i < m_deviceMenu->GetItemCount(); ++i) {
    CRtDevice* device = m_deviceMenu->GetItem(i);
    if (device && device->GetRecordOffset() == record) {
      m_device = device;
      ShowSettings();
      return;
    }
  }
}

// Changes no entry: Accept, Cancel or the device tab has already settled the values on the press,
// and this runs on the release.
void CChannelUserInterface::CloseDevice() {
  m_cancelButton->SetText(0, &m_closeText, kAlignCentre, 0, 0);
  m_cancelButton->SetText(1, &m_closeText, kAlignCentre, 0, 0);
  m_cancelButton->Invalidate();
  EnterListState();
}

// --- Saving ---

bool CChannelUserInterface::Changed() {
  CKVFStore* store = m_ui.GetStore();
  if (!store) return false;
  uint8_t channel = 0;
  store->ReadChannelSettings(0, &channel, nullptr);
  if (channel != m_channel) return true;
  // Only devices opened on this screen have entries. A stored id of 3 with the device now accepted
  // as IR compares 3 with 0 and counts as a change.
  for (const Entry& entry : m_devices) {
    if (entry.device != 0 && StoredExtender(entry.device) != entry.extender) return true;
  }
  return false;
}

void CChannelUserInterface::Save() {
  CKVFStore* store = m_ui.GetStore();
  if (!store) return;
  store->BeginEdit(false);
  // The record 0 write carries only the channel, and the device writes below carry only the
  // extender id; the unused argument is 0.
  store->WriteChannelSettings(0, m_channel, 0);
  for (const Entry& entry : m_devices) {
    if (entry.device != 0) store->WriteChannelSettings(entry.device, 0, entry.extender);
  }
  store->EndEdit(false, true);
}

// --- Events ---

bool CChannelUserInterface::OnButton(uint32_t id, bool pressed) {
  if (m_state == kList) {
    if (id != kCancelId) return true;
    if (pressed) {
      PlayTouch();
      // Saving happens on the press because the release ends the screen.
      if (Changed()) Save();
    } else {
      SendChoice(1);  // this screen is gone now
    }
    return true;
  }
  if (!pressed) {
    if (id == kCancelId || id == kAcceptId) CloseDevice();
    return true;
  }
  PlayTouch();
  switch (id) {
    case kCancelId:
      // Puts back the last accepted extender id; the device's entry and m_channel were never
      // touched, so nothing else needs undoing.
      m_extenderSpinner->SetValue(m_lastExtender, false);
      if (m_state != kIr) DeselectSpinners();
      break;
    case kAcceptId: {
      if (m_state == kIr) {
        m_extenderSpinner->SetValue(m_lastExtender, false);
      } else {
        m_lastExtender = static_cast<uint8_t>(m_extenderSpinner->GetValue());
      }
      DeselectSpinners();
      if (Entry* entry = EntryOf(m_device ? m_device->GetRecordOffset() : 0, false)) {
        // IR is kept as extender 0, while RF with the spinner at 7 is kept as 7.
        entry->extender = m_state == kIr ? 0 : static_cast<uint8_t>(m_extenderSpinner->GetValue());
      }
      // The channel is shared, so accepting 3 for one device sets 3 for all of them.
      if (m_state != kIr) m_channel = static_cast<uint8_t>(m_channelSpinner->GetValue());
      break;
    }
    case kIrId:
      if (m_state != kIr) {
        DeselectSpinners();
        m_state = kIr;
        ShowSettings();
      }
      break;
    case kRfId:
      if (m_state == kIr) {
        // RF opens with the extender spinner selected, so the hard keys change the id first.
        m_state = kRfExtender;
        ShowSettings();
      }
      break;
    default:
      break;
  }
  return true;
}

// Spinners report selection here instead of acting alone, which lets the screen keep at most one
// selected. With the channel selected, a select of the extender deselects the channel, sets
// kRfExtender and then passes the selection on to the extender.
bool CChannelUserInterface::OnSelect(CFirmwareEvent* event) {
  auto* select = static_cast<CSelectEvent*>(event);
  CWidget* target = select->GetTarget();
  const uint8_t flag = select->GetSelected();
  if (m_state == kList || (target != m_channelSpinner && target != m_extenderSpinner)) return true;
  if (!flag) {
    DeselectSpinners();
    m_state = kRf;
    ShowSettings();
  } else if (target == m_channelSpinner) {
    if (m_state != kRfChannel) {
      Prompt(2, kUsePlusMinus, 152, true);
      if (m_state == kRfExtender) SelectSpinner(m_extenderSpinner, false);
      m_state = kRfChannel;
    }
  } else if (m_state != kRfExtender) {
    Prompt(2, kUsePlusMinus, 152, true);
    if (m_state == kRfChannel) SelectSpinner(m_channelSpinner, false);
    m_state = kRfExtender;
  }
  // The spinner gets its own selection back only now, after the other one has been released and
  // m_state updated.
  CFirmwareEvent::Send(new CSelectEvent(target, flag), target);
  return true;
}

bool CChannelUserInterface::OnNavigation(CFirmwareEvent* event) {
  auto* pen = static_cast<CWidgetPenEvent*>(event);
  INavigationScreen* nav = m_ui.GetNavigation();
  if (!nav || pen->GetOrigin() == 0) return true;
  const int code = nav->GetTabCode(pen->GetSender());
  // With a device open, the device tab works like Cancel: the press drops the edits and the
  // release returns to the list.
  if (code == kDeviceTab && m_state != kList) {
    if (pen->IsDown()) {
      m_extenderSpinner->SetValue(m_lastExtender, false);
      DeselectSpinners();
    } else {
      CloseDevice();
    }
    return true;
  }
  if (code == kTabModeCode) {
    if (Changed()) Save();
    // Taken before SendChoice, because m_ui is a member and cannot be read once the screen is
    // deleted.
    CUserInterface& ui = m_ui;
    SendChoice(0);
    // This screen is gone: the controller handles the centre piece as usual.
    CFirmwareEvent::Forward(event, &ui);
  }
  return true;
}

bool CChannelUserInterface::HandleEvent(CFirmwareEvent* event) {
  if (!event) return true;
  const uint8_t kind = event->GetKind();
  // Keys go to the spinner that m_state names; in the list, in IR and in kRf they are swallowed.
  if (kind == BuildTraits::kKindKey) {
    if (m_state == kRfExtender) {
      CFirmwareEvent::Forward(event, m_extenderSpinner);
    } else if (m_state == kRfChannel) {
      CFirmwareEvent::Forward(event, m_channelSpinner);
    }
    return true;
  }
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    if (!button->GetSender()) return true;
    return OnButton(button->GetSender()->GetId(), button->GetValue() != 0);
  }
  if (kind == BuildTraits::kKindMenu) {
    const uint32_t value = static_cast<CMenuEvent*>(event)->GetValue();
    // Menu values up to 2 are not treated as device records, and a choice counts only while the
    // list is showing.
    if (m_state == kList && value > 2) ChooseDevice(value);
    return true;
  }
  if (kind == BuildTraits::kKindSelect) return OnSelect(event);
  if (kind == BuildTraits::kKindWidgetPen) return OnNavigation(event);
  return true;
}

}  // namespace kestro::firmware
