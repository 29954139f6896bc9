// Device and group operations of the store: unique names, copies of devices and their trees,
// new groups from the template panel, the order of a section, the automatic home page, code sets
// applied to a device and the database device types a device uses.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/runtime_host.h"
#include "store_edits.h"

namespace kestro::firmware {

namespace {

// Records are peeked into fixed local arrays: 64 bytes for a button, 128 for a device, 32 for a
// frame or panel head and 12 for an IR head. A layout whose sizes outgrow these needs the arrays
// enlarged too.
constexpr const StoreLayout& L = kStoreLayout;
// Top bit of a child entry's kind byte. Code that compares the whole byte with the two kinds below
// passes over a flagged child, because 0x80 or 0x81 equals neither.
constexpr uint8_t kChildLeftOut = 0x80;
constexpr uint8_t kChildFrame = 0;
constexpr uint8_t kChildButton = 1;
// The hard keys whose lists take part in code-set restores and device-type collection: the grey
// build leaves out its eighth key.
constexpr int kCodeSetKeys = BuildTraits::kGrey ? 7 : L.keyListCount;
// A unique name with its digit fits this many pixels in font 3.
constexpr int16_t kNameWidth = BuildTraits::kGrey ? 76 : 78;
constexpr int kNewGroupPanels = 5;

// A text with its own characters (freed with DeleteTextString).
CTextString* NewText(const std::vector<uint16_t>& chars, bool wide) {
  // Both branches allocate one element more than the text for the terminator, so an empty vector
  // still gives a valid empty string.
  if (wide) {
    auto* buffer = new uint16_t[chars.size() + 1];
    std::copy(chars.begin(), chars.end(), buffer);
    buffer[chars.size()] = 0;
    return new CTextString(buffer);
  }
  auto* buffer = new char[chars.size() + 1];
  for (size_t i = 0; i < chars.size(); ++i) buffer[i] = static_cast<char>(chars[i]);
  buffer[chars.size()] = 0;
  return new CTextString(buffer);
}

// Width is part of the comparison: a narrow and a wide name with the same letters count as
// different. A null text matches nothing, not even an empty one.
bool SameText(const std::vector<uint16_t>& chars, bool wide, const CTextString* other) {
  if (!other || other->IsWide() != wide || other->GetLength() != static_cast<int>(chars.size())) return false;
  for (size_t i = 0; i < chars.size(); ++i) {
    // Narrow characters go through uint8_t so that codes from 0x80 up are not sign-extended and
    // still match the values held in chars.
    uint16_t c = wide ? other->GetWideText()[i] : static_cast<uint8_t>(other->GetNarrowText()[i]);
    if (c != chars[i]) return false;
  }
  return true;
}

// A snapshot in list order, so a caller may empty or refill the list while it still holds the
// devices. A null list gives an empty vector.
std::vector<CRtDevice*> DevicesOf(const CItemList* list) {
  std::vector<CRtDevice*> devices;
  if (!list) return devices;
  for (ListPosition pos = list->GetHeadPosition(); pos;) devices.push_back(static_cast<CRtDevice*>(list->GetNext(pos)));
  return devices;
}

}  // namespace

// --- Names ---

CTextString* CKVFStore::MakeUniqueName(const CTextString* base, uint32_t section) {
  // A null base is treated as an empty narrow name. The characters are held as 16-bit units for
  // both widths, so the digit search below needs just one form.
  bool wide = base && base->IsWide();
  std::vector<uint16_t> chars;
  for (int i = 0; base && i < base->GetLength(); ++i) {
    chars.push_back(wide ? base->GetWideText()[i] : static_cast<uint8_t>(base->GetNarrowText()[i]));
  }
  std::vector<CRtDevice*> devices = DevicesOf(GetDeviceList(static_cast<int>(section)));
  // Captures chars by reference, so each call tests the candidate as it stands at that moment.
  // Hidden and skipped devices do not reserve their names.
  auto taken = [&]() {
    for (CRtDevice* device : devices) {
      if (device->IsVisible() && !device->IsSkipped() && SameText(chars, wide, device->GetName())) return true;
    }
    return false;
  };
  // A free name is returned unmeasured; shortening applies only when a digit has to be added.
  if (!taken()) return NewText(chars, wide);

  // Shorten until the name and a digit fit (16-bit names are not measured).
  CDeviceFont* font = m_fonts && m_lastFont >= 3 ? m_fonts[3] : nullptr;
  // Measures with '2' in place of whichever digit is chosen later, and drops one character from
  // the end per round until the text fits or nothing is left. Without font 3 the name keeps its
  // length.
  while (font && !wide && !chars.empty()) {
    std::vector<char> text(chars.begin(), chars.end());
    text.push_back('2');
    text.push_back(0);
    int16_t width = 0, height = 0;
    LcdTextExtent(font->GetHandle(), CTextString(text.data()), &width, &height);
    if (width <= kNameWidth) break;
    chars.pop_back();
  }
  // With "TV" and "TV2" taken, the first round fails, its digit is removed, and "TV3" is returned.
  // When 2 to 9 are all in use, the name gets a '+' instead and is not looked up again.
  for (char digit = '2'; digit <= '9'; ++digit) {
    chars.push_back(static_cast<uint16_t>(digit));
    if (!taken()) return NewText(chars, wide);
    chars.pop_back();
  }
  chars.push_back('+');
  return NewText(chars, wide);
}

// --- Copies ---

bool CKVFStore::CopyList(uint32_t list, bool copyCodes, bool* timerCopied, uint32_t* copy) {
  *copy = 0;
  // No list is a success with a copy of 0. The result therefore travels through the pointer, and
  // the return value alone tells failure from an empty outcome.
  if (list == 0) return true;
  uint8_t head[2];
  // A list starts with two bytes, its slots and its used entries, followed by 9-byte entries. Only
  // the used ones are walked.
  if (!CountEditWork() || !Peek(list, head, 2)) return false;
  std::vector<uint8_t> kept;
  bool hasTimer = false;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint8_t entry[9];
    if (!Peek(list + 2 + 9 * i, entry, 9)) return false;
    // With copyCodes off, IR codes are dropped rather than blanked, so the entries behind them
    // move up and the copy becomes shorter.
    if (entry[0] == kEntryEmpty || (!copyCodes && entry[0] == kEntryIRCode)) continue;
    hasTimer = hasTimer || entry[0] == kEntryTimer;
    kept.insert(kept.end(), entry, entry + 9);
  }
  if (kept.empty()) return true;  // nothing worth a list
  uint32_t n = static_cast<uint32_t>(kept.size() / 9);
  // Slots and used entries are set equal, so the copy has no spare room. A list with 10 slots and
  // 4 used entries, one of them empty, becomes a 3/3 list of 2 + 27 = 29 bytes.
  kept.insert(kept.begin(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n)});
  EditScope scope(*this);
  uint32_t record = EditAppend(kept.data(), static_cast<uint32_t>(kept.size()));
  if (record == 0) return false;
  if (hasTimer) {
    // Each copied timer entry gets its own timer record at the head of the chain.
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t at = record + 2 + 9 * i;
      if (m_image[at] != kEntryTimer) continue;
      CTimerAction* timer = ReadTimer(ReadBE32(m_image + at + 5));
      if (!timer) return false;
      // The timer was read from the source's record. Clearing its offset makes WriteTimer treat it
      // as new, so the two lists do not end up sharing one timer.
      timer->SetRecordOffset(0);
      uint32_t copied = WriteTimer(timer);
      delete timer;
      // Bytes 5 to 8 of an entry hold its record offset; until this write the copied entry still
      // refers to the source's timer.
      if (copied == 0 || !EditWrite32(at + 5, copied)) return false;
      if (timerCopied) *timerCopied = true;
    }
  }
  scope.Commit();
  *copy = record;
  return true;
}

