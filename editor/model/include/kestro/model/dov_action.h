#pragma once
// Actions: the steps a button, hard key or device runs from its action list. IR codes are shared by
// reference count (one code may be the entry of several lists); every other action belongs to exactly
// one list or timer slot and is deleted with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kestro/model/life_mark.h"
#include "kestro/model/ref_counted.h"

namespace kestro {

class CDovActionList;
class CDovButton;
class CDovDevice;
class CDovPanel;

enum class ActionKind : int32_t {
  None = 0,             // an empty file entry; never an action object
  IRCode = 1,
  ButtonAlias = 2,
  JumpTargetEntry = 3,  // the file's entry for a list's own jump target; never an action object
  Delay = 4,
  KeyAlias = 5,
  DeviceAlias = 6,
  Timer = 7,
  Beep = 8,
  Jump = 9,
};

// Where the remote goes after a list or a jump action: nowhere, a panel, or a special target.
// A target does not keep its panel alive; once the panel is destroyed the target is none.
class JumpTarget {
 public:
  static constexpr uint32_t kMouseMode = 0xFFFFFFFF;
  static constexpr uint32_t kScrollUp = 0xEEEEEEEE;
  static constexpr uint32_t kScrollDown = 0xDDDDDDDD;
  static constexpr uint32_t kBackward = 0xCCCCCCCC;  // models with jump actions only
  static constexpr uint32_t kForward = 0xBBBBBBBB;   // models with jump actions only

  JumpTarget() = default;
  JumpTarget(CDovPanel* panel);  // NOLINT: a panel is a target
  // One of the five special values; any other value gives no target.
  static JumpTarget Special(uint32_t value);
  // The user-visible name of a special value ("MOUSE MODE", ...); nullptr for other values.
  static const char* SpecialName(uint32_t value);

  bool IsNone() const { return GetPanel() == nullptr && special_ == 0; }
  bool IsPanel() const { return GetPanel() != nullptr; }
  bool IsSpecial() const { return special_ != 0; }
  CDovPanel* GetPanel() const { return panel_.get(); }
  uint32_t GetSpecial() const { return special_; }
  explicit operator bool() const { return !IsNone(); }
  bool operator==(const JumpTarget& o) const { return GetPanel() == o.GetPanel() && special_ == o.special_; }
  bool operator!=(const JumpTarget& o) const { return !(*this == o); }

 private:
  Watched<CDovPanel> panel_;
  uint32_t special_ = 0;
};

class CDovAction {
 public:
  virtual ~CDovAction() = default;
  CDovAction(const CDovAction&) = delete;
  CDovAction& operator=(const CDovAction&) = delete;

  ActionKind GetKind() const { return kind_; }
  // A new action equal to this one, owned by the caller (an IR code copy starts with count 0).
  virtual CDovAction* Clone() const = 0;
  // Whether running this action can lead to running the element (a button or a device); only aliases
  // answer true.
  virtual bool References(const void* element) const;

 protected:
  explicit CDovAction(ActionKind kind) : kind_(kind) {}

 private:
  ActionKind kind_;
};

// Gives up an action held by a list or timer slot: an IR code is released, any other action deleted.
// TakeAction is the matching step when an action is placed: an IR code gains a reference.
void TakeAction(CDovAction* action);
void GiveUpAction(CDovAction* action);

// An IR code and its record. The record lives in a fixed 1032-byte buffer of big-endian 16-bit words:
// format, carrier, once count, repeat count, then burst pairs (mark, space) or a preset's parameters.
class CDovIRCode : public CDovAction, public CRefCounted {
 public:
  static constexpr size_t kCodeBytes = 1032;
  static constexpr size_t kHeaderBytes = 8;
  static constexpr uint16_t kFormatRaw = 0x0000;
  static constexpr uint16_t kFormatRC5 = 0x5000;
  static constexpr uint16_t kFormatRC5x = 0x5001;
  static constexpr uint16_t kFormatRC6 = 0x6000;
  static constexpr uint16_t kFormatRC6A = 0x6001;
  static constexpr uint16_t kFormatRCA = 0x4000;
  static constexpr uint16_t kFormatDatabase = 0x8000;
  static constexpr uint16_t kGeneratedCarrier = 0x0073;
  // Ids of a code that does not come from an IR-code database.
  static constexpr uint16_t kNoDatabaseDevice = 0xFFFF;

  // `code` holds at least kCodeBytes bytes. When `bigEndian` is false its words are in this machine's
  // order and are converted (the header and at most 512 pair words). An empty `name` lets the names
  // come from the format word; a 0x6001 (RC6A) preset is then turned into burst pairs.
  CDovIRCode(const uint8_t* code, const std::string& name, bool bigEndian, uint16_t brandId = 0,
             uint16_t deviceId = kNoDatabaseDevice, uint8_t functionId = 0, uint8_t deviceTypeId = 0);
  // The same from a record of `size` bytes; bytes past it (and past kCodeBytes) read as zero.
  CDovIRCode(const uint8_t* code, size_t size, const std::string& name, bool bigEndian,
             uint16_t brandId = 0, uint16_t deviceId = kNoDatabaseDevice, uint8_t functionId = 0,
             uint8_t deviceTypeId = 0);

  // Name 1 (full; what lists show) when `full`, else name 0 (short; what the file stores).
  const std::string& GetName(bool full) const { return names_[full ? 1 : 0]; }
  // selector 0 or 1 sets that name, 2 both.
  void SetName(const std::string& name, int selector);

