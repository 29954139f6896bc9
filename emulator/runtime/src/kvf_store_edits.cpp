// The store's edits: the edit transaction with its running sum, new records at the end of the
// image, the field setters, texts, actions and action lists, the timer records with their chain
// and the planning of the next timer alarm.

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/runtime_host.h"
#include "store_edits.h"

namespace kestro::firmware {

namespace {

// Changes the store's image in memory: records are overwritten where they lie or added at its end,
// and each write brings the running checksum and size up to date. The editing calls work only
// between BeginEdit and EndEdit; outside them they return false or 0. Records refer to each other
// by offset, with 0 for none, so a text, code or timer is written first and the field or entry
// naming it afterwards. The bytes go through EditWriteRange, which also leaves m_position behind
// them for the writers that carry on from there. Timer records form a linked chain from a header
// word, which the link methods change and ScheduleTimers walks.
constexpr const StoreLayout& L = kStoreLayout;

}  // namespace

// --- Entries ---

void EntryOf(const CAction* action, uint8_t entry[9]) {
  uint8_t kind = kEntryEmpty;
  uint32_t p1 = 0, p2 = 0;
  if (action) {
    switch (action->GetKind()) {
      case kActionAlias: {
        const auto* alias = static_cast<const CAliasAction*>(action);
        kind = alias->GetAliasKind();
        p1 = alias->GetDevice();
        // Only button and key aliases fill the second word; for other alias kinds it stays 0.
        if (kind == kEntryButtonAlias) p2 = alias->GetButton();
        if (kind == kEntryKeyAlias) p2 = alias->GetKey();
        break;
      }
      case kActionIRCode:
        kind = kEntryIRCode;
        p2 = static_cast<const CIRCodeAction*>(action)->GetRecordOffset();
        break;
      case kActionDelay:
        kind = kEntryDelay;
        p2 = static_cast<const CDelayAction*>(action)->GetMilliseconds();
        break;
      case kActionTimer:
        kind = kEntryTimer;
        p2 = static_cast<const CTimerAction*>(action)->GetRecordOffset();
        break;
      case kActionBeep:
        kind = kEntryBeep;
        p2 = static_cast<const CBeepAction*>(action)->Pack();
        break;
      default:
        break;
    }
  }
  entry[0] = kind;
  WriteBE32(entry + 1, p1);
  WriteBE32(entry + 5, p2);
}

// The jump is a property of the list, not an action in it, so it has its own packing into the same
// nine-byte form.
void JumpEntryOf(const CActionList* list, uint8_t entry[9]) {
  entry[0] = kEntryJump;
  WriteBE32(entry + 1, list->GetJumpDevice());
  WriteBE32(entry + 5, list->GetJumpPanel());
}

// --- Primitives ---

bool CKVFStore::Peek(uint32_t offset, void* destination, uint32_t n) const {
  // The end is computed in 64 bits because offsets read from the image can be any value:
  // 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the test.
  if (!m_image || static_cast<uint64_t>(offset) + n >= m_memorySize) return false;
  if (n) std::memcpy(destination, m_image + offset, n);
  return true;
}

// Counts one step of a walk through the image and turns false beyond kMaxReadWork. Nested frames
// multiply the steps, so a limit on depth alone would not keep a damaged image from taking very
// long.
bool CKVFStore::CountEditWork() { return ++m_editWork <= kMaxReadWork; }

// Leaves the value untouched on failure, so callers that preset it to 0 then see "no record".
bool CKVFStore::PeekWord(uint32_t offset, uint32_t* value) const {
  uint8_t bytes[4];
  if (!Peek(offset, bytes, 4)) return false;
  *value = ReadBE32(bytes);
  return true;
}

bool CKVFStore::EditWrite(uint32_t offset, const void* source, uint32_t n) {
  return EditWriteRange(offset, source, n, false);
}

// Replaces n bytes and adjusts the sum by the difference, so the whole image need not be summed
// again. With append set, the image ends where the range ends: 9 bytes appended at 100 move the
// size to 109.
bool CKVFStore::EditWriteRange(uint32_t offset, const void* source, uint32_t n, bool append) {
  if (!m_editOpen || !m_image || static_cast<uint64_t>(offset) + n >= m_memorySize) return false;
  if (m_journalDepth > 0 && n) {
    // While a scope is active, the bytes about to be overwritten are kept with their offset; this
    // must come before the copy below.
    m_journal.push_back({offset, std::vector<uint8_t>(m_image + offset, m_image + offset + n)});
  }
  uint32_t end = offset + n;
  // The running sum holds the words of [0, S): of the range, only the part inside the image
  // counts, before and after (an append moves S behind the range). Checksum widens both ends to
  // whole words, so the word holding S counts as the image's.
  uint32_t newSize = append ? end : m_editSize;
  // The old words leave the sum before the copy and the new ones enter it after; in any other
  // order the old contents would be gone before they could be subtracted.
  m_editSum -= Checksum(offset, std::min(end, m_editSize));
  if (n) std::memcpy(m_image + offset, source, n);
  m_editSum += Checksum(offset, std::min(end, newSize));
  m_editSize = newSize;
  m_position = end;
  return true;
}

bool CKVFStore::EditWrite32(uint32_t offset, uint32_t value) {
  uint8_t bytes[4];
  WriteBE32(bytes, value);
  return EditWrite(offset, bytes, 4);
}

// Returns the offset of the new bytes, or 0 for failure. 0 is free for that use because the header
// lies there and no record can start at it.
uint32_t CKVFStore::EditAppend(const void* source, uint32_t n) {
  if (!m_editOpen || n == 0) return 0;
  uint32_t at = m_editSize;
  if (at == 0) return 0;  // no image without a header
  // The saved file is the image made even with its CRC-16 behind it, and it must fit the memory
  // to load again.
  uint64_t end = static_cast<uint64_t>(at) + n;
  // An end of 101 needs 101 + 1 + 2 = 104 bytes of memory, an end of 100 needs 102.
  if (end + (end & 1) + 2 > m_memorySize) return 0;
  if (!EditWriteRange(at, source, n, true)) return 0;
  return at;
}

// --- Transaction ---

void CKVFStore::BeginEdit(bool showBusy) {
  if (m_editOpen || !m_image || m_error != kErrorNone) return;
  uint32_t size = 0, sum = 0;
  TakeImageChecksum(&size, &sum);
  if (size > m_memorySize || size < 64) {
    // No valid pair to run from: leave it as it was and open nothing.
    SetImageChecksum(size, sum);
    return;
  }
  IRuntimeSystem* system = GetRuntimeSystem();
  // Remembers whether the notice was really shown, so that CloseEdit takes down only what was put
  // up here.
  m_editBusy = showBusy && m_busyIndicator && system ? 1 : 0;
  if (m_editBusy) system->ShowPleaseWait(true, false);
  // The previous interrupt state is kept, not assumed to be on, so a caller that had already
  // turned interrupts off finds them off after the edit.
  m_editInterrupts = SetInterruptsEnabled(0);
  m_editSize = size;
  m_editSum = sum;
  m_editOpen = 1;
}

void CKVFStore::EndEdit(bool quiet, bool markModified) {
  if (!m_editOpen) return;
  // Bit 31 of the system flags marks the image as modified. It is written once, while the edit is
  // still open, because the write changes the sum that is handed over next.
  if (m_systemRecord != 0 && markModified && (m_systemFlags & 0x80000000u) == 0) {
    if (EditWrite32(m_systemRecord + L.systemFlagsAt, m_systemFlags | 0x80000000u)) m_systemFlags |= 0x80000000u;
  }
  SetImageChecksum(m_editSize, m_editSum);
  CloseEdit();
  // The listener is told about low memory only after the edit is closed and the interrupt state is
  // restored.
  if (!quiet && GetFreeMemory() < kLowMemoryBytes && m_listener) {
    CFirmwareEvent::Send(new CLowMemoryEvent, m_listener);
  }
}

void CKVFStore::CloseEdit() {
  m_editOpen = 0;
  SetInterruptsEnabled(m_editInterrupts);
  IRuntimeSystem* system = GetRuntimeSystem();
  if (m_editBusy && system) system->ShowPleaseWait(false, false);
  m_editBusy = 0;
}

// --- Texts and fields ---

uint32_t CKVFStore::WriteText(const CTextString* text) {
  if (!m_editOpen || !text || text->GetLength() <= 0) return 0;
  int count = text->GetLength();
  if (count > 0x7F) return 0;  // the length byte holds at most 127 characters
  std::vector<uint8_t> record;
  if (text->IsWide()) {
    record.push_back(static_cast<uint8_t>(0x80 | count));
    // 16-bit characters in the processor's order, as the reader takes them.
    for (int i = 0; i < count; ++i) {
      uint16_t c = text->GetWideText()[i];
      record.push_back(static_cast<uint8_t>(c & 0xFF));
      record.push_back(static_cast<uint8_t>(c >> 8));
    }
  } else {
    record.push_back(static_cast<uint8_t>(count));
    record.insert(record.end(), text->GetNarrowText(), text->GetNarrowText() + count);
  }
  return EditAppend(record.data(), static_cast<uint32_t>(record.size()));
}

bool CKVFStore::SetButtonActions(uint32_t button, uint32_t list) {
  return button != 0 && EditWrite32(button + L.buttonListAt, list);
}

// Stores the button's list offset, taken from its tag, in the record its id points to. The list
// must have been written before, since only the offset is stored here.
bool CKVFStore::SetButtonActions(CStateButton* button) {
  if (!m_editOpen || !button) return false;
  uint32_t record = button->GetId();
  uint32_t list = button->GetTag();
  uint32_t old = 0;
  if (!PeekWord(record + L.buttonListAt, &old)) return false;
  if (old != 0 && old != list) {
    // A timer button that gets another list lets its old timer go, unless the new list still
    // holds that timer record (a list that grew into a new record keeps its timers' records).
    uint8_t entry[9];
    uint8_t head[2];
    // Only the first entry of the old list decides whether this was a timer button; head[1] is the
    // number of entries in use.
    if (Peek(old, head, 2) && head[1] > 0 && Peek(old + 2, entry, 9) && entry[0] == kEntryTimer) {
      const uint32_t timer = ReadBE32(entry + 5);
      if (!ListHoldsTimer(list, timer)) LinkTimer(timer, true);
    }
  }
  return SetButtonActions(record, list);
}

bool CKVFStore::SetDeviceActions(CRtDevice* device) {
  return device && EditWrite32(device->GetRecordOffset() + L.deviceActionsAt, device->GetActionsOffset());
}

bool CKVFStore::SetKeyActions(CRtDevice* device, int key) {
  if (!device || key < 0 || key >= L.keyListCount) return false;
  // The key lists are a row of four-byte offsets indexed by the key, so a key outside the range
  // would overwrite a neighbouring field.
  return EditWrite32(device->GetRecordOffset() + L.keyListsAt + 4 * static_cast<uint32_t>(key),
                     device->GetKeyActions(key));
}

bool CKVFStore::SetDeviceHidden(CRtDevice* device, bool hide) {
  if (!m_editOpen || !device) return false;
  device->SetVisible(!hide);
  uint32_t at = device->GetRecordOffset() + L.deviceFlagsAt;
  uint8_t flags = 0;
  if (!Peek(at, &flags, 1)) return false;
  // Bit 7 means hidden; the other seven bits belong to other settings and must survive, hence the
  // read before the write.
  flags = static_cast<uint8_t>(hide ? flags | 0x80 : flags & ~0x80);
  return EditWrite(at, &flags, 1);
}

bool CKVFStore::SetButtonLabel(uint32_t button, uint32_t text) {
  return button != 0 && EditWrite32(button + L.buttonLabelAt, text);
}

// Writes the label as a new text and points the button at it; the text it had before stays in the
// image unreferenced by this field. Text 1 is preferred, text 0 serves when there is none.
bool CKVFStore::SetButtonLabel(CStateButton* button) {
  if (!m_editOpen || !button) return false;
  CTextString* label = button->GetText(1);
  if (!label) label = button->GetText(0);
  uint32_t text = WriteText(label);
  // An empty label is valid and clears the field with 0; a label with characters that got no
  // record is a failure and leaves the field as it was.
  if (text == 0 && label && label->GetLength() > 0) return false;
  return SetButtonLabel(button->GetId(), text);
}

bool CKVFStore::SetFrameText(CFrameWidget* frame) {
  if (!m_editOpen || !frame || frame->GetId() == 0) return false;
  CTextString* label = frame->GetText();
  uint32_t text = WriteText(label);
  if (text == 0 && label && label->GetLength() > 0) return false;
  return EditWrite32(frame->GetId() + L.frameTextAt, text);
}

bool CKVFStore::SetDeviceName(CRtDevice* device) {
  if (!m_editOpen || !device) return false;
  CTextString* name = device->GetName();
  uint32_t text = WriteText(name);
  if (text == 0 && name && name->GetLength() > 0) return false;
  return EditWrite32(device->GetRecordOffset() + L.deviceNameAt, text);
}

bool CKVFStore::SetKeyLabel(CRtDevice* device, int key) {
  if (!m_editOpen || !device) return false;
  for (int slot = 0; slot < L.labelCount; ++slot) {
    // Only keys listed in the layout have a label. The field is chosen by the position in that
    // table, not by the key number: a key found in slot 3 is stored at keyLabelsAt + 12.
    if (L.labelKeys[slot] != key) continue;
    CTextString* label = device->GetKeyLabel(key);
    uint32_t text = WriteText(label);
    if (text == 0 && label && label->GetLength() > 0) return false;
    return EditWrite32(device->GetRecordOffset() + L.keyLabelsAt + 4 * static_cast<uint32_t>(slot), text);
  }
  return false;
}

// Device 0 selects the system record and its byte, any other value the device record and its byte.
// A negative layout offset means this store has no such field, which is reported as an error like
// a failed write.
bool CKVFStore::WriteChannelSettings(uint32_t device, uint8_t systemByte, uint8_t deviceByte) {
  if (!m_editOpen) return false;
  bool ok;
  if (device != 0) {
    ok = L.extenderAt >= 0 && EditWrite(device + static_cast<uint32_t>(L.extenderAt), &deviceByte, 1);
  } else {
    ok = L.rfChannelAt >= 0 && m_systemRecord != 0 &&
         EditWrite(m_systemRecord + static_cast<uint32_t>(L.rfChannelAt), &systemByte, 1);
  }
  if (!ok) SetError(kErrorCorrupted);
  return ok;
}

// --- Actions and lists ---

bool CKVFStore::WriteAction(const CAction* action, bool writeEmpty) {
  if (!m_editOpen) return false;
  if (!action && !writeEmpty) return true;
  uint8_t entry[9];
  EntryOf(action, entry);
  return EditWrite(m_position, entry, L.actionEntryBytes);
}

bool CKVFStore::WriteCodeWords(const uint16_t* words, uint32_t byteCount) {
  if (!m_editOpen || !words) return false;
  std::vector<uint8_t> bytes;
  // Words are stored high byte first. Only whole words count: a byteCount of 5 writes two words,
  // four bytes.
  for (uint32_t i = 0; i + 1 < byteCount; i += 2) AppendBE16(bytes, words[i / 2]);
  return EditWrite(m_position, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Appends a code as a head with its length, name and database keys, followed by the code bytes,
// and returns the offset of the head. The object's own record offset is left for the caller to
// set.
uint32_t CKVFStore::AppendIRCode(CIRCodeAction* code) {
  // The two pair counts lie in bytes 4 to 7, so fewer than 8 bytes cannot even be measured.
  if (!code || code->GetCodeSize() < 8) return 0;
  const uint8_t* bytes = code->GetCode();
  // Only the bytes the code holds, and no more pairs than a code may have.
  uint32_t pairs = static_cast<uint32_t>(ReadBE16(bytes + 4)) + ReadBE16(bytes + 6);
  uint32_t size = GetIRCodeSize(bytes);
  if (pairs > kMaxIRCodePairs || size > code->GetCodeSize()) return 0;
  CTextString* name = code->GetName();
  // The name goes first because the head needs its offset, and appending it later would put it
  // inside the record being built.
  uint32_t nameRecord = WriteText(name);
  if (nameRecord == 0 && name && name->GetLength() > 0) return 0;
  std::vector<uint8_t> record(L.irHeadBytes, 0);
  // The stored length includes the head as well as the code bytes.
  WriteBE16(&record[0], static_cast<uint16_t>(size + L.irHeadBytes));
  WriteBE32(&record[2], nameRecord);
  WriteBE16(&record[6], code->GetBrand());
  WriteBE16(&record[8], code->GetCodeSet());
  record[10] = code->GetDbDeviceType();
  record[11] = code->GetDbKey();
  record.insert(record.end(), bytes, bytes + size);
  return EditAppend(record.data(), static_cast<uint32_t>(record.size()));
}

// Writes the list in its old record when it fits, else in a new one, and sets the offset in the
// list object. Whatever refers to the list, such as a button's field, is not changed here, so the
// caller must store the offset again when it has moved.
bool CKVFStore::WriteActionList(CActionList* list) {
  if (!m_editOpen || !list) return false;
  EditScope scope(*this);
  // What the objects held before, for a failed write.
  std::vector<std::pair<CAction*, uint32_t>> saved;
  auto fail = [&saved]() {
    for (auto& [action, offset] : saved) {
      if (action->GetKind() == kActionTimer) static_cast<CTimerAction*>(action)->SetRecordOffset(offset);
      if (action->GetKind() == kActionIRCode) static_cast<CIRCodeAction*>(action)->SetRecordOffset(offset);
    }
    return false;
  };

  const CItemList& actions = list->Actions();
  CAction* head = actions.IsEmpty() ? nullptr : static_cast<CAction*>(actions.GetAt(actions.GetHeadPosition()));
  CIRCodeAction* first = nullptr;
  if (head && head->GetKind() == kActionIRCode && static_cast<CIRCodeAction*>(head)->GetRecordOffset() == 0) {
    first = static_cast<CIRCodeAction*>(head);
  }

  uint32_t oldRecord = list->GetRecordOffset();
  // The old timers leave the chain first; one that is no longer in the list would otherwise stay
  // there and still be planned by ScheduleTimers.
  if (oldRecord != 0) LinkListTimers(oldRecord, true);
  for (ListPosition pos = actions.GetHeadPosition(); pos;) {
    auto* action = static_cast<CAction*>(actions.GetNext(pos));
    if (action->GetKind() != kActionTimer) continue;
    auto* timer = static_cast<CTimerAction*>(action);
    saved.emplace_back(timer, timer->GetRecordOffset());
    // Timers are written before the entries are built, because EntryOf copies their record
    // offsets.
    if (WriteTimer(timer) == 0) return fail();
  }

  uint32_t record = 0;
  if (first) {
    // A code just learned: stored as that one code.
    saved.emplace_back(first, 0);
    uint32_t code = AppendIRCode(first);
    if (code == 0) return fail();
    first->SetRecordOffset(code);
    // One slot, one entry in use, then the entry itself.
    uint8_t bytes[2 + 9] = {1, 1};
    EntryOf(first, bytes + 2);
    record = EditAppend(bytes, sizeof bytes);
    if (record == 0) return fail();
  } else {
    // Codes without a record anywhere else in the list get one, so that none is lost.
    for (ListPosition pos = actions.GetHeadPosition(); pos;) {
      auto* action = static_cast<CAction*>(actions.GetNext(pos));
      if (action->GetKind() != kActionIRCode) continue;
      auto* code = static_cast<CIRCodeAction*>(action);
      if (code->GetRecordOffset() != 0) continue;
      saved.emplace_back(code, 0);
      uint32_t at = AppendIRCode(code);
      if (at == 0) return fail();
      code->SetRecordOffset(at);
    }
    uint32_t count = static_cast<uint32_t>(list->GetCount());
    std::vector<uint8_t> entries;
    for (ListPosition pos = actions.GetHeadPosition(); pos;) {
      uint8_t entry[9];
      EntryOf(static_cast<CAction*>(actions.GetNext(pos)), entry);
      entries.insert(entries.end(), entry, entry + 9);
    }
    if (list->GetJumpPanel() != 0) {
      uint8_t entry[9];
      JumpEntryOf(list, entry);
      entries.insert(entries.end(), entry, entry + 9);
    }
    uint8_t capacity = 0;
    // Byte 0 of a list record is its number of slots, byte 1 the number in use. Rewriting in place
    // keeps the offset valid for everything that points to it.
    if (oldRecord != 0 && Peek(oldRecord, &capacity, 1) && capacity >= count) {
      // The write starts at byte 1, so the count goes before the entries, and the slot number in
      // byte 0 stays as it is.
      entries.insert(entries.begin(), static_cast<uint8_t>(count));
      if (!EditWrite(oldRecord + 1, entries.data(), static_cast<uint32_t>(entries.size()))) return fail();
      record = oldRecord;
    } else {
      // Eight spare slots let the list grow without moving: a list of 3 gets 11 slots in 2 + 99 =
      // 101 bytes.
      uint32_t slots = std::min<uint32_t>(count + 8, CActionList::kMaxEntries);
      std::vector<uint8_t> bytes(2 + 9 * slots, 0);
      bytes[0] = static_cast<uint8_t>(slots);
      bytes[1] = static_cast<uint8_t>(count);
      std::copy(entries.begin(), entries.end(), bytes.begin() + 2);
      record = EditAppend(bytes.data(), static_cast<uint32_t>(bytes.size()));
      if (record == 0) return fail();
    }
  }
  // Links the timers the record now names. A timer just added by WriteTimer is already in the
  // chain and is left in its place.
  LinkListTimers(record, false);
  list->SetRecordOffset(record);
  scope.Commit();
  return true;
}

// Compares by packing each action as a write would and matching it with the stored bytes. An empty
// list counts as unchanged only if it has no record.
bool CKVFStore::IsActionListUnchanged(CActionList* list) {
  if (!list) return false;
  uint32_t record = list->GetRecordOffset();
  uint32_t count = static_cast<uint32_t>(list->GetCount());
  if (count == 0) return record == 0;
  uint8_t head[2];
  if (record == 0 || !Peek(record, head, 2) || head[1] != count) return false;
  uint32_t at = record + 2;
  const CItemList& actions = list->Actions();
  for (ListPosition pos = actions.GetHeadPosition(); pos; at += L.actionEntryBytes) {
    auto* action = static_cast<CAction*>(actions.GetNext(pos));
    uint8_t stored[9], wanted[9];
    EntryOf(action, wanted);
    if (!Peek(at, stored, 9) || std::memcmp(stored, wanted, 9) != 0) return false;
    // The entry holds only the timer's offset, so equal entries say nothing about its times and
    // actions; the timer record is compared separately.
    if (action->GetKind() == kActionTimer && !IsTimerUnchanged(static_cast<CTimerAction*>(action))) return false;
  }
  if (list->GetJumpPanel() != 0) {
    uint8_t stored[9], wanted[9];
    JumpEntryOf(list, wanted);
    if (!Peek(at, stored, 9) || std::memcmp(stored, wanted, 9) != 0) return false;
  }
  return true;
}

// Steps through both entries by selecting them in the timer object, and selects the original one
// again before returning. The chain link in the first word is not compared, since it changes with
// other timers.
bool CKVFStore::IsTimerUnchanged(CTimerAction* timer) {
  if (!timer || timer->GetRecordOffset() == 0) return false;
  uint8_t record[30];
  if (!Peek(timer->GetRecordOffset(), record, L.timerRecordBytes)) return false;
  bool first = timer->IsFirstSelected();
  bool same = true;
  for (int entry = 0; entry < 2 && same; ++entry) {
    timer->SelectEntry(entry == 0);
    // Days go in the top byte and minutes in the low 16 bits: days 3 and minute 450 give
    // 0x030001C2. The 16-bit cast keeps a negative minute from spilling into the days.
    uint32_t word = (static_cast<uint32_t>(timer->GetSelectedDays()) << 24) |
                    static_cast<uint16_t>(timer->GetSelectedMinutes());
    uint32_t storedWord = ReadBE32(record + 4 + 4 * entry);
    // The stored word's bits 16-23 are not part of the entry.
    if ((storedWord & 0xFF00FFFFu) != word) same = false;
    uint8_t wanted[9];
    EntryOf(timer->GetSelectedAction(), wanted);
    if (std::memcmp(record + L.timerHeadBytes + 9 * entry, wanted, 9) != 0) same = false;
  }
  timer->SelectEntry(first);
  return same;
}

// --- Timers ---

uint32_t CKVFStore::WriteTimer(CTimerAction* timer) {
  if (!m_editOpen || !timer) return 0;
  EditScope scope(*this);
  bool first = timer->IsFirstSelected();
  uint8_t record[30] = {};
  std::vector<std::pair<CIRCodeAction*, uint32_t>> codes;
  bool ok = true;
  for (int entry = 0; entry < 2 && ok; ++entry) {
    timer->SelectEntry(entry == 0);
    WriteBE32(record + 4 + 4 * entry, (static_cast<uint32_t>(timer->GetSelectedDays()) << 24) |
                                          static_cast<uint16_t>(timer->GetSelectedMinutes()));
    CAction* action = timer->GetSelectedAction();
    if (action && action->GetKind() == kActionIRCode) {
      // A code learned into a timer entry gets its record here, so that it is not lost.
      auto* code = static_cast<CIRCodeAction*>(action);
      if (code->GetRecordOffset() == 0) {
        uint32_t at = AppendIRCode(code);
        if (at == 0) ok = false;
        codes.emplace_back(code, 0);
        code->SetRecordOffset(at);
      }
    }
    EntryOf(action, record + L.timerHeadBytes + 9 * entry);
  }
  uint32_t offset = timer->GetRecordOffset();
  if (ok && offset != 0) {
    uint32_t link = 0;
    // An existing record keeps its link word; writing 0 there would cut off the timers behind it
    // if it is in the chain.
    ok = PeekWord(offset, &link);
    WriteBE32(record, link);
    ok = ok && EditWrite(offset, record, L.timerRecordBytes);
  } else if (ok) {
    uint32_t headOfChain = 0;
    ok = PeekWord(L.timerChainAt, &headOfChain);
    WriteBE32(record, headOfChain);
    // The new record points to the old head before the header points to it, so the rest of the
    // chain stays attached.
    offset = ok ? EditAppend(record, L.timerRecordBytes) : 0;
    ok = offset != 0 && EditWrite32(L.timerChainAt, offset);
  }
  timer->SelectEntry(first);
  if (!ok) {
    for (auto& [code, old] : codes) code->SetRecordOffset(old);
    return 0;
  }
  timer->SetRecordOffset(offset);
  for (int entry = 0; entry < 2; ++entry) {
    timer->SelectEntry(entry == 0);
    // Each entry of the object learns where its own action entry lies in the image.
    timer->SetSelectedEntryRecord(offset + L.timerHeadBytes + L.actionEntryBytes * static_cast<uint32_t>(entry));
  }
  timer->SelectEntry(first);
  scope.Commit();
  return offset;
}

// Walks the chain from the header for the record and takes it out, or puts it at the head if it is
// missing. Linking a timer that is already there succeeds without a change; unlinking one that is
// not there returns false.
bool CKVFStore::LinkTimer(uint32_t record, bool unlink) {
  if (!m_editOpen || record == 0) return false;
  // The chain can hold each timer record once; a walk that meets one again is a broken chain.
  std::unordered_set<uint32_t> seen;
  uint32_t previous = 0;  // 0: the head is in the header
  uint32_t current = 0;
  if (!PeekWord(L.timerChainAt, &current)) return false;
  while (current != 0) {
    if (!seen.insert(current).second) return false;
    uint32_t next = 0;
    if (!PeekWord(current, &next)) return false;
    if (current == record) {
      if (!unlink) return true;
      // A record's link is its first word, so its offset is also the address of the link. In a
      // chain A, B, C, unlinking B writes C's offset at A; for the head it goes into the header.
      return EditWrite32(previous != 0 ? previous : L.timerChainAt, next);
    }
    previous = current;
    current = next;
  }
  if (unlink) return false;
  uint32_t oldHead = 0;
  if (!PeekWord(L.timerChainAt, &oldHead)) return false;
  uint8_t probe[30];
  // The whole record must be readable before it enters the chain, because the walkers follow
  // whatever is linked.
  if (!Peek(record, probe, L.timerRecordBytes)) return false;
  EditScope scope(*this);
  if (!EditWrite32(record, oldHead) || !EditWrite32(L.timerChainAt, record)) return false;
  scope.Commit();
  return true;
}

// Links or unlinks the timers named in a list record, and returns true if at least one succeeded.
bool CKVFStore::LinkListTimers(uint32_t list, bool unlink) {
  uint8_t head[2];
  if (!m_editOpen || list == 0 || !Peek(list, head, 2)) return false;
  bool any = false;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint8_t entry[9];
    if (!Peek(list + 2 + 9 * i, entry, 9)) break;
    // LinkTimer stands to the left of the || so that it still runs when an earlier entry has set
    // the result. The walks below keep the same order.
    if (entry[0] == kEntryTimer) any = LinkTimer(ReadBE32(entry + 5), unlink) || any;
  }
  return any;
}

bool CKVFStore::ListHoldsTimer(uint32_t list, uint32_t timer) const {
  uint8_t head[2];
  if (list == 0 || timer == 0 || !Peek(list, head, 2)) return false;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint8_t entry[9];
    if (!Peek(list + 2 + 9 * i, entry, 9)) break;
    if (entry[0] == kEntryTimer && ReadBE32(entry + 5) == timer) return true;
  }
  return false;
}

bool CKVFStore::LinkButtonTimers(uint32_t button, bool unlink) {
  uint32_t list = 0;
  return button != 0 && PeekWord(button + L.buttonListAt, &list) && LinkListTimers(list, unlink);
}

// Goes through the nine-byte child entries behind a panel's or frame's head: the child's offset is
// at byte 4, its type at byte 8, where 0 is a frame and 1 a button. Entries with bit 7 set in the
// type are skipped.
bool CKVFStore::LinkChildrenTimers(uint32_t record, uint32_t countAt, uint32_t headBytes, bool unlink, int depth) {
  uint8_t count = 0;
  if (!CountEditWork() || !Peek(record + countAt, &count, 1)) return false;
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t child[9];
    if (!Peek(record + headBytes + 9 * i, child, 9)) break;
    if (child[8] & 0x80) continue;
    uint32_t target = ReadBE32(child + 4);
    if (child[8] == 0) any = LinkFrameTimersAt(target, unlink, depth + 1) || any;
    if (child[8] == 1) any = LinkButtonTimers(target, unlink) || any;
  }
  return any;
}

