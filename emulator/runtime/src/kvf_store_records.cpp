// The store's record readers: texts, images, IR codes, actions, lists and timers, buttons, frames
// and panels, devices, and the activity rules that decide what a button, frame, panel or device
// has to do. Every reader keeps the position as it found it (ReadAction leaves it behind the
// entry) and, once the error code is set, does nothing.

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/runtime_host.h"
#include "store_guards.h"

namespace kestro::firmware {

namespace {

constexpr const StoreLayout& L = kStoreLayout;
// Shares a word with the panel's name reference: ReadPanelInfo and ReadPanel test this bit, and
// readers of the name mask the word before they follow it.
constexpr uint32_t kHiddenBit = 0x80000000u;
// A flag in the kind byte, so it is tested as a bit before the kind is compared. A child of kind
// 0x81 is passed over, not taken for a button.
constexpr uint8_t kChildLeftOut = 0x80;
constexpr uint8_t kChildFrame = 0;
constexpr uint8_t kChildButton = 1;
constexpr int16_t kPanelWidth = 240;
constexpr int16_t kPanelHeight = 219;

bool Contains(const std::vector<uint32_t>& stack, uint32_t value) {
  return std::find(stack.begin(), stack.end(), value) != stack.end();
}

// The offset of a record's n-th 9-byte item, or 0 when it lies beyond 32 bits.
uint32_t ItemOffset(uint32_t record, uint32_t headBytes, uint32_t index) {
  // The sum is made in 64 bits so that a large record offset cannot wrap round to a low, plausible
  // one. A record at 1000 with a 2-byte head has its item 3 at 1000 + 2 + 27 = 1029.
  uint64_t at = static_cast<uint64_t>(record) + headBytes + static_cast<uint64_t>(index) * 9;
  return at > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(at);
}

bool IsBlank(uint16_t c) { return c == ' '; }

// Keeps only the characters behind the last blank that has a non-blank character after it.
template <typename Char>
void KeepLastWord(Char* chars, int& count) {
  // Scans from the end. Blanks behind the last word are passed over and stay: "TV Play " (count 8)
  // meets its separating blank at index 2 and keeps 8 - 3 = 5 characters, "Play ". A text of one
  // word, or of blanks alone, is left as it was.
  bool seenWord = false;
  for (int i = count - 1; i >= 0; --i) {
    if (!IsBlank(static_cast<uint16_t>(chars[i]))) {
      seenWord = true;
    } else if (seenWord) {
      int keep = count - (i + 1);
      // Source and target can overlap, hence memmove. The terminator always fits, since the kept
      // part is shorter than the text it came from.
      std::memmove(chars, chars + i + 1, sizeof(Char) * static_cast<size_t>(keep));
      count = keep;
      chars[count] = 0;
      return;
    }
  }
}

}  // namespace

// --- Texts, images, IR codes ---

CTextString* CKVFStore::ReadText(uint32_t reference, bool lastWord) {
  // The caller owns the returned text. Null stands both for "no text" (reference 0) and for a
  // failed read, so callers that must tell them apart look at m_error.
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return nullptr;
  PositionGuard position(*this);
  uint8_t length = 0;
  if (!ReadRecord(reference, &length, 1)) return nullptr;
  // The length byte holds the width flag in its top bit and the character count in the other
  // seven. 0x85 means five 2-byte characters, ten bytes to read.
  bool wide = (length & 0x80) != 0;
  int count = length & 0x7F;
  uint32_t bytes = static_cast<uint32_t>(count) * (wide ? 2 : 1);
  // Room for the longest text the length byte can express: 127 characters of two bytes each.
  uint8_t raw[254];
  if (!Read(raw, bytes)) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  if (wide) {
    auto* chars = new uint16_t[static_cast<size_t>(count) + 1];
    // Wide characters are stored low byte first, unlike the offsets in the records, which are read
    // with ReadBE32.
    for (int i = 0; i < count; ++i) chars[i] = ReadLE16(raw + 2 * i);
    chars[count] = 0;
    if (lastWord) KeepLastWord(chars, count);
    return new CTextString(chars);
  }
  auto* chars = new char[static_cast<size_t>(count) + 1];
  std::memcpy(chars, raw, static_cast<size_t>(count));
  chars[count] = 0;
  if (lastWord) KeepLastWord(chars, count);
  return new CTextString(chars);
}

CBitmap* CKVFStore::ReadImage(uint32_t reference) {
  // No PositionGuard is needed here: the image is looked at through m_image directly and the read
  // position does not move.
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return nullptr;
  if (!CountWork()) return nullptr;
  // Must come before the check below, where m_memorySize - reference would wrap to a huge length
  // for a reference beyond the end.
  if (reference >= m_memorySize) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  DeviceImageInfo info;
  DeviceImageRules rules = BuildTraits::kGrey ? DeviceImageRules::Grey : DeviceImageRules::Colour;
  if (CheckDeviceBitmap(m_image + reference, m_memorySize - reference, &info, rules) != kBitmapOk ||
      info.width == 0 || info.height == 0) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  // Drawn from the image in place: the bitmap stays valid until the image changes.
  return new CBitmap(m_image + reference, info.size);
}

CIRCodeAction* CKVFStore::ReadIRCode(uint32_t reference) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return nullptr;
  PositionGuard position(*this);
  uint8_t head[12];
  if (!ReadRecord(reference, head, L.irHeadBytes)) return nullptr;
  // The size counts the head as well, so the code takes size - irHeadBytes bytes. With a 12-byte
  // head, 20 is the smallest size accepted and leaves 8 bytes of code.
  uint16_t size = ReadBE16(head);
  // The record covers its head and a code whose pair counts fit inside it.
  if (size < L.irHeadBytes + 8) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  std::vector<uint8_t> code(size - L.irHeadBytes);
  // GetIRCodeSize works out the code's length from the code's own bytes, so it may run only after
  // they have been read. A code that claims more than the record holds is refused; one that claims
  // less is accepted.
  if (!Read(code.data(), static_cast<uint32_t>(code.size())) || GetIRCodeSize(code.data()) > code.size()) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  // Only the last word of the stored name is kept. The name may fail after the code was read well,
  // and then no action is made at all.
  CTextString* name = ReadText(ReadBE32(head + 2), true);
  if (m_error != kErrorNone) {
    DeleteTextString(name);
    return nullptr;
  }
  return new CIRCodeAction(std::move(code), name, reference, ReadBE16(head + 6), ReadBE16(head + 8),
                           head[11], head[10]);
}