// Returns 0 for a failure as well as for a list with nothing to copy. Code that must tell these
// apart calls CopyList, as CopyButton and CopyDevice do.
uint32_t CKVFStore::CopyActionList(uint32_t list, bool copyCodes, bool* timerCopied) {
  if (!m_editOpen) return 0;
  WorkScope work(*this);
  uint32_t copy = 0;
  return CopyList(list, copyCodes, timerCopied, &copy) ? copy : 0;
}

// The list is copied first because the button record must carry its new offset when it is
// appended. Other references in the record, such as the label, stay shared with the source button.
uint32_t CKVFStore::CopyButton(uint32_t button, bool copyCodes, bool* timerCopied) {
  uint8_t record[64];
  if (!m_editOpen || button == 0 || !Peek(button, record, L.buttonRecordBytes)) return 0;
  WorkScope work(*this);
  EditScope scope(*this);
  uint32_t list = 0;
  if (!CopyList(ReadBE32(record + L.buttonListAt), copyCodes, timerCopied, &list)) return 0;
  WriteBE32(record + L.buttonListAt, list);
  uint32_t copy = EditAppend(record, L.buttonRecordBytes);
  if (copy != 0) scope.Commit();
  return copy;
}

// Serves panels and frames alike, which differ only in head size and in where the child count
// lies. Copying runs bottom-up: children are appended first, then the container with their new
// offsets. The head is copied as it is, so a panel's next link still has the source's value until
// the caller changes it.
uint32_t CKVFStore::CopyContainer(uint32_t record, uint32_t headBytes, uint32_t countAt, bool copyCodes,
                                  bool* timerCopied, int depth) {
  uint8_t head[32];
  // The depth limit ends the recursion when frames are nested too deeply or contain themselves.
  if (depth > kMaxNesting || !CountEditWork() || !Peek(record, head, headBytes)) return 0;
  uint32_t count = head[countAt];
  std::vector<uint8_t> bytes(head, head + headBytes);
  // Sized for the head plus 9 bytes per child, so 3 children add 27 bytes. In each child, bytes 4
  // to 7 are the target offset and byte 8 is the kind.
  bytes.resize(headBytes + 9 * count);
  if (!Peek(record + headBytes, bytes.data() + headBytes, 9 * count)) return 0;
  EditScope scope(*this);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* child = bytes.data() + headBytes + 9 * i;
    uint8_t kind = child[8];
    // Items left out (and kinds nobody shows) stay as they are.
    if ((kind & kChildLeftOut) || (kind != kChildFrame && kind != kChildButton)) continue;
    uint32_t target = ReadBE32(child + 4);
    uint32_t copy = kind == kChildFrame ? CopyFrameAt(target, copyCodes, timerCopied, depth + 1)
                                        : CopyButton(target, copyCodes, timerCopied);
    // One child that cannot be copied fails the whole container; returning here leaves the scope
    // uncommitted.
    if (copy == 0) return 0;
    WriteBE32(child + 4, copy);
  }
  uint32_t copy = EditAppend(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (copy != 0) scope.Commit();
  return copy;
}

