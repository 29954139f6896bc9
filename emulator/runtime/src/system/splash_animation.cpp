// The intro animation and its tap catcher.

#include "kestro/runtime/splash_animation.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

// Plays a table of images and filled rectangles, one group of rows per timer event. StartAt holds
// the LCD time-out, puts a tap catcher over the area and creates the timer whose events drive
// HandleEvent. A touch or the end of the table leads to Finish, which releases what was held,
// deletes the animation and tells the listener how it ended. Started animations are also linked in
// a list, so that DeleteAll can reach them.
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint32_t kStepTimerId = 0;

// Head of a doubly linked list, newest first; g_liveCount changes together with it.
CSplashAnimation* g_live = nullptr;
int g_liveCount = 0;

}  // namespace

// A row holds a rectangle (left, top, right, bottom, colour), an image with its position, and the
// delay after it. A zero right and bottom means no rectangle. The last two rows have no delay, so
// one event draws both and ends the table.
const SplashStep kSplashTable[kSplashSteps] = {
    {0, 0, 0, 0, 0, "Valdane_Wordmark", 32, 83, 275},
    {0, 0, 0, 0, 0, "splash04", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash05", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash06", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash07", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash08", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash09", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash10", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash11", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash12", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash13", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash14", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash15", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash16", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash17", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash18", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash19", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash20", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash21", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash22", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash23", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash24", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash25", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash26", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash27", 50, 150, 55},
    {0, 0, 0, 0, 0, "splash31", 50, 150, 220},
    {0, 0, 0, 0, 0, "splash39", 50, 150, 550},
    {0, 0, 0, 0, 0, "Zoom-out0040", 0, 0, 55},
    {0, 0, 0, 0, 0, "Zoom-out0041", 0, 0, 55},
    {0, 0, 0, 0, 0, "Zoom-out0042", 0, 0, 55},
    {0, 309, 239, 319, kWhite, "Zoom-out0043", 0, 0, 55},
    {0, 258, 239, 308, kWhite, "Zoom-out0044", 0, 0, 55},
    {0, 206, 239, 257, kWhite, "Zoom-out0045", 0, 0, 55},
    {0, 155, 239, 205, kWhite, "Zoom-out0046", 0, 0, 55},
    {0, 104, 239, 154, kWhite, "Zoom-out0047", 0, 0, 55},
    {82, 0, 154, 8, kWhite, nullptr, 0, 0, 0},
    {0, 55, 239, 103, kWhite, "Zoom-out0048", 0, 9, 0},
};

CSplashAnimation::CSplashAnimation() = default;

CSplashAnimation::~CSplashAnimation() {
  if (m_live) {
    // Without a previous neighbour this is the head, so the head moves on to the next one.
    if (m_prevLive) {
      m_prevLive->m_nextLive = m_nextLive;
    } else {
      g_live = m_nextLive;
    }
    if (m_nextLive) m_nextLive->m_prevLive = m_prevLive;
    --g_liveCount;
  }
  delete m_stepTimer;
  delete m_tapCatcher;
}

int CSplashAnimation::LiveCount() { return g_liveCount; }

// Ends because each destructor takes its animation off the head of the list.
void CSplashAnimation::DeleteAll() {
  while (g_live) delete g_live;
}

void CSplashAnimation::Start(CWidget* root, int16_t x, int16_t y, int16_t width, int16_t height,
                             uint8_t colour) {
  m_nextStep = 0;
  StartAt(root, x, y, width, height, colour);
}

// Leaves m_nextStep alone, so play goes on from the current row; Start rewinds first. The flags
// and null tests let it be called again without holding, linking or creating twice.
void CSplashAnimation::StartAt(CWidget* root, int16_t x, int16_t y, int16_t width, int16_t height,
                               uint8_t colour) {
  CSystem* system = CSystem::Get();
  if (!m_holding) {
    if (system) system->EnableLcdTimeout(false);
    m_holding = 1;
  }
  if (!m_live) {
    m_live = 1;
    m_nextLive = g_live;
    m_prevLive = nullptr;
    if (g_live) g_live->m_prevLive = this;
    g_live = this;
    ++g_liveCount;
  }
  if (!m_tapCatcher) {
    m_tapCatcher = new CTapCatcher(root, x, y, width, height);
    m_tapCatcher->SetOwner(this);
    m_tapCatcher->Show(true);
    m_tapCatcher->SetEnabled(true);
    if (width != 0 && height != 0) {
      // The far edges are inclusive: x 0 and width 240 fill columns 0 to 239.
      LcdFillRect(x, y, static_cast<int16_t>(x + width - 1), static_cast<int16_t>(y + height - 1), colour);
    }
    // Only an animation over the whole screen stops the forwarding of keys; m_fullScreen makes
    // Finish turn it back on.
    if (width == GetScreenWidth() && height == GetScreenHeight()) {
      m_fullScreen = 1;
      if (system) system->SetForwardKeys(false);
    }
  }
  if (!m_stepTimer) m_stepTimer = new CTimer(this, 1, kStepTimerId);
}

bool CSplashAnimation::HandleEvent(CFirmwareEvent* event) {
  if (!event) return true;
  if (event->GetKind() == BuildTraits::kKindWidgetPen) {
    Finish(0);
    return true;
  }
  if (event->GetKind() != BuildTraits::kKindTimer) return true;

  // The wait before the next group: the first delay that is not 0 from here on.
  uint32_t period = 0;
  // At row 0 this finds 275. When only the final two rows are left it finds nothing and the period
  // stays 0.
  for (int i = m_nextStep; i < kSplashSteps; ++i) {
    if (kSplashTable[i].delay != 0) {
      period = kSplashTable[i].delay;
      break;
    }
  }
  // Started before drawing, so that the drawing does not come on top of the wait.
  if (m_stepTimer) m_stepTimer->Start(period);

  // This group: rows up to and including the first one with a delay.
  while (m_nextStep < kSplashSteps) {
    const SplashStep& row = kSplashTable[m_nextStep];
    ++m_nextStep;
    if (row.image) {
      CBitmap image(row.image);
      // An image that cannot be loaded is skipped, but the row's rectangle and delay still count.
      if (image.GetHandle() && image.GetWidth() > 0 && image.GetHeight() > 0) {
        LcdBlit(row.x, row.y, &image, 0, 0, static_cast<int16_t>(image.GetWidth() - 1),
                static_cast<int16_t>(image.GetHeight() - 1));
      }
    }
    // Drawn after the image, so it covers that strip of it.
    if (row.right != 0 || row.bottom != 0) LcdFillRect(row.left, row.top, row.right, row.bottom, row.colour);
    if (row.delay != 0) break;
  }
  // Finishing deletes the animation and its timer: nothing of it may be touched afterwards.
  if (m_nextStep >= kSplashSteps) Finish(1);
  return true;
}

// The value reports how it ended: 1 for the end of the table, 0 for a touch. Each hold is released
// only if this animation took it.
void CSplashAnimation::Finish(uint8_t value) {
  CSystem* system = CSystem::Get();
  if (m_holding && system) system->EnableLcdTimeout(true);
  m_holding = 0;
  if (m_fullScreen && system) system->SetForwardKeys(true);
  m_fullScreen = 0;
  delete m_stepTimer;
  m_stepTimer = nullptr;
  delete m_tapCatcher;
  m_tapCatcher = nullptr;
  // Copied to a local because the member is gone after the delete. The event goes out last, so the
  // listener finds the animation already removed.
  CEventHandler* listener = m_listener;
  delete this;
  if (listener) CFirmwareEvent::Send(new CSplashDoneEvent(0, value), listener);
}

// Whatever event arrives is turned into a pen event for the owner, which ends the animation. No
// member is used after the send.
bool CTapCatcher::HandleEvent(CFirmwareEvent* event) {
  (void)event;
  // The owner may delete this catcher while it handles the touch.
  if (IsEnabled()) CFirmwareEvent::Send(new CWidgetPenEvent(0, 0, 1, nullptr), GetOwner());
  return true;
}

}  // namespace kestro::firmware
