#include "kestro/emugrey/grey_status_area.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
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

GreyProgramState& GreyProgram() {
  static GreyProgramState state;
  return state;
}

void ResetGreyProgramState() { GreyProgram() = GreyProgramState(); }

CGreyStatusArea::CGreyStatusArea(CWidget* root, CEventHandler* owner)
    : m_root(root), m_clockText(m_clockChars), m_weekdayText(m_weekdayChars) {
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
}

CGreyStatusArea::~CGreyStatusArea() {
  delete m_weekdayFrame;
  delete m_clockFrame;
  delete m_bottomBar;  // and its two labels
}

bool CGreyStatusArea::WeekdayPlaced() const { return m_weekdayFrame->GetParent() != nullptr; }

void CGreyStatusArea::ShowClock(bool show, int section, bool modeMenuOpen) {
  if (show == m_clockShown) return;
  m_clockShown = show;
  if (!show || !(m_clockFormat & 1) || !m_root) {
    m_clockFrame->SetParent(nullptr, true);
    m_weekdayFrame->SetParent(nullptr, true);
    return;
  }
  const bool device = section == kGreySectionDevice;
  const int16_t x = modeMenuOpen ? (device ? 164 : 13) : (device ? 134 : 43);
  m_clockFrame->SetParent(m_root, true);
  m_clockFrame->MoveTo(x, 2);
  if (!modeMenuOpen && section == kGreySectionHome) {
    m_weekdayFrame->SetParent(m_root, true);
    m_weekdayFrame->MoveTo(13, 2);
    m_weekdayFrame->Show(true);
  }
  m_clockFrame->SetText(&m_clockText, WeekdayPlaced() ? kAlignLeft : kAlignCentre, 0);
  m_clockFrame->Show(true);
}

void CGreyStatusArea::UpdateClock(ISetupScreen* setup) {
  const int weekday = GetWeekday();
  const int minute = static_cast<int>(GetTimeOfDay() / 60);
  if (weekday != GreyProgram().lastWeekday) {
    GreyProgram().lastWeekday = weekday;
    FormatWeekday(m_weekdayChars, weekday);
    m_weekdayText.Recount();
    m_weekdayFrame->SetText(&m_weekdayText, kAlignCentre, 0);
    if (setup) setup->SetTime(weekday, minute);
  }
  if (minute == m_lastMinute && m_clockFormat == m_lastFormat) return;
  m_lastMinute = minute;
  m_lastFormat = m_clockFormat;
  FormatClock(m_clockChars, static_cast<int16_t>(minute), m_clockFormat);
  m_clockText.Recount();
  m_clockFrame->SetText(&m_clockText, WeekdayPlaced() ? kAlignLeft : kAlignCentre, 0);
  if (setup) setup->SetTime(weekday, minute);
}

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

}  // namespace kestro::firmware