// Takes the depth from its caller and opens no WorkScope, since it also runs as a step inside
// CopyContainer. CopyFrame is the entry point that starts at depth 0.
uint32_t CKVFStore::CopyFrameAt(uint32_t frame, bool copyCodes, bool* timerCopied, int depth) {
  if (frame == 0) return 0;
  return CopyContainer(frame, L.frameHeadBytes, L.frameChildCountAt, copyCodes, timerCopied, depth);
}

uint32_t CKVFStore::CopyFrame(uint32_t frame, bool copyCodes, bool* timerCopied) {
  if (!m_editOpen) return 0;
  WorkScope work(*this);
  return CopyFrameAt(frame, copyCodes, timerCopied, 0);
}

uint32_t CKVFStore::CopyPanel(uint32_t panel, bool copyCodes, bool* timerCopied) {
  if (!m_editOpen || panel == 0) return 0;
  WorkScope work(*this);
  return CopyContainer(panel, L.panelHeadBytes, L.panelChildCountAt, copyCodes, timerCopied, 0);
}

// --- Jumps of a copy ---

bool CKVFStore::FixListJumps(uint32_t list, uint32_t device, const PanelMap& map) {
  uint8_t head[2];
  // A list offset of 0 counts as done, since there are no jumps to change; a closed edit or an
  // unreadable list is a failure.
  if (!m_editOpen || list == 0 || !Peek(list, head, 2)) return list == 0;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint32_t at = list + 2 + 9 * i;
    uint8_t entry[9];
    if (!Peek(at, entry, 9)) return false;
    if (entry[0] != kEntryJump) continue;
    uint32_t panel = ReadBE32(entry + 5);
    // A jump whose panel is not in the map leads outside the copied device and is left alone. On a
    // match both device (bytes 1 to 4) and panel (bytes 5 to 8) change together, so the pair stays
    // consistent.
    for (const auto& [oldPanel, newPanel] : map) {
      if (oldPanel != panel) continue;
      WriteBE32(entry + 1, device);
      WriteBE32(entry + 5, newPanel);
      if (!EditWrite(at, entry, 9)) return false;
      break;
    }
  }
  return true;
}

// A button without a list succeeds, but a button offset of 0 or an unreadable record fails.
bool CKVFStore::FixButtonJumps(uint32_t button, uint32_t device, const PanelMap& map) {
  uint32_t list = 0;
  return button != 0 && PeekWord(button + L.buttonListAt, &list) && FixListJumps(list, device, map);
}

// Rewrites lists in place, so it must run on copies only. Children with the left-out flag still
// point at the source's records after a copy; they match neither kind here, and so the source's
// jumps stay untouched.
bool CKVFStore::FixChildrenJumps(uint32_t record, uint32_t countAt, uint32_t headBytes, uint32_t device,
                                 const PanelMap& map, int depth) {
  uint8_t count = 0;
  if (depth > kMaxNesting || !CountEditWork() || !Peek(record + countAt, &count, 1)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t child[9];
    if (!Peek(record + headBytes + 9 * i, child, 9)) return false;
    uint32_t target = ReadBE32(child + 4);
    if (child[8] == kChildFrame) {
      if (!FixChildrenJumps(target, L.frameChildCountAt, L.frameHeadBytes, device, map, depth + 1)) return false;
    } else if (child[8] == kChildButton) {
      if (!FixButtonJumps(target, device, map)) return false;
    }
  }
  return true;
}

bool CKVFStore::FixFrameJumps(uint32_t frame, uint32_t device, const PanelMap& map) {
  if (!m_editOpen || frame == 0) return false;
  WorkScope work(*this);
  return FixChildrenJumps(frame, L.frameChildCountAt, L.frameHeadBytes, device, map, 0);
}

bool CKVFStore::FixPanelJumps(uint32_t panel, uint32_t device, const PanelMap& map) {
  if (!m_editOpen || panel == 0) return false;
  WorkScope work(*this);
  return FixChildrenJumps(panel, L.panelChildCountAt, L.panelHeadBytes, device, map, 0);
}

// --- New devices ---