  uint8_t* GetCode() { return code_.data(); }
  const uint8_t* GetCode() const { return code_.data(); }
  uint16_t GetFormat() const;
  // (once + repeat) x 4 + 8 bytes, from the header; may exceed kCodeBytes for a damaged record.
  uint32_t GetSize() const;
  bool IsValid() const { return GetSize() <= kCodeBytes; }

  uint16_t GetBrandId() const { return brandId_; }
  uint16_t GetDeviceId() const { return deviceId_; }
  uint8_t GetFunctionId() const { return functionId_; }
  uint8_t GetDeviceTypeId() const { return deviceTypeId_; }

  // The quick checksum computed at construction (over the record, at most kCodeBytes).
  uint32_t GetChecksum() const { return checksum_; }
  bool IsEqual(const CDovIRCode& other) const;

  CDovAction* Clone() const override;
  CDovIRCode* CloneCode() const;

 private:
  void Init(const std::string& name, bool bigEndian);
  uint16_t Word(size_t i) const;
  void ConvertRC6A();
  uint32_t ComputeChecksum() const;

  uint16_t brandId_;
  uint16_t deviceId_;
  uint8_t functionId_;
  uint8_t deviceTypeId_;
  std::array<uint8_t, kCodeBytes> code_{};
  uint32_t checksum_ = 0;
  std::string names_[2];
};

// A reference to another list: a button's (kind 2), a device's hard key's (kind 5) or a device's own
// (kind 6). Targets are not kept alive; once the target is destroyed the alias has none. A button
// alias may be made without a target.
class CDovAlias : public CDovAction {
 public:
  explicit CDovAlias(CDovButton* button);
  CDovAlias(CDovDevice* device, int32_t key);
  explicit CDovAlias(CDovDevice* device);

  CDovButton* GetButton() const { return GetKind() == ActionKind::ButtonAlias ? button_.get() : nullptr; }
  // Completes a button alias made without a target (ignored for the other kinds).
  void SetButton(CDovButton* button);
  CDovDevice* GetDevice() const { return GetKind() == ActionKind::ButtonAlias ? nullptr : device_.get(); }
  int32_t GetKey() const { return key_; }
  // Kind 2: the panel that holds the target button (climbing its parents); otherwise nullptr.
  CDovPanel* GetButtonPanel() const;
  // The list this alias runs: the button's list, the device's key list or the device's own list.
  CDovActionList* GetTargetList() const;

  bool References(const void* element) const override;
  CDovAction* Clone() const override;

 private:
  Watched<CDovButton> button_;
  Watched<CDovDevice> device_;
  int32_t key_ = -1;
};

class CDovDelay : public CDovAction {
 public:
  explicit CDovDelay(uint32_t milliseconds) : CDovAction(ActionKind::Delay), delay_(milliseconds) {}
  uint32_t GetDelay() const { return delay_; }
  void SetDelay(uint32_t milliseconds) { delay_ = milliseconds; }
  CDovAction* Clone() const override { return new CDovDelay(delay_); }

 private:
  uint32_t delay_;
};

// A beep. Packed word: volume in bits 0-7, frequency in bits 8-23, duration / 10 in bits 24-31.
class CDovBeep : public CDovAction {
 public:
  CDovBeep(uint32_t frequency, uint32_t duration, uint32_t volume);
  explicit CDovBeep(uint32_t packed);
  void Set(uint32_t frequency, uint32_t duration, uint32_t volume);
  uint32_t GetFrequency() const { return frequency_; }
  uint32_t GetDuration() const { return duration_; }
  uint32_t GetVolume() const { return volume_; }
  uint32_t GetPacked() const;
  CDovAction* Clone() const override { return new CDovBeep(frequency_, duration_, volume_); }

 private:
  uint32_t frequency_ = 0;
  uint32_t duration_ = 0;
  uint32_t volume_ = 0;
};

class CDovJump : public CDovAction {
 public:
  explicit CDovJump(JumpTarget target) : CDovAction(ActionKind::Jump), target_(target) {}
  JumpTarget GetTarget() const { return target_; }
  void SetTarget(JumpTarget target) { target_ = target; }
  CDovAction* Clone() const override { return new CDovJump(target_); }

 private:
  JumpTarget target_;
};

// A timer: a start slot and a stop slot, each a time (minutes after midnight), a day mask (bit 0
// Monday ... bit 6 Sunday, bit 7 weekly) and an action it owns. Every slot operation takes `start`:
// true for the start slot.
class CDovTimerAction : public CDovAction {
 public:
  CDovTimerAction() : CDovAction(ActionKind::Timer) {}
  ~CDovTimerAction() override;

  void SetTime(int16_t minutes, bool start) { slots_[Index(start)].time = minutes; }
  int16_t Time(bool start) const { return slots_[Index(start)].time; }
  void SetDay(uint8_t mask, bool start) { slots_[Index(start)].day = mask; }
  uint8_t Day(bool start) const { return slots_[Index(start)].day; }
  // Replaces the slot's action (giving up the old one); the timer owns the new one.
  void SetAction(CDovAction* action, bool start);
  CDovAction* Action(bool start) const { return slots_[Index(start)].action; }

  CDovAction* Clone() const override;

 private:
  struct Slot {
    int16_t time = 0;
    uint8_t day = 0;
    CDovAction* action = nullptr;
  };
  static int Index(bool start) { return start ? 0 : 1; }

  Slot slots_[2];
};

}  // namespace kestro