// --- Actions, lists, timers ---

CAction* CKVFStore::ReadAction(CActionList* list, uint32_t position) {
  // Position 0 means "go on from here", which is how ReadActionList walks its entries; ReadTimer
  // passes the offset of each entry instead. Null is returned for an empty entry, a jump and a
  // failure alike, so only m_error tells whether the read went wrong. With a list, the list keeps
  // the action and the returned pointer is just a view of it; without one the caller owns it.
  NestingGuard nesting(*this);
  if (!nesting.ok()) return nullptr;
  if (position != 0 && !Seek(position)) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  uint8_t entry[9];
  if (!CountWork() || !Read(entry, L.actionEntryBytes)) {
    SetError(kErrorCorrupted);
    return nullptr;
  }
  // Remembered before the switch, because reading a code or timer goes to other records. The next
  // call with position 0 depends on standing right behind this entry.
  uint32_t behind = m_position;
  uint8_t kind = entry[0];
  uint32_t p1 = ReadBE32(entry + 1);
  uint32_t p2 = ReadBE32(entry + 5);
  // Done before the switch, so an entry whose device is gone yields nothing and raises no error,
  // whatever its kind byte says. Entries with p1 equal to 0 name no device and skip the test.
  if (p1 != 0) {
    // Entries naming deleted devices, templates or records that are no device are empty.
    const CRtDevice* device = FindDevice(p1);
    if (!device || !device->IsVisible() || device->IsSkipped()) kind = kEntryEmpty;
  }
  CAction* action = nullptr;
  switch (kind) {
    case kEntryEmpty:
      break;
    case kEntryIRCode:
      action = ReadIRCode(p2);
      break;
    case kEntryButtonAlias:
      action = new CAliasAction(this, p1, p2);
      break;
    case kEntryJump:
      // A jump is a property of the list and makes no action object. Read for a timer, where list
      // is null, it has no effect. Special jumps are stored with device 0.
      if (list) list->SetJump(IsSpecialJump(p2) ? 0 : p1, p2, this);
      break;
    case kEntryDelay:
      action = new CDelayAction(p2);
      break;
    case kEntryKeyAlias:
      action = new CAliasAction(this, p1, static_cast<uint8_t>(p2 & 0xFF), m_homeDevice);
      break;
    case kEntryDeviceAlias:
      action = new CAliasAction(this, p1);
      break;
    case kEntryTimer:
      action = ReadTimer(p2);
      break;
    case kEntryBeep:
      action = new CBeepAction(p2);
      break;
    default:
      SetError(kErrorCorrupted);
      break;
  }
  // A list that refuses the action has not taken it over, so it is freed here.
  if (action && list && !list->AddAction(action, false)) {
    delete action;
    action = nullptr;
  }
  m_position = behind;
  return action;
}

