// The System object: event dispatch (hard keys, pen, timers, learn results, alarms, the splash end
// and the answers of its own boxes), the idle reset and the hidden key sequence.

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"
#include "system_parts.h"

namespace kestro::firmware {

using namespace system_parts;

namespace {

constexpr uint32_t kSecondsPerDay = 24 * 60 * 60;
constexpr uint8_t kSequenceEnd = 0xFF;
// Released one after the other while a pair of soft keys is held.
constexpr uint8_t kKeySequence[] = {4, 3, 4, 3, 6, kSequenceEnd};

// Seconds from one time of day to a later one; the day may have turned in between.
// The grey build keeps the plain unsigned difference, so that the first event after midnight
// counts as long after one before it.
uint32_t SecondsSince(uint32_t previous, uint32_t now) {
  if constexpr (BuildTraits::kGrey) return now - previous;
  previous %= kSecondsPerDay;
  now %= kSecondsPerDay;
  return now >= previous ? now - previous : now + kSecondsPerDay - previous;
}

int SoftKeySlot(uint8_t code) {
  switch (code) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 7:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

bool CSystem::HandleEvent(CFirmwareEvent* event) {
  if (!event || m_fonts.empty()) return false;

  // The System's own timers (the battery report every second among them) are no sign of use: they
  // neither end nor make the pause after which the remote returns to USE.
  const bool ownTimer = event->GetKind() == BuildTraits::kKindTimer;
  uint32_t now = GetTimeOfDay();
  if (!ownTimer && m_started && !m_errorShown && !m_overlay && !IsDisplayOn() && m_controller &&
      !m_controller->IsWizardMode() && SecondsSince(m_lastEventTime, now) > kIdleResetSeconds) {
    m_controller->ResetToUseMode();
  }
  if (!ownTimer) m_lastEventTime = now;

  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindKey) {
    auto* key = static_cast<CKeyEvent*>(event);
    if (key->GetCode() == BuildTraits::kPickUpSensorKey) {
      // The pick-up sensor lights the LCD and the keys and restarts both time-outs.
      EnableLcdTimeout(false);
      KeepAwake(false);
      m_backlightHeld = 1;
      WakeDisplay(true, true);
      HoldKeyLight(true, true);
      EnableLcdTimeout(true);
      KeepAwake(true);
      m_backlightHeld = 0;
      WakeDisplay(false, false);
      HoldKeyLight(false, false);
      return true;
    }
    return key->IsPressed() ? OnKeyPressed(event) : OnKeyReleased(event);
  }
  if (kind == BuildTraits::kKindPen) return OnPen(event);
  if (kind == BuildTraits::kKindTimer) return OnTimer(static_cast<CTimerEvent*>(event)->GetTimerId());
  if (kind == BuildTraits::kKindLearnResult) {
    if (!m_started || m_errorShown || !m_controller) return false;
    return CFirmwareEvent::Forward(event, m_controller);
  }
  if (kind == BuildTraits::kKindAlarm || kind == BuildTraits::kKindAlarmWake) {
    return m_controller ? CFirmwareEvent::Forward(event, m_controller) : false;
  }
  if (!BuildTraits::kGrey && kind == BuildTraits::kKindSplashDone) {
    ShowFirstView();
    return false;
  }
  if (kind == BuildTraits::kKindAnswer) return OnAnswer(static_cast<CAnswerEvent*>(event)->GetAnswer());
  if (kind == BuildTraits::kKindByte) return true;
  return false;
}

// --- Hard keys ---

void CSystem::SetHeldFlag(uint8_t code, bool held) {
  int slot = SoftKeySlot(code);
  if (slot >= 0) m_softKeyHeld[slot] = held ? 1 : 0;
}

bool CSystem::AnySoftKeyHeld() const {
  return m_softKeyHeld[0] || m_softKeyHeld[1] || m_softKeyHeld[2] || m_softKeyHeld[3];
}

bool CSystem::OnKeyPressed(CFirmwareEvent* event) {
  const uint8_t code = static_cast<CKeyEvent*>(event)->GetCode();
  EnableLcdTimeout(false);
  KeepAwake(false);
  if (code == BuildTraits::kBacklightKey) {
    m_backlightHeld = 1;
    SetMouseMode(false);
    WakeDisplay(true, true, true);
    HoldKeyLight(true, true);
    return true;
  }
  SetHeldFlag(code, true);
  if (!m_started || m_errorShown) return false;
  if (BuildTraits::kGrey && code >= 2 && code <= 6) {
    // The volume, channel and mute keys light the keys in the dark but leave a dark LCD dark.
    WakeDisplay(true, false);
    HoldKeyLight(true, false);
  }
  if (code == 0 || code == 1) {
    if (IsCalibrating() && !m_overlay) {
      if (m_settingsLoaded && IsDisplayOn()) {
        PlayKeySound();
        CancelCalibration();
        return true;
      }
    } else if (m_softKeyReceiver) {
      if (!BuildTraits::kGrey && m_controller) m_controller->ShowSoftKeyPressed(code, true);
      return CFirmwareEvent::Forward(event, m_softKeyReceiver);
    }
  } else if (!BuildTraits::kGrey && IsCalibrating()) {
    return true;
  }
  return ForwardKey(event, code);
}

bool CSystem::OnKeyReleased(CFirmwareEvent* event) {
  const uint8_t code = static_cast<CKeyEvent*>(event)->GetCode();
  EnableLcdTimeout(true);
  KeepAwake(true);
  if (code == BuildTraits::kBacklightKey) {
    m_backlightHeld = 0;
    WakeDisplay(false, false);
    HoldKeyLight(false, false);
    return true;
  }
  SetHeldFlag(code, false);
  if (!m_started || m_errorShown) return false;
  if (BuildTraits::kGrey && code >= 2 && code <= 6) {
    WakeDisplay(false, false);
    HoldKeyLight(false, false);
  }
  if ((code == 0 || code == 1) && m_softKeyReceiver) {
    if (!BuildTraits::kGrey && m_controller) m_controller->ShowSoftKeyPressed(code, false);
    return CFirmwareEvent::Forward(event, m_softKeyReceiver);
  }
  if (!BuildTraits::kGrey && code >= 2 && IsCalibrating()) return true;
  if (m_overlay) {
    if (!m_revertRequested) return CFirmwareEvent::Forward(event, m_overlay);
    // The grey game's restart reloads the image as it is.
    RunRevert(!BuildTraits::kGrey);
  }
  if (!m_mouseMode) AdvanceKeySequence(code);
  ForwardKey(event, code);
  TestKeySequence();
  return true;
}

bool CSystem::ForwardKey(CFirmwareEvent* event, uint8_t code) {
  if (m_overlay) return CFirmwareEvent::Forward(event, m_overlay);
  if (!m_forwardKeys || !m_controller) return false;
  if (!BuildTraits::kGrey && SoftKeySlot(code) >= 0) return CFirmwareEvent::Forward(event, m_controller->GetNavigationScreen());
  return CFirmwareEvent::Forward(event, m_controller);
}

void CSystem::AdvanceKeySequence(uint8_t code) {
  // Soft keys 0 and 1 held arm the sequence for the blocks game, 7 and 8 for the cascade game.
  int pair = -1;
  if (m_softKeyHeld[0] && m_softKeyHeld[1]) {
    pair = kBlocksGame;
  } else if (m_softKeyHeld[2] && m_softKeyHeld[3]) {
    pair = kCascadeGame;
  }
  if (pair >= 0 && code == kKeySequence[m_sequencePosition]) {
    ++m_sequencePosition;
    if (kKeySequence[m_sequencePosition] == kSequenceEnd) {
      m_sequencePosition = 0;
      m_sequenceComplete = 1;
      m_chosenGame = pair;
    }
  } else if (!m_sequenceComplete) {
    m_sequencePosition = 0;
  }
}

void CSystem::TestKeySequence() {
  if (!m_controller || m_controller->GetMode() != BuildTraits::kModeUse || !m_sequenceComplete || AnySoftKeyHeld()) {
    return;
  }
  m_sequenceComplete = 0;
  if (m_backlightHeld && !m_overlay) {
    // The grey build holds off a calibration (step 0) while its game runs.
    m_calibrationStep = BuildTraits::kGrey ? 0 : -1;
    m_overlay = FirmwareScreens().CreateGame(m_chosenGame, m_root);
    m_controller->SetBatteryLevel(101);
  } else if (m_controller->IsBatteryLow()) {
    PlayErrorBeep();
  } else {
    CheckCalibration(true);
  }
}

// --- Pen ---

bool CSystem::OnPen(CFirmwareEvent* event) {
  auto* pen = static_cast<CPenEvent*>(event);
  if (IsCalibrating() && IsDisplayOn() && !m_overlay) {
    if (pen->IsDown()) {
      m_penX = pen->GetX();
      m_penY = pen->GetY();
      m_penPending = 1;
    } else if (m_penPending) {
      m_penPending = 0;
      Calibrate(m_penX, m_penY);
    }
  }
  if (pen->IsDown()) {
    WakeDisplay(true, true);
    return true;
  }
  WakeDisplay(false, false);
  if (m_overlay) {
    if constexpr (!BuildTraits::kGrey) CFirmwareEvent::Forward(event, m_overlay);
  } else if (m_revertRequested) {
    RunRevert();
  } else if (m_cleanUpRequested) {
    RunCleanUp();
  }
  return true;
}

// --- Timers ---

bool CSystem::OnTimer(uint32_t id) {
  if (BuildTraits::kGrey && id == kLcdLightTimerId) {
    // In the dark (the sensor below the threshold) the LCD light stays on.
    if (m_lcdLightTimer && GetLightSensorLevel() >= m_lightThreshold) {
      m_lcdLightTimer->Start(0);
      BackLight(false);
    }
    return true;
  }
  switch (id) {
    case kLcdTimerId:
      if (m_lcdHolds == 0) {
        if (m_lcdTimer) m_lcdTimer->Start(0);
        if constexpr (BuildTraits::kGrey) {
          if (m_lcdLightTimer) m_lcdLightTimer->Start(0);
          BackLight(false);
        }
        Display(false);
      }
      break;
    case kKeyLightTimerId:
      if (m_keyLightTimer) m_keyLightTimer->Start(0);
      ButtonBackLight(false);
      break;
    case kCalibrationTimerId:
      if (m_calibrationStep == 0) {
        Calibrate(0, 0);
      } else if ((m_calibrationStep == 1 || m_calibrationStep == 2) && m_calibrationTarget) {
        m_calibrationTarget->Show(!m_calibrationTarget->IsShown());
      }
      break;
    case kBlinkTimerId:
      BlinkAlarmIcon(true, false);
      break;
    case kBatteryTimerId:
      if (!m_overlay && m_controller) m_controller->SetBatteryLevel(GetBatteryLevel());
      break;
    case BuildTraits::kAlarmTimerId:
      OnAlarm();
      break;
    default:
      break;
  }
  return true;
}

// --- Answers of the System's boxes ---

bool CSystem::OnAnswer(uint8_t answer) {
  if (m_revertBoxOpen) {
    // Whatever the answer, the next tap reverts.
    m_revertBoxOpen = 0;
    DeleteErrorScreen();
    CloseOverlay();
    return true;
  }
  if (!m_mouseTexts[0]) return true;
  DeleteMouseModeTexts();
  if (answer != 0) {
    if constexpr (BuildTraits::kGrey) {
      BackLight(false);
    } else {
      WakeDisplay(false, false);
      HalReserved(0);
    }
    m_mouseMode = 1;
    Display(false);
    SetPenCapture(m_strokeTracker);
    if (m_strokeTracker) m_strokeTracker->Enable(true);
  }
  return true;
}

}  // namespace kestro::firmware
