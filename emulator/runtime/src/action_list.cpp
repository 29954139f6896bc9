// Action lists and the shared player.

#include "kestro/runtime/action_list.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

namespace {

// Holds lists of actions and plays one of them at a time through a state shared by every list.
// Play hands a list to StartList, which rewinds it and calls Step; Step performs one action and
// arms the step timer, whose event comes back through HandleEvent and OnTimer to the next Step. An
// alias action pushes the current list on a stack and starts its target, and the outer list
// resumes when the target ends. Stop clears the playback state, and after an interrupted send it
// keeps the step timer running for a short hold.
constexpr uint32_t kStepTimerId = 1;
constexpr uint32_t kRepeatTimerId = 2;
constexpr uint32_t kIRCodeWaitMs = 250;
constexpr uint32_t kTimerActionWaitMs = 250;
constexpr uint32_t kAliasReturnMs = 10;
constexpr uint32_t kHoldMs = 500;
// Depth while nothing plays. StartList increments before use, so a list started by Play runs at
// depth 0 and a list reached through one alias at depth 1.
constexpr int16_t kIdle = -1;

// The player's state, one for the whole firmware.
struct PlayerState {
  // Owns no actions of its own when built; it exists as the target both timers deliver their
  // events to.
  CActionList* player = nullptr;
  // Set while BuildShared creates the player, whose constructor would otherwise call BuildShared
  // again without end.
  bool building = false;
  CTimer* stepTimer = nullptr;
  CTimer* repeatTimer = nullptr;
  CItemList* nesting = nullptr;  // interrupted lists, a stack (owns nothing)
  // The innermost list now running, which during an alias is the target and not the list Play was
  // called on.
  CActionList* playing = nullptr;
  int16_t depth = kIdle;
  uint8_t irSending = 0;
  // The list holds exactly one IR code and was started by a press, so the code goes on until Stop
  // instead of being timed.
  uint8_t singleHeld = 0;
  // The step timer is measuring the hold after a send, not the wait before a next step.
  uint8_t holdPending = 0;
  CEndMarkerAction* endMarker = nullptr;
  char codeText[CActionList::kCodeTextCapacity] = {};
};

PlayerState s;

// Appends while the text stays below capacity - 1 characters.
void AppendText(char* text, int capacity, const char* piece) {
  // The text must already be terminated. What doesn't fit is dropped and the terminator always has
  // room: with capacity 8, "RC5 " followed by "12345" gives "RC5 123".
  size_t length = std::strlen(text);
  while (*piece && static_cast<int>(length) < capacity - 1) text[length++] = *piece++;
  text[length] = 0;
}

void AppendWords(const CIRCodeAction* action, char* text, int capacity, std::initializer_list<int> words) {
  bool first = true;
  for (int w : words) {
    if (!first) AppendText(text, capacity, " ");
    first = false;
    // A signed 16-bit number needs at most seven bytes, "-32768" and its terminator.
    char number[8];
    std::snprintf(number, sizeof number, "%d", static_cast<int16_t>(action->GetWord(static_cast<size_t>(w))));
    AppendText(text, capacity, number);
  }
}

const char* ChannelName(uint8_t channel) {
  static const char* const kNames[] = {"IR", "RF1", "RF2", "RF3", "RF4"};
  return channel <= 4 ? kNames[channel] : "Error: channel unknown";
}

const char* ExtenderName(uint8_t extender) {
  static const char* const kNames[] = {"None", "ID1",  "ID2",  "ID3",  "ID4",  "ID5",  "ID6",  "ID7",  "ID8",
                                       "ID9",  "ID10", "ID11", "ID12", "ID13", "ID14", "ID15", "ID16"};
  return extender <= 16 ? kNames[extender] : "Error: extender unknown";
}

// Turns a delay into a timer wait that is never 0, because Step arms no timer for a wait of 0 and
// the list would stay where it is. A delay of 0 becomes 1 and 500 becomes 501; the largest value
// is kept, since adding 1 would wrap it to 0.
uint32_t WaitAfter(uint32_t milliseconds) {
  return milliseconds == 0xFFFFFFFFu ? milliseconds : milliseconds + 1;
}

}  // namespace

// --- Construction and the shared state ---

CActionList::CActionList(uint32_t recordOffset) : m_recordOffset(recordOffset) {
  // The first list constructed builds the shared player; later ones find it in place.
  if (!s.player && !s.building) BuildShared();
  s.singleHeld = 0;
}