bool CKVFStore::LinkFrameTimersAt(uint32_t frame, bool unlink, int depth) {
  // Frames nest no deeper than the readers follow them; a frame inside itself stops there.
  if (frame == 0 || depth > kMaxNesting || !CountEditWork()) return false;
  return LinkChildrenTimers(frame, L.frameChildCountAt, L.frameHeadBytes, unlink, depth);
}

bool CKVFStore::LinkFrameTimers(uint32_t frame, bool unlink) {
  WorkScope work(*this);
  return m_editOpen && LinkFrameTimersAt(frame, unlink, 0);
}

// Collects the panels that follow this one before handling any, so that their order can be turned
// round. A panel met twice ends the collection, and so does an unreadable link, but the panels
// found until then are still handled.
bool CKVFStore::LinkPanelTimers(uint32_t panel, bool unlink) {
  if (!m_editOpen) return false;
  WorkScope work(*this);
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  while (panel != 0 && seen.insert(panel).second) {
    chain.push_back(panel);
    if (!PeekWord(panel + L.panelNextAt, &panel)) break;
  }
  // The grey store takes the panels after a panel before its own children, so the last panel's
  // timers are linked first and the first panel's lead the chain.
  if constexpr (BuildTraits::kGrey) std::reverse(chain.begin(), chain.end());
  bool any = false;
  for (uint32_t at : chain) any = LinkChildrenTimers(at, L.panelChildCountAt, L.panelHeadBytes, unlink, 0) || any;
  return any;
}