CRtDevice* CKVFStore::AppendDevice(const uint8_t* record, uint32_t section) {
  // The record must arrive with its next link at 0, because it becomes the end of the chain;
  // CopyDevice and CreateGroup both see to that.
  CItemList* list = GetDeviceList(static_cast<int>(section));
  if (!list) return nullptr;
  uint32_t at = EditAppend(record, L.deviceRecordBytes);
  if (at == 0) return nullptr;
  // The word to patch is the section's head when the section is empty, otherwise the next link of
  // its last device. This relies on the list in memory having the same order as the chain in the
  // image.
  uint32_t slot = L.sectionHeadsAt + 4 * section;
  if (!list->IsEmpty()) {
    slot = static_cast<CRtDevice*>(list->GetAt(list->GetTailPosition()))->GetRecordOffset() + L.deviceNextAt;
  }
  if (!EditWrite32(slot, at)) return nullptr;
  // The new record is read as every device is; a failure here is no reason to refuse the image.
  int error = m_error;
  uint32_t reference = at;
  CRtDevice* device = ReadDevice(&reference, section);
  if (!device) {
    m_error = error;
    return nullptr;
  }
  list->AddTail(device);
  return device;
}

// Works on a local copy of the source's record: name, lists and panels are appended first and
// their offsets filled in, then jumps are redirected, and the device record goes in last. Any
// failure returns null before the commit.
CRtDevice* CKVFStore::CopyDevice(CRtDevice* source, bool copyCodes, bool* timerCopied) {
  if (timerCopied) *timerCopied = false;
  uint8_t record[128];
  if (!m_editOpen || !source || !Peek(source->GetRecordOffset(), record, L.deviceRecordBytes)) return nullptr;
  WorkScope work(*this);
  EditScope scope(*this);
  uint32_t section = source->GetSection();
  // Collected locally so that the caller's flag turns true only when the copy has succeeded.
  bool timer = false;

  CTextString* name = MakeUniqueName(source->GetName(), section);
  uint32_t nameRecord = WriteText(name);
  // A name record of 0 is accepted only when there was no text to store; for a real name it means
  // the write failed.
  bool ok = nameRecord != 0 || !name || name->GetLength() == 0;
  DeleteTextString(name);
  WriteBE32(record + L.deviceNextAt, 0);
  WriteBE32(record + L.deviceNameAt, nameRecord);
  // Keeps only bit 0x02, the one CreateGroup sets for timer groups. Flags of 0x12 become 0x02, so
  // the copy does not inherit the 0x10 that ClearNeedsProgramming clears.
  record[L.deviceFlagsAt] &= 0x02;

  uint32_t lists[1 + kMaxKeyLists] = {};
  // Puts the device's own list at index 0 and the key lists behind it, so one loop copies them
  // all. The new offsets stay in lists for the jump pass below.
  uint32_t listAt[1 + kMaxKeyLists] = {L.deviceActionsAt};
  for (int key = 0; key < L.keyListCount; ++key) listAt[1 + key] = L.keyListsAt + 4 * static_cast<uint32_t>(key);
  for (int i = 0; ok && i <= L.keyListCount; ++i) {
    ok = CopyList(ReadBE32(record + listAt[i]), copyCodes, &timer, &lists[i]);
    WriteBE32(record + listAt[i], lists[i]);
  }

  // The panel chain, each copy linked behind the one before; a chain that comes back ends there.
  PanelMap map;
  std::unordered_set<uint32_t> seen;
  uint32_t previous = 0;
  uint32_t panel = ReadBE32(record + L.firstPanelAt);
  WriteBE32(record + L.firstPanelAt, 0);
  while (ok && panel != 0) {
    // Meeting a panel twice fails the whole copy, not just the rest of the chain: ok turns false
    // and no device is appended. Without this check a circular chain would keep being copied.
    if (!seen.insert(panel).second) {
      ok = false;
      break;
    }
    uint32_t copy = CopyPanel(panel, copyCodes, &timer);
    ok = copy != 0;
    if (!ok) break;
    map.insert(map.begin(), {panel, copy});
    if (previous == 0) {
      WriteBE32(record + L.firstPanelAt, copy);
    } else {
      // Replaces the next link that the previous copy took over from its source panel. The last
      // copy needs no such write, since the source's last panel already holds 0.
      ok = EditWrite32(previous + L.panelNextAt, copy);
    }
    previous = copy;
    ok = ok && PeekWord(panel + L.panelNextAt, &panel);
  }

  // Jumps to the source's own panels go to the copy's.
  uint32_t device = m_editSize;
  for (size_t i = 0; ok && i < map.size(); ++i) ok = FixPanelJumps(map[i].second, device, map);
  for (int i = 0; ok && i <= L.keyListCount; ++i) ok = FixListJumps(lists[i], device, map);

  CRtDevice* copy = ok ? AppendDevice(record, section) : nullptr;
  if (!copy) return nullptr;
  scope.Commit();
  if (timerCopied) *timerCopied = timer;
  return copy;
}