void CActionList::BuildShared() {
  s.building = true;
  s.player = new CActionList(0);
  s.nesting = new CItemList;
  s.stepTimer = new CTimer(s.player, 0, kStepTimerId);
  s.repeatTimer = new CTimer(s.player, 0, kRepeatTimerId);
  s.endMarker = new CEndMarkerAction;
  s.building = false;
  s.playing = nullptr;
  s.depth = kIdle;
  s.irSending = s.singleHeld = s.holdPending = 0;
}

void CActionList::FreeShared() {
  if (!s.player) return;
  FreeEditor();
  // A hold still pending is closed here, as its timer is about to be deleted and its event would
  // not arrive.
  if (s.holdPending) KeepAwake(true);
  delete s.stepTimer;
  delete s.repeatTimer;
  delete s.nesting;
  delete s.endMarker;
  CActionList* player = s.player;
  // The state is reset before the player is deleted, so the player's destructor finds nothing
  // playing, and a list constructed later builds the shared objects afresh.
  s = PlayerState();
  delete player;
}

CActionList::~CActionList() {
  // The editor never shows a list that is gone.
  if (this == GetEditedList()) CloseEditor();
  // A list being played (or interrupted by an alias) stops the player before it goes.
  if (this != s.player && s.playing) {
    bool involved = s.playing == this;
    if (s.nesting) {
      ListPosition pos = s.nesting->GetHeadPosition();
      while (pos && !involved) involved = s.nesting->GetNext(pos) == this;
    }
    // The playing pointer and the nesting stack hold plain pointers to lists, so both must be
    // cleared before this one is freed. Stopping ends the whole chain, including the lists outside
    // this one.
    if (involved) Stop(false);
  }
  // The list owns its actions. GetNext moves the position on before the action is deleted.
  ListPosition pos = m_actions.GetHeadPosition();
  while (pos) delete static_cast<CAction*>(m_actions.GetNext(pos));
  m_actions.RemoveAll();
  DeleteTextString(m_title);
  DeleteTextString(m_jumpPanelName);
  DeleteTextString(m_jumpDeviceName);
}

CActionList* CActionList::GetPlayer() { return s.player; }
CEndMarkerAction* CActionList::GetEndMarker() { return s.endMarker; }
CTimer* CActionList::GetRepeatTimer() { return s.repeatTimer; }
CActionList* CActionList::GetPlaying() { return s.playing; }
int CActionList::GetDepth() { return s.depth; }
bool CActionList::IsPlaying() { return s.playing != nullptr; }
bool CActionList::IsSingleHeld() { return s.singleHeld != 0; }
bool CActionList::IsSending() { return s.irSending != 0; }

// --- Contents ---

bool CActionList::HasActions(bool countJump) const {
  return !m_actions.IsEmpty() || (countJump && m_jumpPanel != 0);
}

void CActionList::Rewind() { m_position = m_actions.GetHeadPosition(); }

// Returns the action at the cursor and moves past it. At the end it returns null, and goes on
// doing so until Rewind.
CAction* CActionList::NextAction() {
  if (!m_position) return nullptr;
  return static_cast<CAction*>(m_actions.GetNext(m_position));
}

// Counts the codes that playing the list would send, following aliases, or returns -1 as soon as
// it meets another kind of action. Two codes and an alias to a list of three give 5; adding a
// delay gives -1. An alias without a target adds nothing. It moves the same cursor that playback
// uses, so it must run before StartList rewinds the list, as it does in Play.
int16_t CActionList::CountIRCodes() {
  int16_t count = 0;
  Rewind();
  while (CAction* action = NextAction()) {
    switch (action->GetKind()) {
      case kActionIRCode:
        ++count;
        break;
      case kActionAlias: {
        CActionList* target = static_cast<CAliasAction*>(action)->GetTargetList();
        if (!target) break;
        int16_t inner = target->CountIRCodes();
        if (inner < 0) return -1;
        count = static_cast<int16_t>(count + inner);
        break;
      }
      default:
        return -1;
    }
  }
  return count;
}

