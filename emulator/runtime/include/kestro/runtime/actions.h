#pragma once
// The firmware's actions: the steps of an action list. Each has an in-memory kind:
//   0 alias (of a device, a button or a hard key), 1 IR code, 2 delay, 3 end marker (the row of a
//   list's jump target in the editor), 4 timer with two entries, 5 beep.
// The configuration store creates them from the 9-byte action entries of the image; a list owns its
// actions, a timer owns its two entry actions, an alias owns its own copy of the list it plays.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro::firmware {

class CActionList;
class CKVFStore;
class CTextString;

enum ActionKind : uint8_t {
  kActionAlias = 0,
  kActionIRCode = 1,
  kActionDelay = 2,
  kActionEndMarker = 3,
  kActionTimer = 4,
  kActionBeep = 5,
};

// Kinds of the 9-byte action entries of the image.
enum EntryKind : uint8_t {
  kEntryEmpty = 0,
  kEntryIRCode = 1,
  kEntryButtonAlias = 2,
  kEntryJump = 3,
  kEntryDelay = 4,
  kEntryKeyAlias = 5,
  kEntryDeviceAlias = 6,
  kEntryTimer = 7,
  kEntryBeep = 8,
};

// Special jump targets; they carry no device.
inline constexpr uint32_t kJumpMouseMode = 0xFFFFFFFF;
inline constexpr uint32_t kJumpScrollUp = 0xEEEEEEEE;
inline constexpr uint32_t kJumpScrollDown = 0xDDDDDDDD;
inline bool IsSpecialJump(uint32_t panel) {
  return panel == kJumpMouseMode || panel == kJumpScrollUp || panel == kJumpScrollDown;
}

class CAction {
 public:
  explicit CAction(uint8_t kind) : m_kind(kind) {}
  virtual ~CAction() = default;
  CAction(const CAction&) = delete;
  CAction& operator=(const CAction&) = delete;

  uint8_t GetKind() const { return m_kind; }
  // False unless a kind knows better.
  virtual bool IsEqual(const CAction* other) const;

 private:
  uint8_t m_kind;
};

// Plays another list: a device's own list (alias kind 6), a button's list (2) or a hard key's list
// (5). The constructors read the target list from the store; a list that cannot be read leaves the
// alias without one.
class CAliasAction : public CAction {
 public:
  // Device alias.
  CAliasAction(CKVFStore* store, uint32_t device);
  // Button alias.
  CAliasAction(CKVFStore* store, uint32_t device, uint32_t button);
  // Key alias: the device's list for the key; when the device stores none, the list (and label)
  // of the same key of the home group.
  CAliasAction(CKVFStore* store, uint32_t device, uint8_t key, uint32_t homeGroup);
  ~CAliasAction() override;

  bool IsEqual(const CAction* other) const override;

  CActionList* GetTargetList() const { return m_targetList; }
  CTextString* GetTargetName() const { return m_targetName; }
  CTextString* GetDeviceName() const { return m_deviceName; }
  uint32_t GetDevice() const { return m_device; }
  uint32_t GetButton() const { return m_button; }
  uint8_t GetKey() const { return m_key; }
  // The entry kind: 6 device, 2 button, 5 key alias.
  uint8_t GetAliasKind() const { return m_aliasKind; }

 private:
  CActionList* m_targetList = nullptr;
  CTextString* m_targetName = nullptr;
  CTextString* m_deviceName = nullptr;
  uint32_t m_device = 0;
  uint32_t m_button = 0;
  uint8_t m_key = 0;
  uint8_t m_aliasKind = 0;
};

class CIRCodeAction : public CAction {
 public:
  // Takes the code bytes (the record after its 12-byte head, big-endian words) and the name.
  CIRCodeAction(std::vector<uint8_t> code, CTextString* name, uint32_t recordOffset, uint16_t word6,
                uint16_t word8, uint8_t byte11, uint8_t byte10);
  ~CIRCodeAction() override;

  const uint8_t* GetCode() const { return m_code.data(); }
  size_t GetCodeSize() const { return m_code.size(); }
  CTextString* GetName() const { return m_name; }
  uint32_t GetRecordOffset() const { return m_recordOffset; }
  void SetRecordOffset(uint32_t offset) { m_recordOffset = offset; }
  uint16_t GetBrand() const { return m_word6; }
  uint16_t GetCodeSet() const { return m_word8; }
  uint8_t GetDbDeviceType() const { return static_cast<uint8_t>(m_dbKey >> 8); }
  uint8_t GetDbKey() const { return static_cast<uint8_t>(m_dbKey & 0xFF); }
  // The code's big-endian word i, 0 beyond the code.
  uint16_t GetWord(size_t i) const;

