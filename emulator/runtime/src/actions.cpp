/*
 * Builds, compares and frees the actions of a configuration: aliases, IR codes, timers with two
 * entries, and beeps. An alias fetches its target's action list and names from the store while it
 * is constructed and frees them in its destructor. A timer starts with times just ahead of the
 * clock and receives its actions through the selected slot. ScheduleNextAlarm then reads the clock
 * itself, while MinutesToAlarm works from the weekday and minute passed in.
 */
#include "kestro/runtime/actions.h"

#include "kestro/firmware/hardware.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int32_t kSecondsPerDay = 86400;

}  // namespace

bool CAction::IsEqual(const CAction*) const { return false; }

// --- Aliases ---

CAliasAction::CAliasAction(CKVFStore* store, uint32_t device)
    : CAction(kActionAlias), m_device(device), m_aliasKind(kEntryDeviceAlias) {
  if (!store) return;
  m_targetList = store->ReadDeviceActions(device);
  m_deviceName = store->ReadDeviceName(device);
}

CAliasAction::CAliasAction(CKVFStore* store, uint32_t device, uint32_t button)
    : CAction(kActionAlias), m_device(device), m_button(button), m_aliasKind(kEntryButtonAlias) {
  if (!store) return;
  m_targetList = store->ReadButtonActions(button);
  m_targetName = store->ReadButtonLabel(button);
  m_deviceName = store->ReadDeviceName(device);
}

CAliasAction::CAliasAction(CKVFStore* store, uint32_t device, uint8_t key, uint32_t homeGroup)
    : CAction(kActionAlias), m_device(device), m_key(key), m_aliasKind(kEntryKeyAlias) {
  if (!store) return;
  // The device's own list for the key, when it stores one; else the home group's list for the
  // same key (an empty list stands in when the home group has none either).
  m_targetList = store->ReadKeyActions(device, key, false);
  // Taken before the fallback fills the list, because the label has to come from the same place as
  // the list: the device when it stores its own, the home group otherwise.
  bool own = m_targetList != nullptr;
  m_targetName = store->ReadKeyLabel(own ? device : homeGroup, key);
  if (!own) m_targetList = store->ReadKeyActions(homeGroup, key, true);
  m_deviceName = store->ReadDeviceName(device);
}

CAliasAction::~CAliasAction() {
  delete m_targetList;
  DeleteTextString(m_targetName);
  DeleteTextString(m_deviceName);
}

bool CAliasAction::IsEqual(const CAction* other) const {
  if (!other || other->GetKind() != kActionAlias) return false;
  const auto* alias = static_cast<const CAliasAction*>(other);
  if (alias->m_aliasKind != m_aliasKind || alias->m_device != m_device) return false;
  if (m_aliasKind == kEntryButtonAlias) return alias->m_button == m_button;
  if (m_aliasKind == kEntryKeyAlias) return alias->m_key == m_key;
  return true;
}

// --- IR codes ---

CIRCodeAction::CIRCodeAction(std::vector<uint8_t> code, CTextString* name, uint32_t recordOffset,
                             uint16_t word6, uint16_t word8, uint8_t byte11, uint8_t byte10)
    : CAction(kActionIRCode),
      m_name(name),
      m_recordOffset(recordOffset),
      m_code(std::move(code)),
      m_word6(word6),
      m_word8(word8),
      m_dbKey(static_cast<uint16_t>((byte10 << 8) | byte11)) {}

CIRCodeAction::~CIRCodeAction() { DeleteTextString(m_name); }

uint16_t CIRCodeAction::GetWord(size_t i) const {
  // A word needs both its bytes: with 5 bytes of code, index 1 reads bytes 2 and 3, while index 2
  // would need byte 5 and yields 0.
  if (2 * i + 1 >= m_code.size()) return 0;
  return static_cast<uint16_t>((m_code[2 * i] << 8) | m_code[2 * i + 1]);
}

// --- Timers ---