CActionList* CKVFStore::ReadActionList(uint32_t reference) {
  // The result is never null: reference 0, a list already being read and a failure all give an
  // empty list that still carries the reference. The caller owns it and has to look at m_error to
  // notice a failure.
  auto* list = new CActionList(reference);
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return list;
  // A list met again while it is being read (aliases that lead back to it) stays empty.
  if (Contains(m_listStack, reference)) return list;
  PositionGuard position(*this);
  // Pushed and popped around the whole walk with no return in between, so the stack is balanced on
  // errors too. A reference left behind would make later reads of this list come back empty.
  m_listStack.push_back(reference);
  uint8_t head[2];
  if (ReadRecord(reference, head, 2)) {
    for (int i = 0; i < head[1] && m_error == kErrorNone; ++i) {
      // A point at which pending interrupts may run.
      if (SetInterruptsEnabled(0)) SetInterruptsEnabled(1);
      ReadAction(list, 0);
    }
  }
  m_listStack.pop_back();
  // A list that broke off half-way is replaced by an empty one, so that nobody runs the first part
  // of a damaged sequence.
  if (m_error != kErrorNone) {
    delete list;
    list = new CActionList(reference);
  }
  return list;
}

CTimerAction* CKVFStore::ReadTimer(uint32_t reference) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return nullptr;
  PositionGuard position(*this);
  uint8_t head[12];
  if (!ReadRecord(reference, head, L.timerHeadBytes)) return nullptr;
  // The record has a link word, two time words and then two action entries, one for each time
  // word. Both entries are read through ReadAction without a list, so the timer receives the
  // actions itself.
  auto* timer = new CTimerAction(reference);
  timer->SetLink(ReadBE32(head));
  for (int entry = 0; entry < 2 && m_error == kErrorNone; ++entry) {
    timer->SelectEntry(entry == 0);
    // The low 16 bits are the minutes and the top byte the days; bits 16 to 23 are not used.
    // 0x1F0001E0 gives 480 minutes and days 0x1F.
    uint32_t word = ReadBE32(head + 4 + 4 * entry);
    timer->SetSelectedMinutes(static_cast<int16_t>(word & 0xFFFF));
    timer->SetSelectedDays(static_cast<uint8_t>(word >> 24));
    // With a 12-byte head and 9-byte entries, a timer at 0x200 has its entries at 0x20C and 0x215.
    uint32_t at = reference + L.timerHeadBytes + L.actionEntryBytes * static_cast<uint32_t>(entry);
    timer->SetSelectedEntryRecord(at);
    timer->SetSelectedAction(ReadAction(nullptr, at));
  }
  // The loop leaves the second entry selected; callers get the timer with the first one selected.
  timer->SelectEntry(true);
  if (m_error != kErrorNone) {
    delete timer;
    return nullptr;
  }
  return timer;
}

// --- Activity ---

int CKVFStore::CountActions(uint32_t listReference) {
  // Gives the count from the list's head, except that a lone jump to a panel without content
  // counts as 0. This closes a circle: the panel's content depends on its buttons, and those come
  // back here for their lists. ReadPanelContent ends the circle with m_panelStack.
  NestingGuard nesting(*this);
  if (!nesting.ok() || listReference == 0) return 0;
  PositionGuard position(*this);
  uint8_t head[2];
  if (!ReadRecord(listReference, head, 2)) return 0;
  int count = head[1];
  // Only a single entry is looked into. A list of two or more keeps its full count even if it
  // holds such a jump.
  if (count == 1) {
    uint8_t entry[9];
    if (!ReadRecord(listReference + 2, entry, L.actionEntryBytes)) return 0;
    uint32_t panel = ReadBE32(entry + 5);
    if (entry[0] == kEntryJump && !IsSpecialJump(panel)) {
      // Whether the target panel is hidden makes no difference here; a jump to a hidden panel with
      // content still counts.
      bool content = false, hidden = false;
      ReadPanelInfo(panel, &content, &hidden);
      if (!content) return 0;
    }
  }
  return m_error == kErrorNone ? count : 0;
}

bool CKVFStore::IsIRCodeEmpty(uint32_t reference) {
  // Builds the whole action just to ask it, and frees it again. A missing or unreadable code
  // counts as empty, which is why HasOnlyEmptyCodes looks at m_error after each call.
  CIRCodeAction* code = ReadIRCode(reference);
  if (!code) return true;
  bool empty;
  IRuntimeController* controller = GetRuntimeController();
  if (controller && controller->GetMode() == BuildTraits::kModeTry) {
    // In try mode the controller decides from the database key and device type, and the stored
    // words are not consulted.
    empty = !controller->CanSendDatabaseCode(code->GetDbKey(), code->GetDbDeviceType());
  } else {
    empty = code->GetWord(2) == 0 && code->GetWord(3) == 0;
  }
  delete code;
  return empty;
}

