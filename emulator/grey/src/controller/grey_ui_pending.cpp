// Input and event handling; devices and groups, macro saving, timers, battery and memory: stand-in
// bodies until their own sources replace this file. The stand-in event handling keeps the clock,
// the blinking icons and the boxes' buttons working, and takes the mode menu's choice.

#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::firmware {

bool CGreyUserInterface::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  switch (event->GetKind()) {
    case BuildTraits::kKindTimer: {
      const uint32_t id = static_cast<CTimerEvent*>(event)->GetTimerId();
      if (id == kClockTimer) UpdateClock();
      if (id == kBlinkTimer) m_status.BlinkTick();
      return true;
    }
    case BuildTraits::kKindButton: {
      auto* button = static_cast<CButtonEvent*>(event);
      auto* sender = button->GetSender() && button->GetSender()->IsButton() ? static_cast<CStateButton*>(button->GetSender()) : nullptr;
      const uint32_t id = sender ? sender->GetTag() : 0;
      m_lastButtonId = id;
      if (button->GetValue() && id >= kIdCancel && id <= kIdCancel + 3) {
        CloseMessageBox(static_cast<uint8_t>(id - kIdCancel));
      }
      return true;
    }
    case BuildTraits::kKindMode:
      SetMode(static_cast<CModeEvent*>(event)->GetMode());
      return true;
    default:
      return false;
  }
}

void CGreyUserInterface::HandleInput(CStateButton*, int, bool, CFrameWidget*) {}
void CGreyUserInterface::LearnCode(uintptr_t, bool) {}
void CGreyUserInterface::FollowHomeButtonJump(CStateButton*) {}
bool CGreyUserInterface::IsDeviceLocked() { return false; }
void CGreyUserInterface::ContinueAdd() {}
void CGreyUserInterface::EndMacroEditing() {}
void CGreyUserInterface::RunDueTimers() {}
bool CGreyUserInterface::RefuseOnLowBattery() { return false; }
void CGreyUserInterface::RescheduleAlarms(bool) {}
void CGreyUserInterface::FinishSaveQuestion() {}

}  // namespace kestro::firmware
