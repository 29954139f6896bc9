// The System object: loading and reloading the configuration, the first view, the still splash,
// the save question, the error screens, overlays, revert and the memory clean-up screen.

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/sound.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "system_parts.h"

namespace kestro::firmware {

using namespace system_parts;

namespace {

void CompactStore(CKVFStore& store, CSlider* progress, CFrameWidget* marker) { store.CleanUp(progress, marker); }

StoreCleanUpRoutine g_cleanUp = CompactStore;

constexpr int16_t kErrorLineY[CSystem::kErrorLines] = {30, 70, 140, 170};
constexpr int kErrorLineFont[CSystem::kErrorLines] = {4, 4, 1, 1};

void DrawNamedImage(const char* name, int16_t x, int16_t y) {
  CBitmap image(name);
  if (!image.GetHandle() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  LcdBlit(x, y, &image, 0, 0, static_cast<int16_t>(image.GetWidth() - 1), static_cast<int16_t>(image.GetHeight() - 1));
}

CFrameWidget* WhiteFrame(CWidget* parent, int16_t x, int16_t y, int16_t w, int16_t h) {
  auto* frame = new CFrameWidget(parent, x, y, w, h);
  frame->SetColors(kWhite, kWhite, kWhite, kBlack);
  return frame;
}

}  // namespace

void SetStoreCleanUpRoutine(StoreCleanUpRoutine routine) { g_cleanUp = routine ? routine : CompactStore; }

// --- Loading ---

void CSystem::ShowSplash() {
  if constexpr (BuildTraits::kGrey) {
    ShowStartupScreens(true);
    return;
  }
  LcdFillRect(0, 77, 239, 295, kWhite);
  DrawNamedImage("Valdane_Wordmark", 32, 83);
  DrawNamedImage("splash39", 50, 150);
}

void CSystem::ShowStartupScreens(bool show) {
  if (!show) {
    delete m_startupScreen;  // with the picture frames
    m_startupScreen = nullptr;
    for (CBitmap*& b : m_startupImages) {
      delete b;
      b = nullptr;
    }
    return;
  }
  if (m_startupScreen || !m_root) return;
  static const char* const kNames[3] = {"StartupT", "StartupM", "StartupB"};
  m_startupScreen = WhiteFrame(m_root, 0, 0, GetScreenWidth(), GetScreenHeight());
  m_startupScreen->Show(true);
  // Each picture centred in its third of the screen.
  const int third = GetScreenHeight() / 3;
  for (int i = 0; i < 3; ++i) {
    m_startupImages[i] = new CBitmap(kNames[i]);
    int width = m_startupImages[i]->GetWidth();
    int height = m_startupImages[i]->GetHeight();
    auto* frame = new CFrameWidget(m_startupScreen, static_cast<int16_t>((GetScreenWidth() - width) / 2),
                                   static_cast<int16_t>(third * i + (third - height) / 2),
                                   static_cast<int16_t>(width), static_cast<int16_t>(height));
    frame->SetImage(m_startupImages[i]);
    frame->Show(true);
  }
}

void CSystem::DeleteController() {
  delete m_controller;
  m_controller = nullptr;
  // The controller's boxes went with it, and so the texts the System lent them.
  m_revertBoxOpen = 0;
  for (CTextString*& t : m_revertTexts) {
    delete t;
    t = nullptr;
  }
  DeleteMouseModeTexts();
}

void CSystem::DeleteControllerAndStore() {
  DeleteController();
  delete m_store;
  m_store = nullptr;
  delete m_batteryTimer;
  m_batteryTimer = nullptr;
}

void CSystem::LoadConfiguration(bool showFirstView) {
  if (m_fonts.empty()) return;
  // The load holds the LCD time-out itself, so that every path (first load, calibration, reload,
  // revert, clean-up, end of a game) leaves the count where it found it.
  EnableLcdTimeout(false);
  ShowSplash();
  if (m_controller || m_store) DeleteControllerAndStore();
  // An error screen of the previous load goes too.
  DeleteErrorScreen();

  m_store = new CKVFStore();
  m_controller = FirmwareScreens().CreateUserInterface(m_root, m_store);
  m_errorShown = 0;

  int code = m_store->Validate(m_controller);
  if (code != CKVFStore::kErrorNone) {
    ShowConfigurationError(code);
    m_errorShown = 1;
  } else if (showFirstView) {
    ShowFirstView();
  }

  m_started = 1;
  if constexpr (BuildTraits::kGrey) ShowStartupScreens(false);
  if (m_clicks[2]) m_clicks[2]->Play();
  SleepMs(200);
  if (m_clicks[2]) m_clicks[2]->Play();

  EnableLcdTimeout(true);
  // The hold taken at construction ends with the first load.
  if (m_startHoldPending) {
    m_startHoldPending = 0;
    EnableLcdTimeout(true);
  }
}

void CSystem::ShowFirstView() {
  // Only a store that loaded has a first view (a reload may have ended on an error meanwhile).
  if (!m_controller || !m_store || m_errorShown) return;
  m_controller->CreateScreens();
  if constexpr (!BuildTraits::kGrey) LcdFillRect(0, 77, 240, 296, kWhite);
  m_controller->CreateSetupScreen();
  if (!m_started) m_controller->SetBatteryLevel(100);

  bool lastShown = false;
  for (int section = 0; section < CKVFStore::kSections; ++section) {
    CItemList* list = m_store->GetDeviceList(section);
    if (!list) continue;
    ListPosition pos = list->GetHeadPosition();
    while (pos) {
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      if (!device) continue;
      if (section == 1 && !lastShown) {
        m_controller->SetLastShown(device, device->GetCurrentPanel());
        lastShown = true;
      }
      if (device->IsVisible() && !device->IsSkipped()) m_controller->AddDevice(device);
    }
  }
  delete m_batteryTimer;
  m_batteryTimer = new CTimer(this, 1000, kBatteryTimerId);
}

bool CSystem::OfferToSave() {
  IEmuHost* host = GetEmuHost();
  if (!m_store || !m_store->IsModified() || m_store->IsSaveAnswered() || !host) return true;
  bool save = host->AskSaveChanges();
  while (save) {
    std::string error;
    if (m_store->Save(&error)) break;
    switch (host->AskSaveAgain(error)) {
      case IEmuHost::SaveAgain::kYes:
        break;
      case IEmuHost::SaveAgain::kNo:
        save = false;
        break;
      case IEmuHost::SaveAgain::kCancel:
        return false;
    }
  }
  m_store->SetSaveAnswered();
  return true;
}

// --- Error screens ---

void CSystem::ShowConfigurationError(int code) {
  // The grey build knows codes 1 to 4; anything else is a damaged file.
  constexpr int kLastCode = BuildTraits::kGrey ? 4 : 5;
  static const char* const kLines[][kErrorLines] = {
      {"Configuration file", "corrupted", nullptr, nullptr},
      {"Can't open", "configuration file", nullptr, nullptr},
      {"Configuration", "file error", nullptr, nullptr},
      {"No configuration", "file found", nullptr, nullptr},
      {"Invalid configuration", "file version", nullptr, nullptr},
      {"Invalid", "Software version", "Please download the", "correct software."},
  };
  DeleteErrorScreen();
  int row = code >= 1 && code <= kLastCode ? code : 0;
  for (int i = 0; i < kErrorLines; ++i) {
    if (kLines[row][i]) m_errorLines[i] = new CTextString(kLines[row][i]);
  }
  ShowErrorScreen(code);
}

void CSystem::ShowErrorScreen(int code) {
  if (!m_root) return;
  // A screen shown before (the controller may report a damaged panel) is replaced.
  for (CFrameWidget*& f : m_errorLineFrames) {
    delete f;
    f = nullptr;
  }
  delete m_errorScreen;
  m_errorScreen = WhiteFrame(m_root, 0, 0, GetScreenWidth(), GetScreenHeight());
  m_errorScreen->Show(true);

  if ((BuildTraits::kGrey || code != 5) && m_store && m_store->CanRevert() && m_controller && !m_revertBoxOpen) {
    m_revertTexts[0] = new CTextString("Revert will restart Kestro");
    m_revertTexts[1] = new CTextString("with the original configuration.");
    m_revertTexts[2] = new CTextString("Revert...");
    m_controller->ShowMessageBox(GetFont(1), 2, 18, m_revertTexts, m_revertLinePositions, m_revertTexts[2], this, 40,
                                 179, 80, -100);
    m_revertBoxOpen = 1;
  }
  for (int i = 0; i < kErrorLines; ++i) {
    if (!m_errorLines[i]) continue;
    CFrameWidget* frame = WhiteFrame(m_root, 0, kErrorLineY[i], GetScreenWidth(), 40);
    frame->SetFont(GetFont(kErrorLineFont[i]));
    frame->SetText(m_errorLines[i], kAlignCentre, 0);
    frame->Show(true);
    m_errorLineFrames[i] = frame;
  }
  KeepAwake(true);
}

void CSystem::DeleteErrorScreen() {
  for (CFrameWidget*& f : m_errorLineFrames) {
    delete f;
    f = nullptr;
  }
  delete m_errorScreen;
  m_errorScreen = nullptr;
  for (CTextString*& t : m_errorLines) {
    delete t;
    t = nullptr;
  }
  // The revert box's texts go only once its box is closed (or its controller gone).
  if (!m_revertBoxOpen) {
    for (CTextString*& t : m_revertTexts) {
      delete t;
      t = nullptr;
    }
  }
}

// --- Overlay, revert and clean-up ---

void CSystem::CloseOverlay() {
  if (m_overlay) {
    ShowSplash();
    CWidget* overlay = m_overlay;
    m_overlay = nullptr;
    delete overlay;
    m_calibrationStep = -1;
    LoadConfiguration(true);
    return;
  }
  m_revertRequested = 1;
  ShowPleaseWait(true, false);
}

void CSystem::RunRevert(bool revert) {
  m_revertRequested = 0;
  ShowSplash();
  if (m_overlay) {
    CWidget* overlay = m_overlay;
    m_overlay = nullptr;
    delete overlay;
    m_calibrationStep = -1;
  }
  // Also when a game was open: the request was a revert, and a reload alone would not give it.
  if (revert && m_store) m_store->Revert();
  // The notice goes even when there was nothing to revert.
  ShowPleaseWait(false, false);
  LoadConfiguration(true);
}

void CSystem::RunCleanUp() {
  m_cleanUpRequested = 0;
  CFrameWidget* screen = WhiteFrame(m_root, 0, 0, GetScreenWidth(), GetScreenHeight());
  CTextString text("Memory clean-up in progress...");
  CFrameWidget* line = WhiteFrame(screen, 0, 60, 240, 30);
  line->SetFont(GetFont(1));
  line->SetText(&text, kAlignCentre, 0);
  line->Show(true);
  auto* progress = new CSlider(screen, 81, 220, 0, false);
  progress->Show(true);
  auto* marker = new CFrameWidget(screen, 60, 226, 10, 10);
  marker->SetColors(kBlack, kBlack, kBlack, kBlack);
  marker->Show(true);
  screen->Show(true);

  DeleteController();
  HalReserved(0);
  if (g_cleanUp && m_store) g_cleanUp(*m_store, progress, marker);
  delete screen;
  LoadConfiguration(true);
}

}  // namespace kestro::firmware