// On true the action has been taken over; on false it has been neither stored nor deleted, so it
// is still the caller's to deal with.
bool CActionList::AddAction(CAction* action, bool checkCycle) {
  if (!action) return false;
  if (m_timerEntryMode != 0) {
    // The list shows one entry of its timer: the action becomes that entry's action.
    CAction* first = m_actions.IsEmpty() ? nullptr : static_cast<CAction*>(m_actions.GetAt(m_actions.GetHeadPosition()));
    if (!first || first->GetKind() != kActionTimer) return false;
    static_cast<CTimerAction*>(first)->SetSelectedAction(action);
    return true;
  }
  // The count includes the jump as well as the actions, so a list with a jump takes one action
  // fewer.
  if (m_count >= kMaxEntries) return false;
  if (checkCycle && action->GetKind() == kActionAlias) {
    const CActionList* target = static_cast<CAliasAction*>(action)->GetTargetList();
    if (!target) return false;
    if (target == this) return false;
    // Refuses an alias that would lead back here. If list A already has an alias to B, adding an
    // alias to A into B is refused, because A leads to B. Without this, playing or counting the
    // lists would never end.
    if ((m_ownerId != 0 || m_ownerField != 0) && target->LeadsTo(m_ownerId, m_ownerField)) return false;
  }
  m_actions.AddTail(action);
  ++m_count;
  if (this == GetEditedList() && m_timerEntryMode == 0) ShowAppended();
  return true;
}

// Tells whether this list, or a list reached through its aliases, belongs to the given owner.
// Lists are matched by owner id and field, not by address, and a field of 0 matches any field of
// that owner.
bool CActionList::LeadsTo(uint32_t ownerId, uint32_t ownerField) const {
  if (m_ownerId == ownerId && (ownerField == 0 || m_ownerField == ownerField)) return true;
  ListPosition pos = m_actions.GetHeadPosition();
  while (pos) {
    auto* action = static_cast<CAction*>(m_actions.GetNext(pos));
    if (action->GetKind() != kActionAlias) continue;
    const CActionList* target = static_cast<CAliasAction*>(action)->GetTargetList();
    if (target && target->LeadsTo(ownerId, ownerField)) return true;
  }
  return false;
}

void CActionList::ClearJump() {
  // The jump takes up one entry in the count, given back only if a jump was set, so clearing twice
  // is harmless.
  if (m_jumpPanel != 0 && m_count > 0) --m_count;
  m_jumpPanel = 0;
  m_jumpDevice = 0;
  DeleteTextString(m_jumpPanelName);
  DeleteTextString(m_jumpDeviceName);
  m_jumpPanelName = nullptr;
  m_jumpDeviceName = nullptr;
}

void CActionList::SetJump(uint32_t device, uint32_t panel, CKVFStore* store) {
  // Clearing first releases the old names and its entry, so replacing a jump leaves the count
  // unchanged. A panel of 0 therefore just removes the jump.
  ClearJump();
  if (panel == 0) return;
  m_jumpDevice = device;
  m_jumpPanel = panel;
  ++m_count;
  if (IsSpecialJump(panel)) return;
  if (!store) {
    IRuntimeSystem* system = GetRuntimeSystem();
    store = system ? system->GetStore() : nullptr;
  }
  if (store) {
    m_jumpDeviceName = store->ReadDeviceName(device);
    m_jumpPanelName = store->ReadPanelName(panel);
  }
}

void CActionList::SetName(const CTextString* name) {
  DeleteTextString(m_title);
  m_title = CopyTextString(name);
}

// --- The player ---

bool CActionList::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  // Only timer events sent to the shared player drive playback; everything else is for the editor.
  if (this != s.player || event->GetKind() != BuildTraits::kKindTimer) return HandleEditorEvent(event);
  if (s.holdPending) {
    // The keep-awake hold after a send ends with the next timer event, whatever it is.
    s.holdPending = 0;
    s.stepTimer->Start(0);
    KeepAwake(true);
    return true;
  }
  OnTimer(static_cast<CTimerEvent*>(event)->GetTimerId());
  return true;
}

void CActionList::OnTimer(uint32_t id) {
  if (id == kStepTimerId) Step();
  if (id == kRepeatTimerId) OnRepeatTimer();
}

bool CActionList::Play(bool pressStart) {
  // A list holding only a jump is not played, since the jump is not one of the actions stepped
  // through.
  if (s.playing || !HasActions(false)) return false;
  s.singleHeld = pressStart && CountIRCodes() == 1 ? 1 : 0;
  // A hold from the previous send must end before the new list uses the step timer. Otherwise
  // HandleEvent would take the first step event for the end of the hold, and the list would stop
  // advancing.
  if (s.holdPending) {
    s.holdPending = 0;
    s.stepTimer->Start(0);
    KeepAwake(true);
  }
  MarkPlayedRow(this, true);
  StartList(this, 0);
  return true;
}