// Unlike CopyDevice, this starts from a zeroed record, so the group has no action or key lists and
// its next link is already 0. Without a template panel it is created with no panels.
CRtDevice* CKVFStore::CreateGroup(bool timer) {
  if (!m_editOpen) return nullptr;
  WorkScope work(*this);
  EditScope scope(*this);
  constexpr uint32_t kMacroSection = 2;
  CTextString base(timer ? "timer" : "macro");
  CTextString* name = MakeUniqueName(&base, kMacroSection);
  uint32_t nameRecord = WriteText(name);
  DeleteTextString(name);
  if (nameRecord == 0) return nullptr;

  uint8_t record[128] = {};
  WriteBE32(record + L.deviceNameAt, nameRecord);
  record[L.deviceFlagsAt] = timer ? 0x02 : 0x00;
  if (m_templateChain != 0) {
    uint32_t previous = 0;
    bool copied = false;
    for (int i = 0; i < kNewGroupPanels; ++i) {
      // Each round copies the same first panel of the template chain, so the group starts with
      // five alike; the links between them are set below.
      uint32_t copy = CopyPanel(m_templateChain, true, &copied);
      if (copy == 0) return nullptr;
      if (previous == 0) {
        WriteBE32(record + L.firstPanelAt, copy);
      } else if (!EditWrite32(previous + L.panelNextAt, copy)) {
        return nullptr;
      }
      previous = copy;
    }
  }
  CRtDevice* group = AppendDevice(record, kMacroSection);
  if (group) scope.Commit();
  return group;
}

// --- Order of a section ---

bool CKVFStore::ListsDiffer(const std::vector<CRtDevice*>& devices) const {
  // Walks the stored order and ticks off the given devices in turn. With A B C stored, "A C" is
  // found in order and gives false, while "C A" matches only C and gives true. Devices left out
  // therefore make no difference.
  if (devices.empty()) return false;
  size_t found = 0;
  for (CRtDevice* device : DevicesOf(GetDeviceList(static_cast<int>(devices[0]->GetSection())))) {
    if (found < devices.size() && devices[found] == device) ++found;
  }
  return found < devices.size();
}

// Adds a check that every device is set and belongs to the named section; the other overload takes
// the section from the first device.
bool CKVFStore::ReorderDevices(uint32_t section, const std::vector<CRtDevice*>& devices) {
  for (CRtDevice* device : devices) {
    if (!device || device->GetSection() != section) return false;
  }
  return ReorderDevices(devices);
}

bool CKVFStore::ReorderDevices(const std::vector<CRtDevice*>& devices) {
  if (!m_editOpen || devices.empty()) return false;
  uint32_t section = devices[0]->GetSection();
  CItemList* list = GetDeviceList(static_cast<int>(section));
  if (!list) return false;
  std::vector<CRtDevice*> stored = DevicesOf(list);
  // Only devices of the section, each once.
  std::unordered_set<CRtDevice*> given(devices.begin(), devices.end());
  // The set drops repeats, so a smaller size means a device was given twice, which would make the
  // chain loop.
  if (given.size() != devices.size()) return false;
  for (CRtDevice* device : devices) {
    if (std::find(stored.begin(), stored.end(), device) == stored.end()) return false;
  }
  // Devices left out keep their place behind the device they followed.
  std::vector<CRtDevice*> merged = devices;
  // With A B C D stored and "D B" given, A goes to the front and C behind B, which gives A D B C.
  // The search cannot miss, because the device before was either given or inserted in an earlier
  // round.
  for (size_t i = 0; i < stored.size(); ++i) {
    if (given.count(stored[i])) continue;
    auto at = i == 0 ? merged.begin() : std::find(merged.begin(), merged.end(), stored[i - 1]) + 1;
    merged.insert(at, stored[i]);
  }

  bool ok = true;
  uint32_t slot = L.sectionHeadsAt + 4 * section;
  for (CRtDevice* device : merged) {
    uint32_t value = 0;
    ok = PeekWord(slot, &value);
    // Links that already have the right value are not written, so an unchanged order causes no
    // edits here.
    if (ok && value != device->GetRecordOffset()) ok = EditWrite32(slot, device->GetRecordOffset());
    if (!ok) break;
    slot = device->GetRecordOffset() + L.deviceNextAt;
  }
  uint32_t last = 1;
  // The device now at the end may still link to the one it used to precede; left in place, that
  // link would make the chain run in a circle.
  if (PeekWord(slot, &last) && last != 0) ok = EditWrite32(slot, 0) && ok;
  // The list in memory must follow the new chain, since AppendDevice finds the last link through
  // its tail.
  list->RemoveAll();
  for (CRtDevice* device : merged) list->AddTail(device);
  return ok;
}

// --- The automatic home page ---