bool CKVFStore::HasOnlyEmptyCodes(uint32_t listReference) {
  // One entry of another kind, or one code that is not empty, settles the answer as false. A list
  // with no entries gives true; both callers also require CountActions to be above 0, so such a
  // button is inactive either way.
  NestingGuard nesting(*this);
  if (!nesting.ok() || listReference == 0) return false;
  PositionGuard position(*this);
  uint8_t head[2];
  if (!ReadRecord(listReference, head, 2)) return false;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint8_t entry[9];
    if (!ReadRecord(ItemOffset(listReference, 2, i), entry, L.actionEntryBytes)) return false;
    if (entry[0] != kEntryIRCode) return false;
    if (!IsIRCodeEmpty(ReadBE32(entry + 5))) return false;
    if (m_error != kErrorNone) return false;
  }
  return true;
}

bool CKVFStore::IsButtonActive(uint32_t buttonReference) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || buttonReference == 0) return false;
  PositionGuard position(*this);
  uint8_t record[64];
  if (!ReadRecord(buttonReference, record, L.buttonRecordBytes)) return false;
  uint32_t list = ReadBE32(record + L.buttonListAt);
  // m_error has to be asked last. HasOnlyEmptyCodes answers false when a read fails, which on its
  // own would make a button with a damaged list look active.
  return list != 0 && CountActions(list) > 0 && !HasOnlyEmptyCodes(list) && m_error == kErrorNone;
}

bool CKVFStore::ChildrenActive(uint32_t reference, uint32_t countAt, uint32_t headBytes) {
  // Serves frames and panels alike, which differ only in where the count stands and how long the
  // head is. It moves the read position without restoring it; IsFrameActive and ReadPanelInfo hold
  // the guard. The walk ends at the first active child, so later items are not examined.
  uint8_t count = 0;
  if (!ReadRecord(reference + countAt, &count, 1)) return false;
  for (uint32_t i = 0; i < count && m_error == kErrorNone; ++i) {
    // An item holds x and y in two bytes each, the child's reference in bytes 4 to 7 and its kind
    // in byte 8. Kinds other than frame and button are passed over without an error.
    uint8_t child[9];
    if (!ReadRecord(ItemOffset(reference, headBytes, i), child, L.childItemBytes)) return false;
    uint8_t kind = child[8];
    if (kind & kChildLeftOut) continue;
    uint32_t target = ReadBE32(child + 4);
    if (kind == kChildFrame && IsFrameActive(target)) return true;
    if (kind == kChildButton && IsButtonActive(target)) return true;
  }
  return false;
}

bool CKVFStore::IsFrameActive(uint32_t frameReference) {
  // Active means that some button at any depth below the frame is active. The frame stays on
  // m_frameStack while its children are examined, so a frame that contains itself ends in an error
  // and not in endless recursion.
  NestingGuard nesting(*this);
  if (!nesting.ok() || frameReference == 0) return false;
  if (Contains(m_frameStack, frameReference)) {
    SetError(kErrorCorrupted);  // a frame inside itself
    return false;
  }
  PositionGuard position(*this);
  uint8_t head[32];
  if (!ReadRecord(frameReference, head, L.frameHeadBytes)) return false;
  // A frame with a font and no text never counts.
  if (head[L.frameFontAt] != 0 && ReadBE32(head + L.frameTextAt) == 0) return false;
  m_frameStack.push_back(frameReference);
  bool active = ChildrenActive(frameReference, L.frameChildCountAt, L.frameHeadBytes);
  m_frameStack.pop_back();
  return active && m_error == kErrorNone;
}

bool CKVFStore::ReadPanelContent(uint32_t reference) {
  // A panel reached again through jumps while it is being looked at counts as having content.
  if (Contains(m_panelStack, reference)) return true;
  m_panelStack.push_back(reference);
  // The panel's frames are a containment of their own, apart from the frames around the jump.
  std::vector<uint32_t> outerFrames;
  // Without the swap, a panel that is reached by a jump out of frame F and also holds F would be
  // taken for a frame inside itself and reported as corrupt.
  outerFrames.swap(m_frameStack);
  bool content = ChildrenActive(reference, L.panelChildCountAt, L.panelHeadBytes);
  m_frameStack.swap(outerFrames);
  m_panelStack.pop_back();
  return content && m_error == kErrorNone;
}