// Starts a list at the top level or as an alias target and performs its first action at once,
// without waiting for the timer. A device of 0 means the controller's current device record, or
// stays 0 without a controller.
void CActionList::StartList(CActionList* list, uint32_t device) {
  ++s.depth;
  if (device == 0) {
    IRuntimeController* controller = GetRuntimeController();
    device = controller ? controller->GetCurrentDeviceRecord() : 0;
  }
  list->m_deviceContext = device;
  s.playing = list;
  s.irSending = 0;
  list->Rewind();
  Step();
}

// Performs the next action of the innermost list and sets the wait before the following one. For a
// code, an alias to a list with one code, and a 100 ms beep: the first code goes out at 0 ms, the
// inner one at 250, the inner list ends at 500, the beep sounds at 510 and the outer list ends at
// 611.
void CActionList::Step() {
  CActionList* list = s.playing;
  s.stepTimer->Start(0);
  if (!list) return;
  CAction* action = list->NextAction();
  // The editor marks the top-level step about to be performed (the end of the list too).
  if (s.depth == 0) MarkPlayedRow(list, false);
  // The previous code is sent until the next step begins, so it is ended here before the new
  // action or the end of the list is handled.
  if (s.irSending) {
    StopIR();
    s.irSending = 0;
  }
  if (action) {
    if (SetInterruptsEnabled(0)) SetInterruptsEnabled(1);
    uint32_t wait = 0;
    switch (action->GetKind()) {
      case kActionAlias: {
        auto* alias = static_cast<CAliasAction*>(action);
        if (!alias->GetTargetList()) {
          // Nothing to play: as an empty list, the outer list goes on shortly.
          wait = kAliasReturnMs;
          break;
        }
        // The outer list's cursor already stands past the alias, so it resumes with the following
        // action. The nested call arms the timer itself, hence the return.
        s.nesting->AddTail(list);
        StartList(alias->GetTargetList(), alias->GetDevice());
        return;
      }
      case kActionIRCode:
        PlayIRCode(list, static_cast<CIRCodeAction*>(action));
        // With no wait, no timer is armed: a single held code keeps going until Stop is called.
        wait = s.singleHeld ? 0 : kIRCodeWaitMs;
        break;
      case kActionDelay:
        wait = WaitAfter(static_cast<CDelayAction*>(action)->GetMilliseconds());
        break;
      case kActionTimer: {
        // A timer inside a list cannot be played.
        IRuntimeSystem* system = GetRuntimeSystem();
        if (system) system->PlayErrorBeep();
        wait = kTimerActionWaitMs;
        break;
      }
      case kActionBeep: {
        auto* beep = static_cast<CBeepAction*>(action);
        EmuTrace("BEEP [%d Hz, %d ms, %d %%]\n", beep->GetFrequency(), static_cast<int>(beep->GetDurationMs()),
                 beep->GetVolume());
        PlayTone(beep->GetFrequency(), beep->GetDurationMs(), beep->GetVolume());
        wait = beep->GetDurationMs() + 1;
        break;
      }
      default:
        break;
    }
    if (wait != 0) s.stepTimer->Start(wait);
    return;
  }
  // The list has ended.
  --s.depth;
  if (s.nesting->IsEmpty()) {
    Stop(true);
  } else {
    // The most recently interrupted list comes back first. Its next action is left to the timer,
    // and it is not rewound.
    ListPosition tail = s.nesting->GetTailPosition();
    s.playing = static_cast<CActionList*>(s.nesting->GetAt(tail));
    s.nesting->RemoveAt(tail);
    s.stepTimer->Start(kAliasReturnMs);
  }
}

namespace {

void TraceCode(uint8_t channel, uint8_t extender, const char* code) {
  if constexpr (BuildTraits::kGrey) {
    EmuTrace("[%s]\n", code);
  } else {
    EmuTrace("[%s %s][%s]\n", ChannelName(channel), ExtenderName(extender), code);
  }
}

}  // namespace

