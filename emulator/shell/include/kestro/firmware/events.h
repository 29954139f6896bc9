#pragma once
// Events and event handlers. Everything that happens in the firmware reaches the code that reacts to
// it as an event object handed synchronously to an event handler; there is no queue. The sender
// creates the event on the heap and gives it to CFirmwareEvent::Send, which owns it from then on and
// deletes it when the handler returns. Pointers inside a payload are not owned by the event.

#include <cstdint>

#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

class CFirmwareEvent;
class CWidget;

class CEventHandler {
 public:
  virtual ~CEventHandler() = default;
  // True when the handler used the event. A handler that does not know a kind answers false.
  virtual bool HandleEvent(CFirmwareEvent* event) = 0;
};

class CFirmwareEvent {
 public:
  virtual ~CFirmwareEvent() = default;
  virtual uint8_t GetKind() const = 0;

  // Delivers the event to the handler, deletes it and answers what the handler answered. A null
  // handler traces the attempt and answers false; a null event (one that could not be made) is
  // delivered to nobody and answers false.
  static bool Send(CFirmwareEvent* event, CEventHandler* handler);
  // Passes the event being handled on to another handler without deleting it (the outer Send
  // deletes it). A null handler traces the attempt and answers false.
  static bool Forward(CFirmwareEvent* event, CEventHandler* handler);
};

// Kind 0: a hard key (0 to 9, 100 the pick-up sensor) or a character typed on the PC.
class CKeyEvent : public CFirmwareEvent {
 public:
  CKeyEvent(uint8_t code, uint8_t state) : code_(code), state_(state) {}
  uint8_t GetKind() const override { return BuildTraits::kKindKey; }
  uint8_t GetCode() const { return code_; }
  uint8_t GetState() const { return state_; }  // 1 pressed, 0 released
  bool IsPressed() const { return state_ != 0; }

 private:
  uint8_t code_;
  uint8_t state_;
};

// Kind 1: the pen, in absolute LCD coordinates (a release sent to the pressed widget carries 0, 0).
class CPenEvent : public CFirmwareEvent {
 public:
  CPenEvent(int16_t x, int16_t y, uint8_t state) : x_(x), y_(y), state_(state) {}
  uint8_t GetKind() const override { return BuildTraits::kKindPen; }
  int16_t GetX() const { return x_; }
  int16_t GetY() const { return y_; }
  uint8_t GetState() const { return state_; }  // 1 pen down, 0 pen up
  bool IsDown() const { return state_ != 0; }

 private:
  int16_t x_;
  int16_t y_;
  uint8_t state_;
};

// Kind 2: a state button's selection changed.
class CButtonEvent : public CFirmwareEvent {
 public:
  CButtonEvent(uint8_t value, CWidget* sender) : value_(value), sender_(sender) {}
  uint8_t GetKind() const override { return BuildTraits::kKindButton; }
  uint8_t GetValue() const { return value_; }
  CWidget* GetSender() const { return sender_; }

 private:
  uint8_t value_;
  CWidget* sender_;
};

// Kind 3: a widget was touched; x and y relative to the sender's top-left corner. The origin flag is
// 0 for a touched widget and 1 for an event the navigation screen makes from one of its bar buttons.
class CWidgetPenEvent : public CPenEvent {
 public:
  CWidgetPenEvent(int16_t x, int16_t y, uint8_t state, CWidget* sender, uint8_t origin = 0)
      : CPenEvent(x, y, state), sender_(sender), origin_(origin) {}
  uint8_t GetKind() const override { return BuildTraits::kKindWidgetPen; }
  CWidget* GetSender() const { return sender_; }
  uint8_t GetOrigin() const { return origin_; }

 private:
  CWidget* sender_;
  uint8_t origin_;
};

// Kind 5: a timer of the receiver expired.
class CTimerEvent : public CFirmwareEvent {
 public:
  explicit CTimerEvent(uint32_t id) : id_(id) {}
  uint8_t GetKind() const override { return BuildTraits::kKindTimer; }
  uint32_t GetTimerId() const { return id_; }

 private:
  uint32_t id_;
};

// Kind 6: IR learning ended.
class CLearnResultEvent : public CFirmwareEvent {
 public:
  explicit CLearnResultEvent(uint8_t success) : success_(success) {}
  uint8_t GetKind() const override { return BuildTraits::kKindLearnResult; }
  uint8_t GetSuccess() const { return success_; }

 private:
  uint8_t success_;
};

// Kind 7: one byte for the System (nothing sends it).
class CByteEvent : public CFirmwareEvent {
 public:
  explicit CByteEvent(uint8_t value) : value_(value) {}
  uint8_t GetKind() const override { return BuildTraits::kKindByte; }
  uint8_t GetValue() const { return value_; }

