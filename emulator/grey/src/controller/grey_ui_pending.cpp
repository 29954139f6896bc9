// Input and event handling; devices and groups, macro saving, timers, battery and memory: stand-in
// bodies until their own sources replace this file.

#include "kestro/emugrey/grey_user_interface.h"

namespace kestro::firmware {

bool CGreyUserInterface::HandleEvent(CFirmwareEvent*) { return false; }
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