bool CKVFStore::UpdateAliases() {
  // Having nothing to do is a success, so the result depends only on whether an error was already
  // set.
  if (!m_hasAliases || m_error != kErrorNone || !m_devices[0] || m_devices[0]->IsEmpty()) {
    return m_error == kErrorNone;
  }
  auto* home = static_cast<CRtDevice*>(m_devices[0]->GetAt(m_devices[0]->GetHeadPosition()));
  std::vector<CRtDevice*> devices = DevicesOf(m_devices[1]);
  // Runs on across panels, so each device is bound once. With 3 shown devices and panels of 2
  // buttons, the first panel takes two, the second takes one and has an empty button, and a third
  // panel ends up hidden.
  size_t next = 0;
  std::vector<std::pair<uint32_t, uint32_t>> labels;

  // The panels are gathered first, because the loop below edits the store and changes the home
  // device's current panel.
  std::vector<uint32_t> panels;
  for (ListPosition pos = home->GetPanelHead(); pos;) panels.push_back(home->GetNextPanelEntry(pos, nullptr));
  for (uint32_t panel : panels) {
    if (m_error != kErrorNone) break;
    bool bound = false;
    uint8_t count = 0;
    Peek(panel + L.panelChildCountAt, &count, 1);
    for (uint32_t i = 0; i < count && m_error == kErrorNone; ++i) {
      uint8_t child[9];
      if (!Peek(panel + L.panelHeadBytes + 9 * i, child, 9)) break;
      if (child[8] != kChildButton) continue;
      uint32_t button = ReadBE32(child + 4);
      uint32_t listRecord = 0, label = 0;
      // Checked before a device is picked, so an unreadable button does not use one up.
      if (!PeekWord(button + L.buttonListAt, &listRecord) || !PeekWord(button + L.buttonLabelAt, &label)) continue;
      CRtDevice* device = nullptr;
      while (next < devices.size() && !device) {
        CRtDevice* candidate = devices[next++];
        if (candidate->IsVisible() && !candidate->IsSkipped()) device = candidate;
      }
      // Builds the wanted list under the old record's offset. When no device is left it stays
      // empty, which clears a binding from an earlier run.
      auto* list = new CActionList(listRecord);
      if (device) {
        bound = true;
        list->AddAction(new CAliasAction(this, device->GetRecordOffset()), false);
        list->SetJump(device->GetRecordOffset(), device->GetFirstPanel(false), this);
        uint32_t name = 0;
        PeekWord(device->GetRecordOffset() + L.deviceNameAt, &name);
        // The button's label refers to the device's own name record rather than to a copy, so
        // comparing offsets is enough to see whether it is current.
        if (label != name) labels.emplace_back(button, name);
      } else if (label != 0) {
        labels.emplace_back(button, 0);
      }
      // An edit is opened only for a real difference, so running this again on an up-to-date page
      // changes nothing. The button needs a new reference only when the written list moved to
      // another record.
      if (!IsActionListUnchanged(list)) {
        BeginEdit(true);
        if (WriteActionList(list) && list->GetRecordOffset() != listRecord) {
          SetButtonActions(button, list->GetRecordOffset());
        }
      }
      delete list;
    }
    // Visibility is set on the current panel, so the panel has to be selected first; the first
    // panel is selected again at the end.
    home->SetCurrentPanel(panel);
    home->SetCurrentPanelVisible(bound);
  }
  if (m_error == kErrorNone) {
    for (const auto& [button, text] : labels) {
      BeginEdit(true);
      SetButtonLabel(button, text);
    }
  }
  home->SetCurrentPanel(home->GetFirstPanel(true));
  return m_error == kErrorNone;
}

// --- Code sets ---

