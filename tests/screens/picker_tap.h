#pragma once
// A tap on a row of a picker whose listener puts the picker away within the choice the picker
// reports, with a look at the picker from a caller that is still on the stack when the listener
// returns.

#include <gtest/gtest.h>

#include <cstdint>

#include "firmware/support/test_host.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/screens/menu_screen.h"

namespace kestro::test {

struct PickerTap {
  bool reported = false;       // the picker reported a device (not a drop or a roll-up)
  bool rowDuringEvent = false; // the pressed row was still there once the listener had returned
  bool rowAfterEvent = false;  // the pressed row was still there once the pen-down event was over
  // What the picker and its row held once the listener had returned: the rows, the row's device.
  int items = -1;
  uint32_t rowDevice = 0;
};

// Stands between the picker and its listener. Once the listener has returned from a reported
// device it reads the picker and the pressed row again, as a caller of the picker's own event
// does: a picker freed within that event is read after free here (the sanitizer build stops).
class ReturningListener : public firmware::CEventHandler {
 public:
  ReturningListener(firmware::CMenuScreen& picker, firmware::CStateButton& row, PickerTap& tap)
      : m_picker(picker), m_row(row), m_listener(picker.GetReceiver()), m_tap(tap) {}

  bool HandleEvent(firmware::CFirmwareEvent* event) override {
    const bool device = event->GetKind() == firmware::BuildTraits::kKindMenu &&
                        static_cast<firmware::CMenuEvent*>(event)->GetValue() > 2;
    const bool used = firmware::CFirmwareEvent::Forward(event, m_listener);
    if (device) {
      m_tap.reported = true;
      // The row is released as the pen's target only when it is deleted.
      m_tap.rowDuringEvent = firmware::GetPenTarget() == &m_row;
      m_tap.items = m_picker.GetItemCount();
      m_tap.rowDevice = m_row.GetTag();
    }
    return used;
  }

 private:
  firmware::CMenuScreen& m_picker;
  firmware::CStateButton& m_row;
  firmware::CEventHandler* m_listener;
  PickerTap& m_tap;
};

// Taps the picker's row `index` (pen down, then up) through the host.
inline PickerTap TapPickerRow(TestHost& host, firmware::CMenuScreen& picker, int index) {
  PickerTap tap;
  firmware::CStateButton* row = picker.GetItemButton(index);
  if (!row) {
    ADD_FAILURE() << "no row " << index << " in the picker";
    return tap;
  }
  ReturningListener between(picker, *row, tap);
  firmware::CEventHandler* listener = picker.GetReceiver();
  picker.SetReceiver(&between);
  const auto x = static_cast<int16_t>((row->GetLeft() + row->GetRight()) / 2);
  const auto y = static_cast<int16_t>((row->GetTop() + row->GetBottom()) / 2);
  host.Touch(x, y, true);
  tap.rowAfterEvent = firmware::GetPenTarget() == row;
  // A picker still there answers its own listener again.
  if (tap.rowAfterEvent) picker.SetReceiver(listener);
  host.Touch(x, y, false);
  return tap;
}

}  // namespace kestro::test
