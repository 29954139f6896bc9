/*
 * Builds and updates the grey screen's fixed top and bottom widgets: clock and weekday, transmit
 * icon, battery icon, mode button, page buttons and counter, and the two key labels. The
 * constructor makes them once, and later calls only fill, move, show or detach them. A widget with
 * a null parent is off the screen, so the parent pointer doubles as the "placed" flag for weekday,
 * battery and page buttons. Texts are formatted into member buffers that the frames point to. The
 * clock and battery calls remember what was last asked for and return early when nothing changes.
 */
#include "kestro/emugrey/grey_status_area.h"

#include <string>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/emugrey/grey_controller_parts.h"

namespace kestro::firmware {
namespace {

constexpr int kLabelFont = 1;

CFrameWidget* MakeFrame(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t fill,
                        uint8_t text) {
  auto* frame = new CFrameWidget(parent, x, y, width, height);
  frame->SetColors(fill, fill, fill, text);
  return frame;
}

}  // namespace

// The state is a function-local static, built on first use and shared by successive status areas,
// so it outlives each of them.
GreyProgramState& GreyProgram() {
  static GreyProgramState state;
  return state;
}

void ResetGreyProgramState() { GreyProgram() = GreyProgramState(); }

// The clock, weekday, page buttons, counter and battery icon start without a parent and stay off
// the screen until a later call places them. The text members are built over the character
// buffers, so rewriting a buffer must be followed by Recount and SetText.
CGreyStatusArea::CGreyStatusArea(CWidget* root, CEventHandler* owner)
    : m_root(root), m_counterText(m_counterChars), m_clockText(m_clockChars), m_weekdayText(m_weekdayChars) {
  m_topFrame = MakeFrame(root, 0, 0, 240, 77, 3, 3);
  m_topFrame->SetEnabled(true);
  m_topFrame->SetOwner(owner);
  for (int i = 0; i < 4; ++i) {
    const std::string name = "Transmit" + std::to_string(i);
    m_transmitImages[i] = new CBitmap(name.c_str());
  }
  m_transmitIcon = new CFrameWidget(m_topFrame, 110, 9, 20, 16);
  m_transmitIcon->SetImage(m_transmitImages[0]);
  m_bottomBar = MakeFrame(root, 0, 302, 240, 18, 2, 2);
  m_bottomBar->SetEnabled(true);
  m_bottomBar->SetOwner(owner);
  m_labels[0].frame = MakeFrame(m_bottomBar, 47, 0, 50, 18, 2, 0);
  m_labels[1].frame = MakeFrame(m_bottomBar, 143, 0, 50, 18, 2, 0);
  for (Label& label : m_labels) label.frame->Show(true);
  m_clockFrame = MakeFrame(nullptr, 0, 0, 60, 20, 3, 0);
  m_clockFrame->SetFont(WidgetSystem().GetFont(kLabelFont));
  m_weekdayFrame = MakeFrame(nullptr, 0, 0, 28, 20, 3, 0);
  m_weekdayFrame->SetFont(WidgetSystem().GetFont(kLabelFont));
  const char* buttonNames[6] = {"ModeButton", "MemButton", "Up0", "Up1", "Down0", "Down1"};
  for (int i = 0; i < 6; ++i) m_buttonImages[i] = new CBitmap(buttonNames[i]);
  // Each of the two button states gets the same image for released and pressed, so a press does
  // not change its look. SelectState chooses which state the following SetImage calls fill; state
  // 1, the ModeButton image, is left selected.
  m_modeButton = new CStateButton(root, 100, 300, 40, 20, false);
  m_modeButton->SelectState(0);
  m_modeButton->SetImage(0, m_buttonImages[1]);
  m_modeButton->SetImage(1, m_buttonImages[1]);
  m_modeButton->SelectState(1);
  m_modeButton->SetImage(0, m_buttonImages[0]);
  m_modeButton->SetImage(1, m_buttonImages[0]);
  m_modeButton->SetId(3);
  m_modeButton->SetTag(3);
  m_modeButton->SetEnabled(true);
  m_modeButton->SetOwner(owner);
  auto pageButton = [owner](CBitmap* released, CBitmap* pressed, uint32_t id) {
    auto* button = new CStateButton(nullptr, 0, 0, released->GetWidth(), released->GetHeight(), false);
    button->SetImage(0, released);
    button->SetImage(1, pressed);
    button->SetId(id);
    button->SetTag(id);
    button->SetEnabled(true);
    button->SetOwner(owner);
    return button;
  };
  m_upButton = pageButton(m_buttonImages[2], m_buttonImages[3], 1);
  m_downButton = pageButton(m_buttonImages[4], m_buttonImages[5], 2);
  m_pageCounter = MakeFrame(nullptr, 0, 0, 42, 18, 2, 0);
  m_pageCounter->SetFont(WidgetSystem().GetFont(kLabelFont));
  m_batteryImages[0] = new CBitmap("Battery0");
  m_batteryImages[1] = new CBitmap("Battery1");
  m_batteryIcon = new CFrameWidget(nullptr, 0, 0, 22, 15);
  m_batteryIcon->SetImage(m_batteryImages[0]);
}

// The page counter may be a child of the bottom bar, which deletes its children, so it must go
// before the bar. Images are deleted only after the widgets that show them.
CGreyStatusArea::~CGreyStatusArea() {
  delete m_pageCounter;
  delete m_downButton;
  delete m_upButton;
  delete m_modeButton;
  for (CBitmap* image : m_buttonImages) delete image;
  delete m_batteryIcon;
  for (CBitmap* image : m_batteryImages) delete image;
  delete m_weekdayFrame;
  delete m_clockFrame;
  delete m_bottomBar;  // and its two labels
  delete m_topFrame;   // and the transmit icon
  for (CBitmap* image : m_transmitImages) delete image;
}

bool CGreyStatusArea::WeekdayPlaced() const { return m_weekdayFrame->GetParent() != nullptr; }

void CGreyStatusArea::ShowClock(bool show, int section, bool modeMenuOpen) {
  // A repeated request returns before section and menu are looked at, so moving a clock that is
  // already shown needs a hide first. The flag is also set when bit 0 of the format keeps the
  // clock off the screen.
  if (show == m_clockShown) return;
  m_clockShown = show;
  if (!show || !(m_clockFormat & 1) || !m_root) {
    m_clockFrame->SetParent(nullptr, true);
    m_weekdayFrame->SetParent(nullptr, true);
    return;
  }
  const bool device = section == kGreySectionDevice;
  // In the home section the weekday takes columns 13 to 40 (13 + 28 - 1) and the clock follows at
  // 43. With the mode menu open the weekday is left out and the clock moves to 13.
  const int16_t x = modeMenuOpen ? (device ? 164 : 13) : (device ? 134 : 43);
  m_clockFrame->SetParent(m_root, true);
  m_clockFrame->MoveTo(x, 2);
  if (!modeMenuOpen && section == kGreySectionHome) {
    m_weekdayFrame->SetParent(m_root, true);
    m_weekdayFrame->MoveTo(13, 2);
    m_weekdayFrame->Show(true);
  }
  // The weekday must be placed or left out before this, because the alignment depends on it: left
  // beside the weekday, centred when alone.
  m_clockFrame->SetText(&m_clockText, WeekdayPlaced() ? kAlignLeft : kAlignCentre, 0);
  m_clockFrame->Show(true);
}

void CGreyStatusArea::UpdateClock(ISetupScreen* setup) {
  const int weekday = GetWeekday();
  const int minute = static_cast<int>(GetTimeOfDay() / 60);
  // The last weekday is program state and may already match for a new status area whose own buffer
  // is still unwritten; m_weekdayWritten forces that first write.
  if (weekday != GreyProgram().lastWeekday || !m_weekdayWritten) {
    GreyProgram().lastWeekday = weekday;
    m_weekdayWritten = true;
    FormatWeekday(m_weekdayChars, weekday);
    m_weekdayText.Recount();
    m_weekdayFrame->SetText(&m_weekdayText, kAlignCentre, 0);
    if (setup) setup->SetTime(weekday, minute);
  }
  // The format is compared too, so switching it rewrites the clock within the same minute.
  if (minute == m_lastMinute && m_clockFormat == m_lastFormat) return;
  m_lastMinute = minute;
  m_lastFormat = m_clockFormat;
  FormatClock(m_clockChars, static_cast<int16_t>(minute), m_clockFormat);
  m_clockText.Recount();
  m_clockFrame->SetText(&m_clockText, WeekdayPlaced() ? kAlignLeft : kAlignCentre, 0);
  if (setup) setup->SetTime(weekday, minute);
}

void CGreyStatusArea::AnimateIRIcon(bool on, bool held, bool step) {
  if (!on) {
    m_transmitIcon->Show(false);
    if (m_shortTimer) m_shortTimer->Start(0);
    return;
  }
  // A step advances the frame before drawing. A fresh start shows frame 0, then steps through 1,
  // 2, 3, 0. A held start shows 3 and then stores 2, so the first step shows 3 again before going
  // on to 0.
  if (step)
    m_transmitFrame = (m_transmitFrame + 1) % 4;
  else
    m_transmitFrame = held ? 3 : 0;
  m_transmitIcon->SetImage(m_transmitImages[m_transmitFrame]);
  m_transmitIcon->Show(true);
  if (m_shortTimer && !m_shortTimer->IsRunning()) m_shortTimer->Start(200);
  if (held && !step) m_transmitFrame = 2;
}

void CGreyStatusArea::ShowModeButton(bool show) { m_modeButton->Show(show); }

// The macro section mirrors the layout: counter at 194 and arrows at 4, elsewhere counter at 4 and
// arrows at 194. The counter is 42 wide, so at 4 it ends at column 45, just before the left key
// label at 47.
void CGreyStatusArea::PlacePageButtons(int section, bool tryMode, bool counter, bool up, bool down) {
  const bool macro = section == kGreySectionMacro;
  auto place = [](CWidget* widget, CWidget* parent, bool wanted, int16_t x, int16_t y) {
    if (!wanted || !parent) {
      widget->SetParent(nullptr, true);
      return;
    }
    if (widget->GetParent() != parent) widget->SetParent(parent, true);
    widget->MoveTo(x, y);
    widget->Show(true);
  };
  place(m_pageCounter, m_bottomBar, counter, macro ? 194 : 4, 0);
  place(m_downButton, m_root, down, macro ? 4 : 194, 296);
  place(m_upButton, m_root, up && !tryMode, macro ? 4 : 194, 0);
}

void CGreyStatusArea::SetPageCounter(int page, int pages, bool brackets) {
  FormatFraction(m_counterChars, static_cast<int16_t>(page), static_cast<int16_t>(pages), brackets);
  m_counterText.Recount();
  m_pageCounter->SetText(&m_counterText, kAlignCentre, 0);
}

void CGreyStatusArea::InitBattery(int level, bool modeMenuOpen) {
  // Only level 0 counts as low. Clearing m_batteryShown first keeps ShowBatteryIcon from returning
  // early.
  m_batteryLow = level == 0;
  if (level <= 0) {
    m_batteryShown = false;
    ShowBatteryIcon(true, modeMenuOpen);
  }
}

void CGreyStatusArea::SetBatteryLevel(int level, bool modeMenuOpen, ISetupScreen* setup,
                                      const std::function<void()>& exhausted) {
  if (setup) setup->SetBatteryLevel(level);
  // The low mark has a wide hysteresis: it is set at 0 and cleared only above 100. For levels 0,
  // 50, 101 the icon appears at 0, stays at 50 and goes at 101. The callback runs once per drop,
  // while the mark is still unset.
  if (!m_batteryLow && level == 0) {
    if (exhausted) exhausted();
    m_batteryLow = true;
  } else if (m_batteryLow && level > 100) {
    m_batteryLow = false;
  } else {
    return;
  }
  // Both changes ask for "show"; after a recovery the cleared low mark sends ShowBatteryIcon down
  // its detaching branch.
  m_batteryShown = false;
  ShowBatteryIcon(true, modeMenuOpen);
}

void CGreyStatusArea::ShowBatteryIcon(bool show, bool modeMenuOpen) {
  // The menu state only matters when the request changes, so swapping the image for an opened or
  // closed mode menu takes a hide and a new show.
  if (show == m_batteryShown) return;
  m_batteryShown = show;
  if (show && m_batteryLow && m_root) {
    m_batteryIcon->SetImage(m_batteryImages[modeMenuOpen ? 1 : 0]);
    m_batteryIcon->SetParent(m_root, true);
    m_batteryIcon->MoveTo(108, 5);
    m_batteryIcon->Show(true);
    if (m_blinkTimer && !m_blinkTimer->IsRunning()) m_blinkTimer->Start(500);
    return;
  }
  m_batteryIcon->SetParent(nullptr, true);
  // While m_lowMemory is set the blink timer is left as it is.
  if (m_blinkTimer && !m_lowMemory) m_blinkTimer->Start(0);
}

void CGreyStatusArea::BlinkTick() {
  // Blinking toggles visibility only; the parent stays, so the icon still counts as placed in its
  // dark phase.
  if (m_batteryLow && m_batteryIcon->GetParent()) m_batteryIcon->Show(!m_batteryIcon->IsShown());
}

// The label keeps the caller's pointer, so the text must live as long as it is shown or saved. A
// null text shows the empty string but is stored as null. The left label is aligned right and the
// right one left, so both lean towards the mode button.
void CGreyStatusArea::SetKeyLabel(bool left, const CTextString* text, CDeviceFont* font) {
  Label& label = m_labels[left ? 0 : 1];
  if (text) {
    if (!font) font = WidgetSystem().GetFont(kLabelFont);
    label.frame->SetFont(font);
  }
  label.frame->SetText(const_cast<CTextString*>(text ? text : &m_empty), left ? kAlignRight : kAlignLeft, 0);
  label.text = text;
  label.font = font;
}

// There is one saved slot per label. Saving also blanks the label, so a second save without a
// restore between them overwrites the slot with the blank.
void CGreyStatusArea::SaveKeyLabels(bool save, bool left, bool right) {
  const bool selected[2] = {left, right};
  for (int i = 0; i < 2; ++i) {
    if (!selected[i]) continue;
    Label& label = m_labels[i];
    if (save) {
      label.savedText = label.text;
      label.savedFont = label.font;
      SetKeyLabel(i == 0, nullptr, nullptr);
    } else {
      SetKeyLabel(i == 0, label.savedText, label.savedFont);
    }
  }
}

// Texts are matched by pointer, not by content. The saved slot is updated as well, so a later
// restore does not bring the old pointer back.
void CGreyStatusArea::ReplaceLabelText(const CTextString* old, const CTextString* text) {
  for (int i = 0; i < 2; ++i) {
    Label& label = m_labels[i];
    if (label.savedText == old) label.savedText = text;
    if (label.text == old) SetKeyLabel(i == 0, text, label.font);
  }
}

}  // namespace kestro::firmware