bool CKVFStore::ApplyCodeSetToList(uint32_t list, uint8_t dbType, uint32_t* newList) {
  *newList = list;
  uint8_t head[2];
  // An absent or unreadable list is returned as it was and reported as success.
  if (list == 0 || !CountEditWork() || !Peek(list, head, 2)) return true;
  bool wanted = false;
  // Looks for at least one IR code of the wanted type before anything is built, so other lists
  // take no new space. Byte 10 of the IR head holds the database device type.
  for (uint32_t i = 0; i < head[1] && !wanted; ++i) {
    uint8_t entry[9], code[12];
    if (!Peek(list + 2 + 9 * i, entry, 9)) return true;
    wanted = entry[0] == kEntryIRCode && Peek(ReadBE32(entry + 5), code, L.irHeadBytes) && code[10] == dbType;
  }
  if (!wanted) return true;

  CActionList* old = ReadActionList(list);
  if (m_error != kErrorNone) {
    delete old;
    return false;
  }
  IRuntimeController* controller = GetRuntimeController();
  IRuntimeCodeDatabase* database = controller ? controller->GetCodeDatabase() : nullptr;
  EditScope scope(*this);
  std::vector<uint8_t> entries;
  bool ok = true;
  const CItemList& actions = old->Actions();
  for (ListPosition pos = actions.GetHeadPosition(); pos && ok;) {
    auto* action = static_cast<CAction*>(actions.GetNext(pos));
    uint8_t entry[9];
    if (action->GetKind() == kActionIRCode) {
      auto* code = static_cast<CIRCodeAction*>(action);
      CIRCodeAction* written = code;
      CIRCodeAction* rebuilt = nullptr;
      if (code->GetDbDeviceType() == dbType && database) {
        // A code of the database's device type: the current code set's code for its key, or
        // an empty code when there is none; held big-endian like every code.
        std::vector<uint8_t> bytes(8, 0);
        CodeReference reference{};
        uint8_t key = code->GetDbKey();
        // Type 0 or key 0 names no database code, so the eight zero bytes are kept.
        if (dbType != 0 && key != 0 && controller->MakeDatabaseCode(key, reference)) {
          bytes.clear();
          for (uint16_t word : reference) AppendBE16(bytes, word);
        }
        CTextString udb("UDB");
        // Key and type are carried over from the old code, so a later code set can find this entry
        // again and replace it.
        rebuilt = new CIRCodeAction(std::move(bytes), CopyTextString(&udb), 0, database->GetBrand(),
                                    database->GetCodeSet(), key, dbType);
        written = rebuilt;
      }
      uint32_t record = AppendIRCode(written);
      ok = record != 0;
      EntryOf(nullptr, entry);
      entry[0] = kEntryIRCode;
      WriteBE32(entry + 5, record);
      // Only the rebuilt action is deleted here; when the code was kept, written points at an
      // action that still belongs to old.
      delete rebuilt;
    } else {
      if (action->GetKind() == kActionTimer) ok = WriteTimer(static_cast<CTimerAction*>(action)) != 0;
      EntryOf(action, entry);
    }
    entries.insert(entries.end(), entry, entry + 9);
  }
  // The jump is kept apart from the actions in the list object, so it has to be added back as an
  // entry or the rebuilt list would lose it.
  if (old->GetJumpPanel() != 0) {
    uint8_t entry[9];
    JumpEntryOf(old, entry);
    entries.insert(entries.end(), entry, entry + 9);
  }
  uint32_t count = static_cast<uint32_t>(entries.size() / 9);
  // Leaves up to 8 spare slots. Three codes and a jump make 4 entries and, if the maximum allows,
  // 12 slots, or 2 + 108 = 110 bytes with the unused ones zeroed.
  uint32_t slots = std::min<uint32_t>(count + 8, CActionList::kMaxEntries);
  delete old;
  if (!ok || count > CActionList::kMaxEntries) return false;
  std::vector<uint8_t> bytes(2 + 9 * slots, 0);
  bytes[0] = static_cast<uint8_t>(slots);
  bytes[1] = static_cast<uint8_t>(count);
  std::copy(entries.begin(), entries.end(), bytes.begin() + 2);
  uint32_t record = EditAppend(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (record == 0) return false;
  LinkListTimers(record, false);
  scope.Commit();
  *newList = record;
  return true;
}

// A child whose list cannot be rebuilt does not stop the others. The call stands before "&& ok" so
// that it still runs after an earlier failure.
bool CKVFStore::ApplyCodeSetToContainer(uint32_t record, uint32_t countAt, uint32_t headBytes, uint8_t dbType,
                                        int depth) {
  uint8_t count = 0;
  if (depth > kMaxNesting || !CountEditWork() || !Peek(record + countAt, &count, 1)) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t child[9];
    if (!Peek(record + headBytes + 9 * i, child, 9)) return false;
    uint32_t target = ReadBE32(child + 4);
    if (child[8] == kChildFrame) {
      ok = ApplyCodeSetToContainer(target, L.frameChildCountAt, L.frameHeadBytes, dbType, depth + 1) && ok;
    } else if (child[8] == kChildButton) {
      uint32_t list = 0, rebuilt = 0;
      if (!PeekWord(target + L.buttonListAt, &list)) continue;
      ok = ApplyCodeSetToList(list, dbType, &rebuilt) && ok;
      // After a failure rebuilt still equals list, so the button keeps its old actions.
      if (rebuilt != list) ok = SetButtonActions(target, rebuilt) && ok;
    }
  }
  return ok;
}

// Resets the modified mark even when the stored flag is already clear. True means that the flag
// was set and has been written back; false also covers having nothing to clear.
bool CKVFStore::ClearNeedsProgramming(CRtDevice* device) {
  if (!m_editOpen || !device) return false;
  device->SetModified(false);
  const uint32_t at = device->GetRecordOffset() + L.deviceFlagsAt;
  uint8_t flags = 0;
  if (!Peek(at, &flags, 1) || (flags & 0x10) == 0) return false;
  flags = static_cast<uint8_t>(flags & ~0x10);
  return EditWrite(at, &flags, 1);
}