bool CKVFStore::ReadPanelInfo(uint32_t reference, bool* hasContent, bool* hidden) {
  // Both outputs are written on every path, false when the panel cannot be read, and either
  // pointer may be null. The return value joins them: a panel is visible when it has content and
  // is not hidden.
  bool content = false, isHidden = false;
  NestingGuard nesting(*this);
  if (nesting.ok() && reference != 0) {
    PositionGuard position(*this);
    uint8_t head[10];
    if (ReadRecord(reference, head, L.panelHeadBytes)) {
      isHidden = (ReadBE32(head + L.panelNameAt) & kHiddenBit) != 0;
      content = ReadPanelContent(reference);
    }
  }
  if (hasContent) *hasContent = content;
  if (hidden) *hidden = isHidden;
  return content && !isHidden;
}

uint32_t CKVFStore::ReadNextPanel(uint32_t reference) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return 0;
  PositionGuard position(*this);
  uint32_t next = 0;
  // 0 means the end of the chain as well as a failed read, so ReadDevice's loop tests m_error
  // along with it.
  return ReadWord(reference + L.panelNextAt, &next) ? next : 0;
}

bool CKVFStore::DeviceHasActions(const CRtDevice* device) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || !device) return false;
  // The visible panels were worked out when the device was read, so this answer costs no record
  // reads. The key lists and the device's own list are counted only if it fails.
  if (device->GetFirstPanel(true) != 0) return true;
  for (int key = 0; key < L.keyListCount; ++key) {
    if (CountActions(device->GetKeyActions(key)) > 0) return true;
  }
  return CountActions(device->GetActionsOffset()) > 0;
}

// --- Widgets ---

CDeviceFont* CKVFStore::FontFor(uint8_t number) const {
  // Font numbers start at 1, and 0 means no font. Numbers past the end take the last font: with
  // m_lastFont at 3, number 2 gives index 1 and number 9 gives index 3.
  if (number == 0 || !m_fonts || m_lastFont < 0) return nullptr;
  return m_fonts[std::min<int>(number - 1, m_lastFont)];
}

bool CKVFStore::ReadButton(uint32_t reference, CWidget* parent, int16_t x, int16_t y, bool skipInactive) {
  // The result says whether the button is active, not whether it was built. With skipInactive
  // false an inactive button is created under the parent and false is still returned.
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return false;
  PositionGuard position(*this);
  uint8_t record[64];
  if (!ReadRecord(reference, record, L.buttonRecordBytes)) return false;
  bool active = false;
  uint32_t list = ReadBE32(record + L.buttonListAt);
  if (list != 0) {
    // Active as IsButtonActive says, whether or not inactive buttons are built: a list whose only
    // action jumps to a panel without active buttons leaves the button inactive.
    active = CountActions(list) > 0;
    // If inactive buttons are skipped and the list already counts as 0, the button will be
    // dropped, so its codes need not be read.
    if (active || !skipInactive) active = !HasOnlyEmptyCodes(list) && active;
  }
  if (m_error != kErrorNone || (skipInactive && !active)) return false;

  auto* button = new CStateButton(parent, x, y, static_cast<int16_t>(ReadBE16(record)),
                                  static_cast<int16_t>(ReadBE16(record + 2)), false);
  button->SelectState(0);
  // Read once and given to all four combinations of state and slot, so they share a single text
  // object.
  CTextString* label = ReadText(ReadBE32(record + L.buttonLabelAt), false);
  uint8_t font = record[L.buttonFontAt];
  for (int state = 0; state < 2; ++state) {
    button->SelectState(state);
    for (int slot = 0; slot < 2; ++slot) {
      // Looks are stored state by state: state 1, slot 0 is look 2, whose image reference stands 8
      // bytes into the image table.
      int look = 2 * state + slot;
      button->SetImage(slot, ReadImage(ReadBE32(record + L.buttonImagesAt + 4 * look)));
      button->SetText(slot, label, kAlignCentre, 0, 0);
    }
    if (font != 0) button->SetFont(FontFor(font));
    for (int slot = 0; slot < 2; ++slot) {
      uint8_t c[4];
      DecodeLook(L, record + L.buttonLooksAt + L.lookBytes * static_cast<uint32_t>(2 * state + slot), c);
      button->SetColors(slot, c[0], c[1], c[2], c[3]);
    }
  }
  button->SetId(reference);
  // The tag carries the offset of the action list. StoreLearnedCode reads it to find the list it
  // replaces and sets it to the new one.
  button->SetTag(list);
  button->SelectState(active ? 1 : 0);
  button->Show(true);
  button->SetOwner(m_listener);
  button->SetEnabled(true);
  // Images and texts above may have failed without stopping the build; the finished button is then
  // taken down in one place.
  if (m_error != kErrorNone) {
    DeleteButtonWidget(button);
    return false;
  }
  return active;
}

