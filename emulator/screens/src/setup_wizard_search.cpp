// The setup wizard's automatic code-set search: set by set, the first test key for two periods,
// the second for two periods, one period of silence, until the user presses OK or every set was
// tried.

#include <algorithm>
#include <cstring>

#include "kestro/codedb/code_database.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/setup_wizard.h"

namespace kestro::firmware {

bool CSetupWizard::IsSearchRunning() const { return m_ui.GetSearchTimer() != nullptr; }

void CSetupWizard::StartAutoSearch() {
  codedb::CCodeDatabase* db = Db();
  if (!db || m_step != 5) return;
  if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(false);
  KeepAwake(false);
  m_holding = true;
  if (m_searchPage == 1) db->ClearBrand();
  db->BuildCodeSetList();
  m_ui.AnimateIRIcon(1);
  if (m_progress) {
    m_progress->SetTotal(db->GetCodeSetCount());
    m_progress->SetProgress(static_cast<uint32_t>(m_searchPosition > 0 ? m_searchPosition - 1 : 0));
  }
  m_phase = 0;
  if (m_searchPosition == 1) SleepMs(WizardTraits::kSearchStartPauseMs);
  AutoSearchStep();
}

bool CSetupWizard::SendTestCode(int step) {
  codedb::CCodeDatabase* db = Db();
  if (!db) return false;
  codedb::DatabaseCodeReference reference{};
  if (!db->MakeTestCode(step, reference)) return false;
  if (m_testBuffer.empty()) m_testBuffer.assign(WizardTraits::kTestBufferBytes, 0);
  // The reference goes out as the player sends one: its words in host order (swap 1).
  std::fill(m_testBuffer.begin(), m_testBuffer.end(), 0);
  static_assert(sizeof reference <= WizardTraits::kTestBufferBytes, "a reference fits the test buffer");
  std::memcpy(m_testBuffer.data(), reference.data(), sizeof reference);
  m_ui.AnimateIRIcon(1);
  if constexpr (BuildTraits::kGrey) {
    // The grey build has no RF channels: the code goes out alone.
    SendIR(m_testBuffer.data(), true);
  } else {
    uint8_t channel = 0;
    uint8_t extender = 0;
    if (CKVFStore* store = m_ui.GetStore()) {
      CRtDevice* device = m_ui.GetWizardDevice();
      store->ReadChannelSettings(device ? device->GetRecordOffset() : 0, &channel, &extender);
    }
    SendIR(m_testBuffer.data(), channel, extender, true);
  }
  return true;
}

void CSetupWizard::AutoSearchStep() {
  codedb::CCodeDatabase* db = Db();
  // A search whose page or code database went away (the mode changed under it) ends here instead
  // of sending on.
  if (!db || m_step != 5 || m_ui.GetMode() != BuildTraits::kModeBrand) {
    StopSearch();
    return;
  }
  if (m_searchPosition > db->GetCodeSetCount()) {
    if (IsSearchRunning()) {
      StopSearch();
      delete m_progress;
      m_progress = nullptr;
      if (m_searchPage != 2) m_ui.DeleteStatusFrame();
      if (m_step == 5) m_ui.CloseMessageBox(1);
    }
    if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
    return;
  }
  uint32_t next = WizardTraits::kSearchPeriodMs;
  switch (m_phase) {
    case 0:
      db->SetCodeSet(db->GetCodeSet(m_searchPosition));
      if (SendTestCode(0)) {
        const uint32_t duration = GetIRCodeDuration(m_testBuffer.data(), 3);
        if (duration != 0) next = duration;
      }
      if (!m_ui.GetSearchTimer()) m_ui.SetSearchTimer(new CTimer(m_ui.EventTarget(), next, IWizardHost::kSearchTimer));
      break;
    case 2:
      StopIR();
      if (SendTestCode(1)) {
        const uint32_t duration = GetIRCodeDuration(m_testBuffer.data(), 3);
        if (duration != 0) next = duration;
      }
      break;
    case 4:
      StopIR();
      m_ui.AnimateIRIcon(1);
      m_testBuffer.clear();
      m_testBuffer.shrink_to_fit();
      break;
    case 5:
      if (m_progress) m_progress->Step();
      ++m_searchPosition;
      m_phase = 0;
      AutoSearchStep();
      // That step moved on to phase 1 of the new set (or ended the search).
      m_phase = 1;
      return;
    default:
      break;
  }
  if (CTimer* timer = m_ui.GetSearchTimer()) timer->Start(next);
  m_phase = (m_phase + 1) % 6;
}

// Ends a running search the way OK does: the code stops, the timer and the awake hold go, the LCD
// time-out comes back. Every way out of the wizard passes here.
void CSetupWizard::StopSearch() {
  if (m_ui.GetSearchTimer()) {
    StopIR();
    m_ui.AnimateIRIcon(0);
    m_ui.SetSearchTimer(nullptr);
  }
  EndSearchHold();
  m_testBuffer.clear();
  if (m_step != 5) {
    delete m_progress;
    m_progress = nullptr;
  }
}

void CSetupWizard::EndSearchHold() {
  if (!m_holding) return;
  m_holding = false;
  KeepAwake(true);
  if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(true);
}

}  // namespace kestro::firmware