void CActionList::PlayIRCode(CActionList* list, CIRCodeAction* action) {
  IRuntimeSystem* system = GetRuntimeSystem();
  IRuntimeController* controller = system ? system->GetUserInterface() : nullptr;
  uint32_t device = list->m_deviceContext;
  // When no device was known at the start, the current one is looked up now and kept for the
  // list's later codes.
  if (device == 0 && controller) {
    device = controller->GetCurrentDeviceRecord();
    list->m_deviceContext = device;
  }
  // The grey build sends without an RF/IR byte and a channel byte: both stay 0 and the trace
  // carries only the code's description.
  uint8_t channel = 0, extender = 0;
  CKVFStore* store = system ? system->GetStore() : nullptr;
  if (store && !BuildTraits::kGrey) store->ReadChannelSettings(device, &channel, &extender);

  s.codeText[0] = 0;
  IRuntimeCodeDatabase* database = controller ? controller->GetCodeDatabase() : nullptr;
  // In try mode, a code whose device type matches the open database is sent by its database key
  // instead of the bytes stored in the action.
  bool tryDatabase = list->m_tryMode && database && action->GetDbDeviceType() == database->GetDeviceType();
  if (!tryDatabase) {
    AppendIRCodeText(action, s.codeText, kCodeTextCapacity);
    TraceCode(channel, extender, s.codeText);
  }
  // Set even if the lookup fails or the code is under 8 bytes and nothing is sent; the next Step
  // or Stop then calls StopIR all the same.
  s.irSending = 1;
  if (tryDatabase) {
    CodeReference reference{};
    if (database->MakeCodeReference(action->GetDbKey(), reference)) {
      std::snprintf(s.codeText, sizeof s.codeText, "%s %d %d %d", "UDB", reference[4], reference[5], reference[6]);
      TraceCode(channel, extender, s.codeText);
      SendIR(reinterpret_cast<const uint8_t*>(reference.data()), channel, extender, true);
    }
  } else if (action->GetCodeSize() >= 8) {
    SendIR(action->GetCode(), channel, extender, false);
  }
  if (controller) controller->AnimateIRIcon(1);
}

// Ends playback at every depth. A call while nothing plays leaves a pending hold running, because
// it returns before touching the timer.
void CActionList::Stop(bool keepEditorMark) {
  if (!s.player) return;
  if (!s.playing) {
    // The grey build: once the list has ended, a stop clears the mark left on the jump row only
    // when that row scrolls the page.
    if constexpr (BuildTraits::kGrey) {
      CActionList* edited = GetEditedList();
      uint32_t jump = edited ? edited->GetJumpPanel() : 0;
      if (jump == kJumpScrollUp || jump == kJumpScrollDown) EndPlayMark(false);
    }
    return;
  }
  EndPlayMark(keepEditorMark);
  s.stepTimer->Start(0);
  s.playing = nullptr;
  s.singleHeld = 0;
  s.depth = kIdle;
  // Step ends the last code before a list finishes by itself, so this applies only when Stop cuts
  // in during a send, such as on releasing a single held code.
  if (s.irSending) {
    StopIR();
    s.irSending = 0;
    // The device stays awake a little longer after a send.
    s.holdPending = 1;
    s.stepTimer->Start(kHoldMs);
    KeepAwake(false);
  }
  // Drops the interrupted lists from the stack without deleting them, as the stack does not own
  // them.
  s.nesting->RemoveAll();
}

// Appends a readable form of the code, chosen by its first word, to text that is already
// terminated. Word 0x5000 with 1 and 16 in words 4 and 5 gives "RC5 1 16". Unlisted formats fall
// back to the action's name, if it has a narrow one.
void CActionList::AppendIRCodeText(const CIRCodeAction* action, char* text, int capacity) {
  if (!action || !text || capacity <= 0) return;
  switch (action->GetWord(0)) {
    case 0x5000:
      AppendText(text, capacity, "RC5 ");
      AppendWords(action, text, capacity, {4, 5});
      break;
    case 0x5001:
      AppendText(text, capacity, "RC5X ");
      AppendWords(action, text, capacity, {4, 5, 6});
      break;
    case 0x6000:
      AppendText(text, capacity, "RC6 ");
      AppendWords(action, text, capacity, {4, 5});
      break;
    case 0x4000:
      AppendText(text, capacity, "RCA ");
      AppendWords(action, text, capacity, {5});
      break;
    case 0x8000:
      // With words 2 and 3 both zero, nothing is appended.
      if (action->GetWord(2) != 0 || action->GetWord(3) != 0) {
        AppendText(text, capacity, "UDB ");
        AppendWords(action, text, capacity, {4, 5, 6});
      }
      break;
    default: {
      const CTextString* name = action->GetName();
      if (name && !name->IsWide() && name->GetNarrowText()) {
        // Copied by length, so the name's characters need not end in a zero.
        std::string chars(name->GetNarrowText(), static_cast<size_t>(name->GetLength()));
        AppendText(text, capacity, chars.c_str());
      }
      break;
    }
  }
}

}  // namespace kestro::firmware