bool CKVFStore::ReadChildren(uint32_t reference, uint32_t countAt, uint32_t headBytes, CWidget* parent,
                             bool skipInactive) {
  // The building counterpart of ChildrenActive. It does not stop at the first active child, since
  // each child needs its widget, and it leaves the position guard to ReadFrame and ReadPanel.
  uint8_t count = 0;
  if (!ReadRecord(reference + countAt, &count, 1)) return false;
  bool any = false;
  for (uint32_t i = 0; i < count && m_error == kErrorNone; ++i) {
    uint8_t child[9];
    if (!ReadRecord(ItemOffset(reference, headBytes, i), child, L.childItemBytes)) break;
    uint8_t kind = child[8];
    if (kind & kChildLeftOut) continue;
    // Coordinates are signed: 0xFFF6 places the child 10 units before its parent's origin.
    auto x = static_cast<int16_t>(ReadBE16(child));
    auto y = static_cast<int16_t>(ReadBE16(child + 2));
    uint32_t target = ReadBE32(child + 4);
    if (kind == kChildFrame) {
      // The read stands left of the "or" on purpose. The other way round, the first active child
      // would keep all later ones from being built.
      any = ReadFrame(target, parent, x, y, skipInactive) || any;
    } else if (kind == kChildButton) {
      any = ReadButton(target, parent, x, y, skipInactive) || any;
    }
  }
  return any;
}

bool CKVFStore::ReadFrame(uint32_t reference, CWidget* parent, int16_t x, int16_t y, bool skipInactive) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return false;
  if (Contains(m_frameStack, reference)) {
    SetError(kErrorCorrupted);  // a frame inside itself
    return false;
  }
  PositionGuard position(*this);
  uint8_t head[32];
  if (!ReadRecord(reference, head, L.frameHeadBytes)) return false;
  uint8_t font = head[L.frameFontAt];
  uint32_t textReference = ReadBE32(head + L.frameTextAt);
  // Such a frame is left out with all its children when inactive parts are skipped, matching
  // IsFrameActive. Otherwise it is built like any other. A frame that merely has no active
  // children is built in both cases.
  if (skipInactive && font != 0 && textReference == 0) return false;

  auto* frame = new CFrameWidget(parent, x, y, static_cast<int16_t>(ReadBE16(head)),
                                 static_cast<int16_t>(ReadBE16(head + 2)));
  frame->SetImage(ReadImage(ReadBE32(head + L.frameImageAt)));
  frame->SetText(ReadText(textReference, false), kAlignCentre, 0);
  if (font != 0) {
    // Without a font the frame draws no text and takes no pen input.
    frame->SetFont(FontFor(font));
    frame->SetOwner(m_listener);
    frame->SetEnabled(true);
  }
  frame->SetId(reference);
  frame->Show(true);
  uint8_t c[4];
  DecodeLook(L, head + L.frameLookAt, c);
  frame->SetColors(c[0], c[1], c[2], c[3]);
  m_frameStack.push_back(reference);
  bool any = ReadChildren(reference, L.frameChildCountAt, L.frameHeadBytes, frame, skipInactive);
  m_frameStack.pop_back();
  // The error stays set, so each enclosing frame takes down its own tree in turn until ReadPanel
  // deletes the panel.
  if (m_error != kErrorNone) {
    DeleteWidgetTree(frame, true);
    return false;
  }
  return any;
}

CPlainPanel* CKVFStore::ReadPanel(uint32_t device, uint32_t reference, bool skipInactive, bool* anyActive) {
  // Cleared before anything can fail, so a null panel always comes with false.
  if (anyActive) *anyActive = false;
  NestingGuard nesting(*this);
  if (!nesting.ok() || reference == 0) return nullptr;
  PositionGuard position(*this);
  uint8_t head[10];
  if (!ReadRecord(reference, head, L.panelHeadBytes)) return nullptr;
  auto* panel = new CPlainPanel(nullptr, 0, 0, kPanelWidth, kPanelHeight);
  // The panel's record offset is that of its device; the panel's own reference goes into its id
  // below.
  panel->SetRecordOffset(device);
  uint32_t nameWord = ReadBE32(head + L.panelNameAt);
  panel->SetName(ReadText(nameWord & L.panelNameMask, false));
  panel->SetHidden((nameWord & kHiddenBit) != 0);
  bool any = ReadChildren(reference, L.panelChildCountAt, L.panelHeadBytes, panel, skipInactive);
  panel->SetId(reference);
  if (m_error != kErrorNone) {
    delete panel;  // frees its name and its tree
    return nullptr;
  }
  if (anyActive) *anyActive = any;
  return panel;
}