// The flag is cleared even without a code database; only the list rebuilding depends on one.
// EndEdit closes the edit on both paths.
void CKVFStore::ApplyCodeSet(CRtDevice* device) {
  IRuntimeController* controller = GetRuntimeController();
  IRuntimeCodeDatabase* database = controller ? controller->GetCodeDatabase() : nullptr;
  if (!device) return;
  BeginEdit(true);
  if (!m_editOpen) return;
  WorkScope work(*this);
  ClearNeedsProgramming(device);
  if (database) {
    uint8_t type = database->GetDeviceType();
    uint32_t rebuilt = 0;
    // The device object takes the new offset first, because SetDeviceActions is handed only the
    // device. The key lists below follow the same order.
    if (ApplyCodeSetToList(device->GetActionsOffset(), type, &rebuilt) && rebuilt != device->GetActionsOffset()) {
      device->SetActionsOffset(rebuilt);
      SetDeviceActions(device);
    }
    for (int key = 0; key < kCodeSetKeys; ++key) {
      if (ApplyCodeSetToList(device->GetKeyActions(key), type, &rebuilt) && rebuilt != device->GetKeyActions(key)) {
        device->SetKeyActions(key, rebuilt);
        SetKeyActions(device, key);
      }
    }
    IRuntimeSystem* system = GetRuntimeSystem();
    for (ListPosition pos = device->GetPanelHead(); pos;) {
      uint32_t panel = device->GetNextPanelEntry(pos, nullptr);
      if (system) system->ShowPleaseWait(true, false);
      ApplyCodeSetToContainer(panel, L.panelChildCountAt, L.panelHeadBytes, type, 0);
      if (system) system->ShowPleaseWait(false, false);
    }
  }
  EndEdit(false, true);
}

// --- Database device types ---

void CKVFStore::AddDeviceId(uint8_t type, uint8_t** ids) {
  // Type 0 means that a code has no database type and is not collected.
  if (type == 0 || !ids || !*ids) return;
  for (uint8_t i = 0; i < m_deviceIdCount; ++i) {
    if ((*ids)[i] == type) return;
  }
  // The array grows by one element at a time, so a fifth type replaces the 4-byte array with one
  // of 5. It stops at 255, the most the 8-bit counters can hold. If memory runs out, the type is
  // dropped and the old array stays in use.
  if (m_deviceIdCount >= m_deviceIdCapacity) {
    if (m_deviceIdCapacity == 0xFF) return;
    auto* grown = new (std::nothrow) uint8_t[m_deviceIdCapacity + 1u];
    if (!grown) return;
    std::memcpy(grown, *ids, m_deviceIdCapacity);
    // The caller's pointer changes when the array grows, which is why ids is passed as a pointer
    // to a pointer.
    delete[] *ids;
    *ids = grown;
    ++m_deviceIdCapacity;
  }
  (*ids)[m_deviceIdCount++] = type;
}

void CKVFStore::CollectDeviceIds(uint32_t list, uint8_t** ids) {
  uint8_t head[2];
  if (list == 0 || !CountEditWork() || !Peek(list, head, 2)) return;
  for (uint32_t i = 0; i < head[1]; ++i) {
    uint8_t entry[9], code[12];
    if (!Peek(list + 2 + 9 * i, entry, 9)) return;
    if (entry[0] == kEntryIRCode && Peek(ReadBE32(entry + 5), code, L.irHeadBytes)) AddDeviceId(code[10], ids);
  }
}

// An unreadable record or too deep a nesting just ends this branch; types found so far are kept.
void CKVFStore::CollectContainerIds(uint32_t record, uint32_t countAt, uint32_t headBytes, uint8_t** ids,
                                    int depth) {
  uint8_t count = 0;
  if (depth > kMaxNesting || !CountEditWork() || !Peek(record + countAt, &count, 1)) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t child[9];
    if (!Peek(record + headBytes + 9 * i, child, 9)) return;
    uint32_t target = ReadBE32(child + 4);
    uint32_t list = 0;
    if (child[8] == kChildFrame) {
      CollectContainerIds(target, L.frameChildCountAt, L.frameHeadBytes, ids, depth + 1);
    } else if (child[8] == kChildButton && PeekWord(target + L.buttonListAt, &list)) {
      CollectDeviceIds(list, ids);
    }
  }
}

// The caller receives the array and must free it with delete[]. Count and capacity live in members
// that AddDeviceId updates, so they are reset before each collection. A null device gives an array
// with a count of 0.
void CKVFStore::GetDeviceIds(CRtDevice* device, uint8_t** ids, uint8_t* count) {
  m_deviceIdCount = 0;
  m_deviceIdCapacity = 4;
  if (count) *count = 0;
  if (!ids) return;
  *ids = new (std::nothrow) uint8_t[4]{};
  if (!*ids) {
    // Here the caller gets a null array and the count of 0 set above.
    std::printf("%s", BuildTraits::kGrey ? "Oeps, NULL, malloc did not worked\n" : "Malloc of dev_Ids did not work!\n");
    std::fflush(stdout);
    return;
  }
  if (device) {
    WorkScope work(*this);
    CollectDeviceIds(device->GetActionsOffset(), ids);
    for (int key = 0; key < kCodeSetKeys; ++key) CollectDeviceIds(device->GetKeyActions(key), ids);
    for (ListPosition pos = device->GetPanelHead(); pos;) {
      CollectContainerIds(device->GetNextPanelEntry(pos, nullptr), L.panelChildCountAt, L.panelHeadBytes, ids, 0);
    }
  }
  if (count) *count = m_deviceIdCount;
}

}  // namespace kestro::firmware
