// The System object: the touch calibration run.

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/system.h"
#include "system_parts.h"

namespace kestro::firmware {

using namespace system_parts;

namespace {

// Runs the touch calibration as a state machine on m_calibrationStep: -1 builds the screen, 0
// shows the first target, 1 takes the top left tap and 2 the bottom right one. CheckCalibration
// starts it; after that pen releases and the run's timer call Calibrate again. An accepted pair of
// points or a cancel ends the run, while a refused pair starts it over. The screen, its images and
// its texts live only as long as the run.
enum CalibrationText { kTopLeftText, kBottomRightText, kFailedText, kCancelText, kGuideText1, kGuideText2 };
enum CalibrationImage { kPanelImage, kTopLeftImage, kBottomRightImage };

CFrameWidget* TextFrame(CWidget* parent, int16_t x, int16_t y, int16_t w, int16_t h, CDeviceFont* font,
                        CTextString* text, int32_t align = kAlignCentre) {
  auto* frame = new CFrameWidget(parent, x, y, w, h);
  frame->SetColors(kWhite, kWhite, kWhite, kBlack);
  frame->SetFont(font);
  frame->SetText(text, align, 0);
  frame->Show(true);
  return frame;
}

}  // namespace

bool CSystem::CheckCalibration(bool force) {
  if (IsCalibrating()) return false;
  // Read even for a forced run, because the flag decides whether that run may be cancelled.
  m_settingsLoaded = FirmwareScreens().LoadSettings() ? 1 : 0;
  if (!force && m_settingsLoaded) return false;
  EnableLcdTimeout(false);
  Calibrate(0, 0);
  EnableLcdTimeout(true);
  return true;
}

void CSystem::CancelCalibration() {
  if (!IsCalibrating() || !m_settingsLoaded) return;
  m_calibrationCancelled = 1;
  // Step 2 with the flag set goes straight to the end, so the zeros passed below are never applied
  // as a point.
  m_calibrationStep = 2;
  Calibrate(0, 0);
}

void CSystem::Calibrate(int16_t x, int16_t y) {
  if (!m_root) return;
  if (m_calibrationStep == -1) {
    // The order must match CalibrationText, whose values index m_calibrationTexts.
    static const char* const kTexts[6] = {"Touch TOP LEFT corner",   "Touch BOTTOM RIGHT corner",
                                          "CALIBRATION FAILED",      "Cancel",
                                          "Refer to User Guide for", "directions on calibration."};
    for (int i = 0; i < 6; ++i) m_calibrationTexts[i] = new CTextString(kTexts[i]);
    m_calibrationScreen = new CFrameWidget(m_root, 0, 0, GetScreenWidth(), GetScreenHeight());
    m_calibrationScreen->SetColors(kWhite, kWhite, kWhite, kBlack);
    m_calibrationScreen->Show(true);
    TextFrame(m_calibrationScreen, 0, 40, 240, 20, GetFont(1), m_calibrationTexts[kGuideText1]);
    TextFrame(m_calibrationScreen, 0, 60, 240, 20, GetFont(1), m_calibrationTexts[kGuideText2]);
    m_calibrationImages[kPanelImage] = new CBitmap("Panel5");
    m_calibrationImages[kTopLeftImage] = new CBitmap("TopLeft");
    m_calibrationImages[kBottomRightImage] = new CBitmap("BotRight");
    m_calibrationPrompt = new CFrameWidget(m_calibrationScreen, 6, 160, 228, 38);
    m_calibrationPrompt->SetImage(m_calibrationImages[kPanelImage]);
    m_calibrationPrompt->SetColors(kWhite, kWhite, kWhite, kBlack);
    m_calibrationPrompt->SetFont(GetFont(1));
    m_calibrationPrompt->Show(true);
    m_calibrationTarget = new CFrameWidget(m_calibrationScreen, 0, 0, 16, 16);
    if (m_settingsLoaded) {
      // Above hard keys 0 and 1, which cancel the run.
      if constexpr (BuildTraits::kGrey) {
        TextFrame(m_calibrationScreen, 47, 302, 50, 18, GetFont(1), m_calibrationTexts[kCancelText], kAlignRight);
        TextFrame(m_calibrationScreen, 143, 302, 50, 18, GetFont(1), m_calibrationTexts[kCancelText], kAlignLeft);
      } else {
        TextFrame(m_calibrationScreen, 65, 300, 50, 18, GetFont(1), m_calibrationTexts[kCancelText]);
        TextFrame(m_calibrationScreen, 125, 300, 50, 18, GetFont(1), m_calibrationTexts[kCancelText]);
      }
    }
    m_calibrationTimer = new CTimer(this, 0, kCalibrationTimerId);
    SetCalibrationMode(true);
    // The switch follows at once, so this same call also shows the first target and moves on to
    // step 1.
    m_calibrationStep = 0;
  }

  switch (m_calibrationStep) {
    case 0:
      m_calibrationCancelled = 0;
      // OnTimer shows and hides the target at this pace during steps 1 and 2. After a failure this
      // also replaces the 2000 ms period.
      m_calibrationTimer->Start(500);
      m_calibrationPrompt->SetText(m_calibrationTexts[kTopLeftText], kAlignCentre, 0);
      m_calibrationTarget->MoveTo(0, 0);
      m_calibrationTarget->SetImage(m_calibrationImages[kTopLeftImage]);
      m_calibrationTarget->Show(true);
      m_calibrationStep = 1;
      break;
    case 1:
      m_calibrationFirstX = x;
      m_calibrationFirstY = y;
      // Hidden before the move, so that the old image is not seen in the new place; the next timer
      // event shows it again.
      m_calibrationTarget->Show(false);
      // The 16 by 16 target ends exactly in the corner: 224 + 16 = 240 and 304 + 16 = 320.
      m_calibrationTarget->MoveTo(224, 304);
      m_calibrationTarget->SetImage(m_calibrationImages[kBottomRightImage]);
      m_calibrationPrompt->SetText(m_calibrationTexts[kBottomRightText], kAlignCentre, 0);
      m_calibrationStep = 2;
      break;
    case 2: {
      bool cancelled = m_calibrationCancelled != 0;
      if (!cancelled && !ApplyCalibration(m_calibrationFirstX, m_calibrationFirstY, x, y)) {
        PlayErrorBeep();
        m_calibrationTarget->Show(false);
        m_calibrationPrompt->SetText(m_calibrationTexts[kFailedText], kAlignCentre, 0);
        // The next timer event starts over.
        m_calibrationTimer->Start(2000);
        // A tap during the notice starts over too, and its point is not used.
        m_calibrationStep = 0;
        break;
      }
      if (cancelled) {
        SetCalibrationMode(false);
      } else {
        PlayAttentionBeep();
        FirmwareScreens().SaveSettings();
        SyncVolume();
      }
      DeleteCalibrationScreen();
      m_calibrationStep = -1;
      // No controller means the run came before the first load, which the constructor left to this
      // place; otherwise the configuration is still loaded.
      if (!m_controller) {
        LoadConfiguration(true);
      } else {
        m_controller->RedrawModeIndicator();
      }
      break;
    }
    default:
      break;
  }
}

// The destructor calls this too, with or without a run open, and deleting null does nothing. The
// frames go before the images and texts they show.
void CSystem::DeleteCalibrationScreen() {
  delete m_calibrationTimer;
  m_calibrationTimer = nullptr;
  delete m_calibrationScreen;  // with the prompt, the target and the text frames
  m_calibrationScreen = nullptr;
  m_calibrationPrompt = nullptr;
  m_calibrationTarget = nullptr;
  for (CBitmap*& b : m_calibrationImages) {
    delete b;
    b = nullptr;
  }
  for (CTextString*& t : m_calibrationTexts) {
    delete t;
    t = nullptr;
  }
  // A pen still down at this moment must not count as a tap of a later run when it is lifted.
  m_penPending = 0;
}

}  // namespace kestro::firmware