// --- Devices ---

CRtDevice* CKVFStore::ReadDevice(uint32_t* reference, uint32_t section) {
  NestingGuard nesting(*this);
  // The reference goes in as this device's offset and comes out as the next one's. It is zeroed
  // first and filled only on success, so a loop that runs until 0 also ends on a failure.
  uint32_t offset = reference ? *reference : 0;
  if (reference) *reference = 0;
  if (!nesting.ok() || offset == 0) return nullptr;
  PositionGuard position(*this);
  uint8_t record[128];
  if (!ReadRecord(offset, record, L.deviceRecordBytes)) return nullptr;

  auto* device = new CRtDevice(offset, section);
  device->SetFlags(record[L.deviceFlagsAt]);
  device->SetName(ReadText(ReadBE32(record + L.deviceNameAt), false));
  device->SetActionsOffset(ReadBE32(record + L.deviceActionsAt));
  for (int i = 0; i < 2; ++i) device->SetIcon(i, ReadImage(ReadBE32(record + L.deviceIconsAt + 4 * i)));
  for (int slot = 0; slot < L.labelCount; ++slot) {
    // Only some keys have a label; labelKeys translates the slot in the record into the key
    // number.
    device->SetKeyLabel(L.labelKeys[slot], ReadText(ReadBE32(record + L.keyLabelsAt + 4 * slot), false));
  }
  for (int key = 0; key < L.keyListCount; ++key) {
    // Only the offsets of the key lists are kept. The lists themselves are read on demand by
    // ReadKeyActions.
    device->SetKeyActions(key, ReadBE32(record + L.keyListsAt + 4 * key));
  }
  // The panel chain; one that comes back to a panel of its own is corrupt.
  std::unordered_set<uint32_t> chain;
  for (uint32_t panel = ReadBE32(record + L.firstPanelAt); panel != 0 && m_error == kErrorNone;
       panel = ReadNextPanel(panel)) {
    // For a chain A, B, A the third insert fails. Without the set the loop would add panels for
    // ever.
    if (!chain.insert(panel).second) {
      SetError(kErrorCorrupted);
      break;
    }
    bool content = false, hidden = false;
    bool visible = ReadPanelInfo(panel, &content, &hidden);
    device->AddPanel(panel, visible);
  }
  // A negative position in the layout means that the record has no such field, and the device
  // keeps its default.
  if (L.extenderAt >= 0) device->SetExtender(record[L.extenderAt]);
  if (L.deviceWordAt >= 0) {
    uint32_t word = 0;
    // Copied byte for byte, without the big-endian conversion the offsets get.
    std::memcpy(&word, record + L.deviceWordAt, 4);
    device->SetWord82(word);
  }
  if (m_error != kErrorNone) {
    // The texts and icons read so far go with the device, whose destructor frees them.
    delete device;
    return nullptr;
  }
  if (reference) *reference = ReadBE32(record + L.deviceNextAt);
  return device;
}

CTextString* CKVFStore::ReadKeyLabel(uint32_t device, int key) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || device == 0 || key < 0 || key >= L.keyListCount) return nullptr;
  PositionGuard position(*this);
  CTextString* label = nullptr;
  for (int slot = 0; slot < L.labelCount; ++slot) {
    if (L.labelKeys[slot] != key) continue;
    uint32_t text = 0;
    if (!ReadWord(device + L.keyLabelsAt + 4 * static_cast<uint32_t>(slot), &text)) return nullptr;
    label = ReadText(text, false);
    if (m_error != kErrorNone) return nullptr;
  }
  // A key without a label of its own gets a copy of the default name, so the caller owns the
  // result in either case.
  return label ? label : CopyTextString(GetDefaultKeyName(key));
}

CBitmap* CKVFStore::ReadHomeIcon() {
  NestingGuard nesting(*this);
  if (!nesting.ok() || !m_devices[0] || m_devices[0]->IsEmpty()) return nullptr;
  PositionGuard position(*this);
  // The first device of the first list is taken as home. Its icon is read afresh from the record,
  // so the caller gets a bitmap separate from the one the device owns.
  const auto* home = static_cast<const CRtDevice*>(m_devices[0]->GetAt(m_devices[0]->GetHeadPosition()));
  uint32_t icon = 0;
  if (!ReadWord(home->GetRecordOffset() + L.deviceIconsAt, &icon)) return nullptr;
  return ReadImage(icon);
}