 private:
  uint8_t value_;
};

// Kind 8: the alarm timer expired.
class CAlarmEvent : public CFirmwareEvent {
 public:
  uint8_t GetKind() const override { return BuildTraits::kKindAlarm; }
};

// Kind 9: the device woke for an alarm (nothing sends it).
class CAlarmWakeEvent : public CFirmwareEvent {
 public:
  uint8_t GetKind() const override { return BuildTraits::kKindAlarmWake; }
};

// Kind 10 (grey 11): a mode was chosen in the mode menu.
class CModeEvent : public CFirmwareEvent {
 public:
  explicit CModeEvent(uint32_t mode) : mode_(mode) {}
  uint8_t GetKind() const override { return BuildTraits::kKindMode; }
  uint32_t GetMode() const { return mode_; }

 private:
  uint32_t mode_;
};

// Kind 11: a tab of the navigation screen changed state.
class CNavigationEvent : public CButtonEvent {
 public:
  CNavigationEvent(uint8_t value, CWidget* sender) : CButtonEvent(value, sender) {}
  uint8_t GetKind() const override { return BuildTraits::kKindNavigation; }
};

// Kind 13: the RF/IR settings screen chose a channel character.
class CChannelEvent : public CFirmwareEvent {
 public:
  CChannelEvent(uint8_t set, uint8_t value) : set_(set), value_(value) {}
  uint8_t GetKind() const override { return BuildTraits::kKindChannel; }
  uint8_t GetSet() const { return set_; }
  uint8_t GetValue() const { return value_; }

 private:
  uint8_t set_;
  uint8_t value_;
};

// Kind 14 (grey 12): a spinner's value changed.
class CValueEvent : public CFirmwareEvent {
 public:
  explicit CValueEvent(CWidget* spinner) : spinner_(spinner) {}
  uint8_t GetKind() const override { return BuildTraits::kKindValue; }
  CWidget* GetSpinner() const { return spinner_; }

 private:
  CWidget* spinner_;
};

// Kind 15 (grey 13): select (1) or deselect (0) a widget.
class CSelectEvent : public CFirmwareEvent {
 public:
  CSelectEvent(CWidget* target, uint8_t selected) : target_(target), selected_(selected) {}
  uint8_t GetKind() const override { return BuildTraits::kKindSelect; }
  CWidget* GetTarget() const { return target_; }
  uint8_t GetSelected() const { return selected_; }

 private:
  CWidget* target_;
  uint8_t selected_;
};

// Kind 16 (grey 10): an entry of a menu screen was chosen.
class CMenuEvent : public CFirmwareEvent {
 public:
  explicit CMenuEvent(uint32_t value) : value_(value) {}
  uint8_t GetKind() const override { return BuildTraits::kKindMenu; }
  uint32_t GetValue() const { return value_; }

 private:
  uint32_t value_;
};

// Kind 17: the splash animation has run its last step.
class CSplashDoneEvent : public CFirmwareEvent {
 public:
  CSplashDoneEvent(uint8_t flag, uint8_t value) : flag_(flag), value_(value) {}
  uint8_t GetKind() const override { return BuildTraits::kKindSplashDone; }
  uint8_t GetFlag() const { return flag_; }
  uint8_t GetValue() const { return value_; }

 private:
  uint8_t flag_;
  uint8_t value_;
};

// Kind 22 (grey 14): little configuration memory is left after an edit.
class CLowMemoryEvent : public CFirmwareEvent {
 public:
  uint8_t GetKind() const override { return BuildTraits::kKindLowMemory; }
};

// Kind 23 (grey 15): a message box closed with this answer.
class CAnswerEvent : public CFirmwareEvent {
 public:
  explicit CAnswerEvent(uint8_t answer) : answer_(answer) {}
  uint8_t GetKind() const override { return BuildTraits::kKindAnswer; }
  uint8_t GetAnswer() const { return answer_; }

 private:
  uint8_t answer_;
};

// A row of a scrolling list; the kind is chosen by the sender (50 pressed, 51 released).
class CListEvent : public CFirmwareEvent {
 public:
  CListEvent(CWidget* list, int32_t index, CWidget* item, uint8_t kind)
      : list_(list), index_(index), item_(item), kind_(kind) {}
  uint8_t GetKind() const override { return kind_; }
  CWidget* GetList() const { return list_; }
  int32_t GetIndex() const { return index_; }
  CWidget* GetItem() const { return item_; }

 private:
  CWidget* list_;
  int32_t index_;
  CWidget* item_;
  uint8_t kind_;
};

}  // namespace kestro::firmware