// Covers the device's own list, its key lists and then its panels. When linking, the timers of the
// panels therefore end up ahead of those of the keys.
bool CKVFStore::LinkDeviceTimers(uint32_t device, bool unlink) {
  uint8_t record[128];
  if (!m_editOpen || device == 0 || !Peek(device, record, L.deviceRecordBytes)) return false;
  WorkScope work(*this);
  bool any = LinkListTimers(ReadBE32(record + L.deviceActionsAt), unlink);
  for (int key = 0; key < L.keyListCount; ++key) {
    any = LinkListTimers(ReadBE32(record + L.keyListsAt + 4 * key), unlink) || any;
  }
  return LinkPanelTimers(ReadBE32(record + L.firstPanelAt), unlink) || any;
}

// Returns the record offsets of the timers whose next alarm is nearest, several if they fall
// together, in chain order. It needs no open edit, and turns interrupts off itself for the walk.
std::vector<uint32_t> CKVFStore::ScheduleTimers(int weekday, int minute) {
  std::vector<uint32_t> due;
  int interrupts = SetInterruptsEnabled(0);
  uint32_t best = 0xFFFFFFFFu;
  std::unordered_set<uint32_t> seen;
  uint32_t current = 0;
  PeekWord(L.timerChainAt, &current);
  while (current != 0 && seen.insert(current).second && m_error == kErrorNone) {
    uint32_t next = 0;
    if (!PeekWord(current, &next)) break;
    CTimerAction* timer = ReadTimer(current);
    if (timer) {
      int32_t start = -1, stop = -1;
      timer->GetMinutesToAlarms(weekday, minute, &start, &stop);
      // An entry that is off counts as the largest value.
      uint32_t value = std::min(static_cast<uint32_t>(start), static_cast<uint32_t>(stop));
      if (value < best) {
        best = value;
        due.clear();
      }
      if (value == best) due.push_back(current);
      delete timer;
    }
    current = next;
  }
  SetInterruptsEnabled(interrupts);
  // With every alarm off, each value equals the initial best and the timers were collected all the
  // same, so the result is emptied here.
  if (best == 0xFFFFFFFFu) due.clear();
  return due;
}

}  // namespace kestro::firmware
