#pragma once
// What the setup screens of both builds share: the images and texts a screen makes for its pages,
// the spinner that last received a select event, the revert question's texts, and the step of a
// click setting.

#include <cstdint>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

// Images and texts made on request, all deleted together (Clear, or the end of the object).
class CSetupResources {
 public:
  CSetupResources() = default;
  ~CSetupResources() { Clear(); }
  CSetupResources(const CSetupResources&) = delete;
  CSetupResources& operator=(const CSetupResources&) = delete;

  CBitmap* Image(const char* name) {
    m_images.push_back(new CBitmap(name));
    return m_images.back();
  }
  // The text is a view on `text`, which must outlive it (a literal or a buffer of the screen).
  CTextString* Text(const char* text) {
    m_texts.push_back(new CTextString(text));
    return m_texts.back();
  }
  void Clear() {
    for (CBitmap* image : m_images) delete image;
    for (CTextString* text : m_texts) delete text;
    m_images.clear();
    m_texts.clear();
  }

 private:
  std::vector<CBitmap*> m_images;
  std::vector<CTextString*> m_texts;
};

// The widget (a spinner) that last received a select event; the hard keys go on to it.
class CSpinnerSelection {
 public:
  CWidget* Get() const { return m_selected; }
  // The previous one is told it is deselected; with `select` the target becomes the selected one
  // and is told so.
  void Select(CWidget* target, bool select) {
    if (m_selected) {
      CWidget* previous = m_selected;
      m_selected = nullptr;
      CFirmwareEvent::Send(new CSelectEvent(previous, 0), previous);
    }
    if (select && target) {
      m_selected = target;
      CFirmwareEvent::Send(new CSelectEvent(target, 1), target);
    }
  }
  void Deselect() { Select(nullptr, false); }
  // Without telling it (its widgets are being deleted).
  void Forget() { m_selected = nullptr; }
  // A key event for the selected widget; false without one.
  bool ForwardKey(CFirmwareEvent* event) { return m_selected && CFirmwareEvent::Forward(event, m_selected); }

 private:
  CWidget* m_selected = nullptr;
};

// The four lines and the title of the revert question, at heights 20, 40, 70 and 90.
class CRevertQuestion {
 public:
  static constexpr int kLines = 4;
  CRevertQuestion() = default;
  ~CRevertQuestion() { Free(); }
  CRevertQuestion(const CRevertQuestion&) = delete;
  CRevertQuestion& operator=(const CRevertQuestion&) = delete;

  void Make() {
    static const char* const kTexts[kLines + 1] = {"Revert will restart Kestro", "with the original configuration.",
                                                   "All changes made to the original", "configuration will be lost.",
                                                   "Revert..."};
    Free();
    for (int i = 0; i <= kLines; ++i) m_texts[i] = new CTextString(kTexts[i]);
  }
  void Free() {
    for (CTextString*& text : m_texts) {
      delete text;
      text = nullptr;
    }
  }
  CTextString** Lines() { return m_texts; }
  CTextString* Title() { return m_texts[kLines]; }
  const int16_t* Positions() const { return m_positions; }

 private:
  CTextString* m_texts[kLines + 1] = {};
  int16_t m_positions[kLines] = {20, 40, 70, 90};
};

// The next click of the touch or key click (0 silent, 1 to 3), handed to the System, which plays
// it.
inline void StepClickSetting(CSettingsBlock& settings, bool keyClick) {
  const Setting setting = keyClick ? Setting::kKeyClick : Setting::kTouchClick;
  settings.Set(setting, (settings.Get(setting) + 1) % 4);
  CSystem* system = CSystem::Get();
  if (!system) return;
  system->SetClicks(static_cast<int16_t>(settings.Get(Setting::kTouchClick)),
                    static_cast<int16_t>(settings.Get(Setting::kKeyClick)));
  if (keyClick) {
    system->PlayKeySound();
  } else {
    system->PlayTouchSound();
  }
}

// The clock's two spinners: the controller's clock moves them; a value event of either sets the
// hardware's clock (the time spinner counts minutes of the day). Answers whether the sender was one
// of them.
inline void ShowClockInSpinners(CSpinner* time, CSpinner* weekday, int weekdayValue, int minuteOfDay) {
  if (time) time->SetValue(minuteOfDay, false);
  if (weekday) weekday->SetValue(weekdayValue, false);
}

inline bool SetClockFromSpinner(const CWidget* sender, CSpinner* time, CSpinner* weekday) {
  if (sender && sender == weekday) {
    SetWeekday(weekday->GetValue());
    return true;
  }
  if (sender && sender == time) {
    SetTimeOfDay(static_cast<uint32_t>(time->GetValue()) * 60);
    return true;
  }
  return false;
}

}  // namespace kestro::firmware