CTimerAction::CTimerAction(uint32_t recordOffset) : CAction(kActionTimer), m_recordOffset(recordOffset) {
  int today = GetWeekday();
  int minuteNow = static_cast<int>(GetTimeOfDay() / 60);
  for (int i = 0; i < 2; ++i) {
    // A minute past the end of the day is that minute of the next day.
    int minute = minuteNow + i + 1;
    int day = today;
    if (minute >= kMinutesPerDay) {
      minute -= kMinutesPerDay;
      day = (day + 1) % 7;
    }
    m_days[i] = static_cast<uint8_t>(1u << (day >= 0 && day < 7 ? day : 0));
    m_minutes[i] = static_cast<int16_t>(minute);
  }
}

CTimerAction::~CTimerAction() {
  delete m_entryAction[0];
  delete m_entryAction[1];
}

bool CTimerAction::SetSelectedAction(CAction* action) {
  CAction*& slot = m_entryAction[Sel()];
  bool had = slot != nullptr;
  // The timer owns its entry actions, so a replaced one is freed here; passing the pointer already
  // held must not delete it.
  if (slot != action) delete slot;
  slot = action;
  return had;
}

bool CTimerAction::ScheduleNextAlarm(bool first) const {
  int entry = first ? 0 : 1;
  uint8_t days = m_days[entry];
  // Without a day bit the search below would never end.
  if ((days & 0x7F) == 0) return false;
  int d = GetWeekday();
  if (d < 0 || d > 6) d = 0;
  int32_t now = static_cast<int32_t>(GetTimeOfDay());
  int32_t t = static_cast<int32_t>(m_minutes[entry]) * 60 - 1;  // one second before the minute
  if (t < now) d = (d + 1) % 7;
  while ((days & (1u << d)) == 0) d = (d + 1) % 7;
  // For minute 0, t is -1, so the search began tomorrow: on day 3 with bit 4 set, d becomes 4,
  // then steps back to 3 with t at 86399.
  if (t < 0) {  // minute 0: 23:59:59 of the day before
    t += kSecondsPerDay;
    d = (d + 6) % 7;
  }
  SetAlarm(static_cast<uint32_t>(d), static_cast<uint32_t>(t));
  return true;
}

int32_t CTimerAction::MinutesToAlarm(int entry, int weekday, int minute) const {
  uint8_t days = m_days[entry];
  if ((days & 0x7F) == 0 || !m_entryAction[entry]) return -1;
  int w = ((weekday % 7) + 7) % 7;
  // The week is laid out twice so that the search can run past its end. For day 1 at minute 540,
  // asked on day 3 at minute 600, r starts at 1380, the mask 0x102 shifts to 0x81, and four more
  // days bring a set bit to position 3, giving 7140.
  uint32_t mask = (static_cast<uint32_t>(days) << 7) | (days & 0x7Fu);
  int32_t r;
  if (minute < m_minutes[entry]) {
    r = m_minutes[entry] - minute;
  } else {
    r = m_minutes[entry] - minute + kMinutesPerDay;
    mask >>= 1;  // from tomorrow on
  }
  for (int guard = 0; (mask & (1u << w)) == 0 && guard < 14; ++guard) {
    r += kMinutesPerDay;
    mask >>= 1;
  }
  return r;
}

void CTimerAction::GetMinutesToAlarms(int weekday, int minute, int32_t* start, int32_t* stop) const {
  if (start) *start = MinutesToAlarm(0, weekday, minute);
  if (stop) *stop = MinutesToAlarm(1, weekday, minute);
}

// --- Beeps ---

CBeepAction::CBeepAction(uint32_t packed)
    : CAction(kActionBeep),
      m_frequency(static_cast<uint16_t>((packed >> 8) & 0xFFFF)),
      m_duration(static_cast<uint8_t>(packed >> 24)),
      m_volume(static_cast<uint8_t>(packed & 0xFF)) {}

// Inverse of the constructor: 0x05012C40 unpacks to duration 5, frequency 300 and volume 64, and
// packs back to the same word.
uint32_t CBeepAction::Pack() const {
  return m_volume | (static_cast<uint32_t>(m_frequency) << 8) | (static_cast<uint32_t>(m_duration) << 24);
}

}  // namespace kestro::firmware