bool CKVFStore::ReadChannelSettings(uint32_t device, uint8_t* channel, uint8_t* extender) {
  // Both outputs start at 0. The channel is already filled in if the extender read then fails and
  // false is returned.
  if (channel) *channel = 0;
  if (extender) *extender = 0;
  NestingGuard nesting(*this);
  if (!nesting.ok() || m_systemRecord == 0 || L.rfChannelAt < 0) return false;
  PositionGuard position(*this);
  uint8_t value = 0;
  if (!ReadRecord(m_systemRecord + static_cast<uint32_t>(L.rfChannelAt), &value, 1)) return false;
  if (channel) *channel = value;
  if (device != 0 && L.extenderAt >= 0) {
    if (!ReadRecord(device + static_cast<uint32_t>(L.extenderAt), &value, 1)) return false;
    if (extender) *extender = value;
  }
  return true;
}

// --- Field getters ---

uint32_t CKVFStore::ReadNameOffset(uint32_t device) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || device == 0) return 0;
  PositionGuard position(*this);
  uint32_t value = 0;
  return ReadWord(device + L.deviceNameAt, &value) ? value : 0;
}

CTextString* CKVFStore::ReadDeviceName(uint32_t device) {
  NestingGuard nesting(*this);
  uint32_t text = ReadNameOffset(device);
  return nesting.ok() ? ReadText(text, false) : nullptr;
}

CTextString* CKVFStore::ReadPanelName(uint32_t panel) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || panel == 0) return nullptr;
  PositionGuard position(*this);
  uint32_t word = 0;
  if (!ReadWord(panel + L.panelNameAt, &word)) return nullptr;
  return ReadText(word & L.panelNameMask, false);
}

uint32_t CKVFStore::ReadLabelOffset(uint32_t button) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || button == 0) return 0;
  PositionGuard position(*this);
  uint32_t value = 0;
  return ReadWord(button + L.buttonLabelAt, &value) ? value : 0;
}

CTextString* CKVFStore::ReadButtonLabel(uint32_t button) {
  NestingGuard nesting(*this);
  uint32_t text = ReadLabelOffset(button);
  return nesting.ok() ? ReadText(text, false) : nullptr;
}

uint32_t CKVFStore::ReadButtonListOffset(uint32_t button) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || button == 0) return 0;
  PositionGuard position(*this);
  uint32_t value = 0;
  return ReadWord(button + L.buttonListAt, &value) ? value : 0;
}

CActionList* CKVFStore::ReadButtonActions(uint32_t button) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || button == 0) return nullptr;
  uint32_t reference = ReadButtonListOffset(button);
  // Reference 0 is a button without a list and still yields an empty one; only a failed read gives
  // null.
  if (m_error != kErrorNone) return nullptr;
  CActionList* list = ReadActionList(reference);
  list->SetOwnerReference(button + L.buttonListAt, 0);
  return list;
}

CActionList* CKVFStore::ReadKeyActions(uint32_t device, int key, bool force) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || device == 0 || key < 0 || key >= L.keyListCount) return nullptr;
  uint32_t field = device + L.keyListsAt + 4 * static_cast<uint32_t>(key);
  uint32_t reference = 0;
  {
    PositionGuard position(*this);
    if (!ReadWord(field, &reference)) return nullptr;
  }
  // With force, a key without a list yields an empty one that knows its field.
  if (reference == 0 && !force) return nullptr;
  CActionList* list = ReadActionList(reference);
  list->SetOwnerReference(static_cast<uint32_t>(key), field);
  return list;
}

CActionList* CKVFStore::ReadDeviceActions(uint32_t device) {
  NestingGuard nesting(*this);
  if (!nesting.ok() || device == 0) return nullptr;
  uint32_t field = device + L.deviceActionsAt;
  uint32_t reference = 0;
  {
    PositionGuard position(*this);
    if (!ReadWord(field, &reference)) return nullptr;
  }
  CActionList* list = ReadActionList(reference);
  list->SetOwnerReference(7, field);
  return list;
}

bool CKVFStore::ComputeHasAliases() {
  if (!StartsInHome() || !m_devices[0] || m_devices[0]->IsEmpty()) return false;
  const auto* home = static_cast<const CRtDevice*>(m_devices[0]->GetAt(m_devices[0]->GetHeadPosition()));
  // Hidden and empty panels count here too: the name of the very first panel decides. A device
  // without panels gives reference 0, hence a null name and false.
  CTextString* name = ReadPanelName(home->GetFirstPanel(false));
  bool result = name && name->IsEqual(CTextString("home"));
  DeleteTextString(name);
  return result;
}

}  // namespace kestro::firmware