 private:
  CTextString* m_name;
  uint32_t m_recordOffset;
  std::vector<uint8_t> m_code;
  uint16_t m_word6;
  uint16_t m_word8;
  uint16_t m_dbKey;
};

class CDelayAction : public CAction {
 public:
  explicit CDelayAction(uint32_t milliseconds) : CAction(kActionDelay), m_milliseconds(milliseconds) {}
  uint32_t GetMilliseconds() const { return m_milliseconds; }
  void SetMilliseconds(uint32_t milliseconds) { m_milliseconds = milliseconds; }

 private:
  uint32_t m_milliseconds;
};

// The row of a list's jump target in the editor; one shared instance, never part of a list.
class CEndMarkerAction : public CAction {
 public:
  CEndMarkerAction() : CAction(kActionEndMarker) {}
};

// A timer with two entries, START (0) and STOP (1): each a day mask (bit 0 Monday to bit 6 Sunday,
// bit 7 weekly), a minute of the day and one action.
class CTimerAction : public CAction {
 public:
  // A new timer: both entries today, START at the next minute and STOP one minute later (a minute
  // past the end of the day moves to the next day).
  explicit CTimerAction(uint32_t recordOffset);
  ~CTimerAction() override;

  uint32_t GetRecordOffset() const { return m_recordOffset; }
  void SetRecordOffset(uint32_t offset) { m_recordOffset = offset; }
  // True selects START.
  void SelectEntry(bool first) { m_firstSelected = first ? 1 : 0; }
  bool IsFirstSelected() const { return m_firstSelected != 0; }
  uint8_t GetSelectedDays() const { return m_days[Sel()]; }
  void SetSelectedDays(uint8_t days) { m_days[Sel()] = days; }
  int16_t GetSelectedMinutes() const { return m_minutes[Sel()]; }
  void SetSelectedMinutes(int16_t minutes) { m_minutes[Sel()] = minutes; }
  CAction* GetSelectedAction() const { return m_entryAction[Sel()]; }
  // Replaces the entry's action (deleting the previous one); answers whether there was one.
  bool SetSelectedAction(CAction* action);
  uint32_t GetSelectedEntryRecord() const { return m_entryRecord[Sel()]; }
  void SetSelectedEntryRecord(uint32_t offset) { m_entryRecord[Sel()] = offset; }
  uint32_t GetLink() const { return m_link; }
  void SetLink(uint32_t link) { m_link = link; }

  // Arms the hardware layer's alarm one second before the next firing of the entry (true START);
  // false when the entry has no day.
  bool ScheduleNextAlarm(bool first) const;
  // Minutes from (weekday 0 Monday, minute of the day) to the next firing of each entry; -1 for an
  // entry without a day or without an action.
  void GetMinutesToAlarms(int weekday, int minute, int32_t* start, int32_t* stop) const;

 private:
  int Sel() const { return m_firstSelected ? 0 : 1; }
  int32_t MinutesToAlarm(int entry, int weekday, int minute) const;

  uint32_t m_recordOffset;
  uint32_t m_entryRecord[2] = {0, 0};
  uint8_t m_firstSelected = 1;
  uint8_t m_days[2] = {0, 0};
  int16_t m_minutes[2] = {0, 0};
  CAction* m_entryAction[2] = {nullptr, nullptr};
  uint32_t m_link = 0;
};

class CBeepAction : public CAction {
 public:
  // The packed form: volume | frequency << 8 | duration (10 ms units) << 24.
  explicit CBeepAction(uint32_t packed);
  uint32_t Pack() const;
  uint16_t GetFrequency() const { return m_frequency; }
  uint8_t GetDuration() const { return m_duration; }  // 10 ms units
  uint32_t GetDurationMs() const { return m_duration * 10u; }
  uint8_t GetVolume() const { return m_volume; }

 private:
  uint16_t m_frequency;
  uint8_t m_duration;
  uint8_t m_volume;
};

}  // namespace kestro::firmware
