// The System object: construction and destruction, the exit routine, sounds, fonts, the time-outs
// of the LCD and the key light, the busy box, the alarm icon and mouse mode.

#include "kestro/runtime/system.h"

#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/sound.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/splash_animation.h"
#include "system_parts.h"

namespace kestro::firmware {

using namespace system_parts;

namespace {

// Builds the System object with its sounds, timers, texts, fonts and root frame, then starts a
// calibration or the first load; the destructor undoes this, users before the things they point
// at. The LCD and key light time-outs are governed by hold counts: input takes a hold, its end
// gives it back, and a time-out runs only while its count is zero. Takes and releases must
// therefore come in pairs. The wait box and the alarm icon hang on the root only while they are
// shown.
const char* const kVersionName = "COLOR V1.4";
const char* const kApplicationName = BuildTraits::kGrey ? "V5.0" : "V1.4";
const char* const kSystemVersion = "Sys V0.0 [00/00/0000 00:00]";

}  // namespace

// --- Creation and exit ---

void CreateSystem() {
  SetExitRoutine(DestroySystem);
  new CSystem();
}

void DestroySystem() {
  // The question comes first because the destructor deletes the store with the changes. Its result
  // is ignored, so the exit goes on even after a cancel.
  if (CSystem* system = CSystem::Get()) system->OfferToSave();
  CActionList::FreeShared();
  delete GetSystem();
}

CSystem* CSystem::Get() { return dynamic_cast<CSystem*>(GetSystem()); }

CSystem::CSystem() {
  // The base class has started the hardware layer.
  if constexpr (BuildTraits::kGrey) {
    m_scratch = new CBitmap(96, 300, nullptr);
    m_menuScratch = new CBitmap(88, 448, nullptr);
  } else {
    m_scratch = new CBitmap(97, 300, nullptr);
  }
  m_clicks[0] = new CSound(4000, 20, 4);
  m_clicks[1] = new CSound(4000, 20, 14);
  m_clicks[2] = new CSound(4000, 20, 40);
  m_attention = new CSound(3200, 500, 50);
  m_error = new CSound(100, 500, 50);
  // Period 0 leaves a timer stopped, and Start(0) is also the way to stop one later.
  // EnableLcdTimeout and HoldKeyLight give these timers their real periods.
  m_lcdTimer = new CTimer(this, 0, kLcdTimerId);
  if constexpr (BuildTraits::kGrey) m_lcdLightTimer = new CTimer(this, 0, kLcdLightTimerId);
  m_keyLightTimer = new CTimer(this, 0, kKeyLightTimerId);
  m_lcdTimeout = 0;
  m_keyLightTimeout = 0;

  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  GetBuildDate(&year, &month, &day, &hour, &minute, &second);
  std::snprintf(m_versionText, sizeof m_versionText, "%s [%02d/%02d/%04d %02d:%02d]", kVersionName, month, day,
                year, hour, minute);
  std::snprintf(m_applicationText, sizeof m_applicationText, "App %s [%02d/%02d/%04d %02d:%02d]",
                kApplicationName, month, day, year, hour, minute);
  if constexpr (BuildTraits::kGrey) {
    // The setup page shows the application's version and the system's.
    m_versionStrings[0] = new CTextString(m_applicationText);
    m_versionStrings[1] = new CTextString(kSystemVersion);
  } else {
    m_versionStrings[0] = new CTextString(m_versionText);
    m_versionStrings[1] = new CTextString(kSystemVersion);
    m_versionStrings[2] = new CTextString(m_applicationText);
    m_versionStrings[3] = new CTextString(kSystemVersion);
  }

  m_root = new CFrameWidget(nullptr, 0, 0, GetScreenWidth(), GetScreenHeight());
  m_root->SetColors(kWhite, kWhite, kWhite, kWhite);
  m_root->Show(true);
  m_strokeTracker = FirmwareScreens().CreateStrokeTracker();
  m_mouseMode = 0;
  m_lastEventTime = GetTimeOfDay();

  int count = CDeviceFont::GetCount();
  if (count < BuildTraits::kFontsNeeded) {
    // Without its fonts the System does nothing at all (HandleEvent answers false).
    EmuTrace("%d font(s) found, app needs %d\n", count, BuildTraits::kFontsNeeded);
    // The alarm icon, the blink timer and the wait box are not created on this path, so their
    // users test for null. m_fonts stays empty, which LoadConfiguration tests as well.
    return;
  }
  for (int i = 0; i < count; ++i) m_fonts.push_back(new CDeviceFont(i));
  SetWidgetSystem(this);

  m_alarmImage = new CBitmap("Alarm");
  if constexpr (BuildTraits::kGrey) {
    int16_t width = static_cast<int16_t>(m_alarmImage->GetWidth());
    m_alarmIcon = new CFrameWidget(nullptr, static_cast<int16_t>((GetScreenWidth() - width) / 2), 2, width,
                                   static_cast<int16_t>(m_alarmImage->GetHeight()));
    m_alarmLeftImage = new CBitmap("AlarmLeft");
    m_alarmRightImage = new CBitmap("AlarmRight");
  } else {
    m_alarmIcon = new CFrameWidget(nullptr, 111, 22, m_alarmImage->GetWidth(), m_alarmImage->GetHeight());
  }
  m_alarmIcon->SetImage(m_alarmImage);
  m_blinkTimer = new CTimer(this, 0, kBlinkTimerId);
  m_waitText = new CTextString("Please wait...");
  m_waitBox = new CFrameWidget(nullptr, 0, 0, 180, 40);
  m_waitBox->SetColors(kGrey, kGrey, kGrey, kGrey);
  // Leaves a border of 4 on each side: 4 + 172 + 4 = 180 and 4 + 32 + 4 = 40. The pointer is not
  // kept, as the frame goes with m_waitBox.
  auto* inner = new CFrameWidget(m_waitBox, 4, 4, 172, 32);
  inner->SetColors(kBlack, kBlack, kBlack, kWhite);
  inner->SetFont(GetFont(5));
  inner->SetText(m_waitText, kAlignCentre, 0);
  inner->Show(true);

  // The start hold keeps the LCD lit until the first load has completed, on whichever path.
  m_lcdHolds = 1;
  // LoadConfiguration takes a hold of its own and then gives back both: the count goes 1, 2, 1, 0,
  // and at 0 the time-out starts.
  m_startHoldPending = 1;
  Display(true);

  if (CheckCalibration(false)) return;  // the end of the calibration run loads the configuration
  // The grey build has no animation: its load shows the first view itself.
  LoadConfiguration(BuildTraits::kGrey);
  if (BuildTraits::kGrey || m_errorShown) return;
  auto* splash = new CSplashAnimation();
  // The animation's end comes back as an event, on which HandleEvent calls ShowFirstView; that is
  // why the load above was told not to.
  splash->SetListener(this);
  splash->Start(m_root, 0, 0, GetScreenWidth(), GetScreenHeight(), kWhite);
}

CSystem::~CSystem() {
  // A running animation goes without telling anyone.
  CSplashAnimation::DeleteAll();
  // A System that stopped for want of fonts never registered itself, so a registration that is not
  // its own is left alone.
  if (&WidgetSystem() == this) SetWidgetSystem(nullptr);
  // Nothing shown may point at what goes first.
  if (m_alarmIcon) m_alarmIcon->SetParent(nullptr, true);
  if (m_waitBox) m_waitBox->SetParent(nullptr, true);

  for (CSound*& s : m_clicks) {
    delete s;
    s = nullptr;
  }
  delete m_attention;
  delete m_error;
  for (CTextString*& t : m_versionStrings) {
    delete t;
    t = nullptr;
  }
  delete m_lcdTimer;
  delete m_keyLightTimer;
  delete m_lcdLightTimer;
  delete m_batteryTimer;
  delete m_blinkTimer;
  // DeleteControllerAndStore below deletes m_batteryTimer too; without the null it would be freed
  // twice.
  m_lcdTimer = m_keyLightTimer = m_lcdLightTimer = m_batteryTimer = m_blinkTimer = nullptr;
  ShowStartupScreens(false);

  delete m_overlay;
  m_overlay = nullptr;
  DeleteCalibrationScreen();
  // The pen capture must be given up before the tracker it may point at is deleted.
  if (m_mouseMode || GetPenCapture() == m_strokeTracker) SetPenCapture(nullptr);
  m_softKeyReceiver = nullptr;
  DeleteControllerAndStore();
  DeleteErrorScreen();
  delete m_strokeTracker;
  m_strokeTracker = nullptr;
  delete m_scratch;
  m_scratch = nullptr;
  delete m_menuScratch;
  m_menuScratch = nullptr;

  // Frames go before the images and texts they show; the root and the fonts come last.
  delete m_alarmIcon;
  m_alarmIcon = nullptr;
  delete m_waitBox;
  m_waitBox = nullptr;
  delete m_waitText;
  m_waitText = nullptr;
  delete m_alarmImage;
  m_alarmImage = nullptr;
  delete m_alarmLeftImage;
  m_alarmLeftImage = nullptr;
  delete m_alarmRightImage;
  m_alarmRightImage = nullptr;
  delete m_root;
  m_root = nullptr;
  for (CDeviceFont* f : m_fonts) delete f;
  m_fonts.clear();
  // The base class shuts the hardware layer down.
}

const CTextString* CSystem::GetVersionString(int index) const {
  return index >= 0 && index < kVersionStrings ? m_versionStrings[index] : nullptr;
}

// Null for an index out of range, and for every index when too few fonts were found.
CDeviceFont* CSystem::GetFont(int index) {
  return index >= 0 && index < static_cast<int>(m_fonts.size()) ? m_fonts[static_cast<size_t>(index)] : nullptr;
}

int CSystem::GetClockFormat() { return FirmwareScreens().GetClockFormat(); }

// --- Sounds ---

void CSystem::SetClicks(int16_t touchClick, int16_t keyClick) {
  m_touchClick = touchClick;
  m_keyClick = keyClick;
}

void CSystem::PlayTouchSound() {
  // Settings 1 to 3 pick m_clicks[0] to m_clicks[2]; 0 or any other value is silent.
  if (m_touchClick >= 1 && m_touchClick <= 3 && m_clicks[m_touchClick - 1]) m_clicks[m_touchClick - 1]->Play();
}

void CSystem::PlayKeySound() {
  if (m_keyClick >= 1 && m_keyClick <= 3 && m_clicks[m_keyClick - 1]) m_clicks[m_keyClick - 1]->Play();
}

void CSystem::PlayAttentionBeep() {
  if (m_attention) m_attention->Play();
}

void CSystem::PlayErrorBeep() {
  if (m_error) m_error->Play();
}

// --- Time-outs ---

void CSystem::EnableLcdTimeout(bool enable) {
  if (!enable) {
    // Only the first hold stops the timers; a later one finds them stopped already.
    if (m_lcdHolds == 0 && m_lcdTimer) m_lcdTimer->Start(0);
    if (m_lcdHolds == 0 && m_lcdLightTimer) m_lcdLightTimer->Start(0);
    ++m_lcdHolds;
    return;
  }
  // A release without a hold would leave the count below zero, and the time-out would never run
  // again: it changes nothing.
  if (m_lcdHolds <= 0) {
    m_lcdHolds = 0;
    return;
  }
  --m_lcdHolds;
  // With two holds the first release leaves 1 and the timers stay stopped; the second reaches 0
  // and starts the full time anew.
  if (m_lcdHolds != 0) return;
  if (IsDisplayOn() && m_lcdTimer) m_lcdTimer->Start(Milliseconds(m_lcdTimeout));
  if (m_lcdLightTimer && IsBackLightOn() && m_lcdLightTimeout > 0) {
    m_lcdLightTimer->Start(Milliseconds(m_lcdLightTimeout));
  }
}

// The grey build's LCD light after an activity: on when asked or when the room is dark, off when
// its time-out is 0 and nothing is held.
void CSystem::LightForActivity(bool light) {
  if (light) {
    BackLight(true);
  } else if (m_lcdLightTimeout == 0) {
    if (m_lcdActivity == 0) BackLight(false);
  } else if (GetLightSensorLevel() < m_lightThreshold) {
    BackLight(true);
  }
  // Stopped here so that the old period does not run out too soon; WakeDisplay then calls
  // EnableLcdTimeout, which can start it again once no hold is left.
  if (m_lcdLightTimer && m_lcdLightTimer->IsRunning()) m_lcdLightTimer->Start(0);
}

// A call with hold true needs a later one with false, as it adds to the LCD holds. m_lcdActivity
// counts these calls alone, while m_lcdHolds also counts loads and the start of a calibration.
void CSystem::WakeDisplay(bool hold, bool wake, bool light) {
  if constexpr (BuildTraits::kGrey) {
    if (hold) {
      ++m_lcdActivity;
    } else if (m_lcdActivity > 0) {
      --m_lcdActivity;
    }
  }
  if (wake && !IsDisplayOn()) {
    if (!m_mouseMode && m_controller && !m_errorShown) m_controller->UpdateClock();
    Display(true);
  }
  if constexpr (BuildTraits::kGrey) LightForActivity(light);
  // Comes last because a release starts the timers only if the display and its light are already
  // on.
  EnableLcdTimeout(!hold);
}

void CSystem::HoldKeyLight(bool press, bool light) {
  if (press) {
    ++m_keyLightHolds;
  } else if (m_keyLightHolds > 0) {
    --m_keyLightHolds;
  }
  if (light) {
    ButtonBackLight(true);
  } else if (m_keyLightTimeout == 0) {
    if (m_keyLightHolds == 0) ButtonBackLight(false);
  } else if (BuildTraits::kGrey && GetLightSensorLevel() < m_lightThreshold) {
    ButtonBackLight(true);
  }
  if (!m_keyLightTimer) return;
  // The time-out runs only with the light on and no key held. Releasing one of two keys leaves a
  // count of 1 and a stopped timer; releasing the second starts the whole period.
  if (!IsButtonBackLightOn() || m_keyLightHolds > 0) {
    m_keyLightTimer->Start(0);
  } else {
    m_keyLightTimer->Start(Milliseconds(m_keyLightTimeout));
  }
}

void CSystem::SetTimeouts(int16_t lcdSeconds, int16_t keyLightSeconds) {
  m_lcdTimeout = lcdSeconds;
  m_keyLightTimeout = keyLightSeconds;
  // A stopped timer stays stopped, because the LCD is held or dark; the new period applies at its
  // next start.
  if (m_lcdTimer && m_lcdTimer->IsRunning()) m_lcdTimer->Start(Milliseconds(m_lcdTimeout));
  if (m_keyLightTimeout <= 0) {
    ButtonBackLight(false);
  } else if (m_keyLightTimer && m_keyLightTimer->IsRunning()) {
    m_keyLightTimer->Start(Milliseconds(m_keyLightTimeout));
  }
}

void CSystem::SetTimeouts(int16_t lcdSeconds, int16_t lcdLightSeconds, int16_t keyLightSeconds) {
  m_lcdLightTimeout = lcdLightSeconds;
  SetTimeouts(lcdSeconds, keyLightSeconds);
  if (!BuildTraits::kGrey) return;
  if (m_lcdLightTimeout <= 0) {
    BackLight(false);
  } else if (m_lcdLightTimer && m_lcdLightTimer->IsRunning()) {
    m_lcdLightTimer->Start(Milliseconds(m_lcdLightTimeout));
  }
}

// --- Busy box, alarm icon, mouse mode ---

void CSystem::ShowPleaseWait(bool show, bool low) {
  if (!m_waitBox || !m_root) return;
  if (show) {
    m_waitBox->SetParent(m_root, true);
    // An x of 30 centres the box on a width of 240: 30 + 180 + 30.
    m_waitBox->MoveTo(30, low ? (BuildTraits::kGrey ? 200 : 230) : 140);
    m_waitBox->Show(true);
  } else if (m_waitBox->GetParent()) {
    m_waitBox->SetParent(nullptr, true);
  }
}

void CSystem::BlinkAlarmIcon(bool show, bool withoutTimer) {
  if (!m_alarmIcon) return;
  if (show) {
    CBitmap* picture = m_alarmImage;
    if (BuildTraits::kGrey && !withoutTimer) {
      // The blinking icon rocks: Alarm, AlarmLeft, Alarm, AlarmRight, one picture a call.
      if (m_alarmPhase == 1 && m_alarmLeftImage) picture = m_alarmLeftImage;
      if (m_alarmPhase == 3 && m_alarmRightImage) picture = m_alarmRightImage;
    }
    m_alarmIcon->SetImage(picture);
    // Only the first call attaches the icon and starts the timer; the calls that follow from
    // OnTimer every 500 ms just change the picture.
    if (!m_alarmShown) {
      m_alarmIcon->SetParent(m_root, true);
      m_alarmIcon->Show(true);
      m_alarmShown = 1;
      if (!withoutTimer && m_blinkTimer) m_blinkTimer->Start(500);
    }
    m_alarmPhase = static_cast<uint8_t>((m_alarmPhase + 1) % 4);
  } else if (m_alarmShown) {
    m_alarmIcon->SetParent(nullptr, true);
    m_alarmShown = 0;
    m_alarmPhase = 0;
    if (!withoutTimer && m_blinkTimer) m_blinkTimer->Start(0);
  }
}

void CSystem::SetMouseMode(bool on) {
  if (on) {
    // One question at a time: its texts stay until it is answered.
    if (m_mouseTexts[0] || !m_controller) return;
    m_mouseTexts[0] = new CTextString("In Mouse mode, LCD is off.");
    m_mouseTexts[1] = new CTextString("Use Backlight button");
    m_mouseTexts[2] = new CTextString("to turn LCD on.");
    m_mouseTexts[3] = new CTextString("Enter Mouse mode...");
    // The box only asks: mouse mode begins in OnAnswer, when the answer is not 0. The texts are
    // lent to the box, so they are freed there or after the controller has gone.
    m_controller->ShowMessageBox(GetFont(2), 3, 18, m_mouseTexts, m_mouseLinePositions, m_mouseTexts[3], this, 0,
                                 219, 120, 170);
    PlayAttentionBeep();
    return;
  }
  // The backlight key calls this on each press, so it must change nothing when the mode is off.
  if (!m_mouseMode) return;
  m_mouseMode = 0;
  SetPenCapture(nullptr);
  if (m_strokeTracker) m_strokeTracker->Enable(false);
  if (m_controller) m_controller->UpdatePageButtons();
}

// The nulls matter: m_mouseTexts[0] is also the sign that a question is open, and SetMouseMode
// would refuse the next one if it stayed set.
void CSystem::DeleteMouseModeTexts() {
  for (CTextString*& t : m_mouseTexts) {
    delete t;
    t = nullptr;
  }
}

}  // namespace kestro::firmware
