// The memory clean-up: drops deleted devices, empties the entries that name them, and moves what
// the configuration still reaches down over the gaps, window by window, correcting every
// reference on the way.
//
// Per window [B, B + window) of the image: a mark pass walks everything reachable from the roots
// and marks the bytes of the window that records occupy; a shift table gives, for each byte of the
// window, how many unreachable bytes lie before it; a relocate pass walks the tree again and
// corrects every reference field that points above B (each field once), writing the corrections
// only after the pass has read everything; then the reachable bytes of the window move down and
// everything behind the window follows by the window's total.

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "store_edits.h"

namespace kestro::firmware {

namespace {

constexpr const StoreLayout& L = kStoreLayout;
constexpr uint8_t kChildLeftOut = 0x80;

}  // namespace

struct CKVFStore::CleanUpState {
  enum Pass { kPrune = 0, kMark = 1, kRelocate = 2 };

  std::vector<uint8_t> used = std::vector<uint8_t>(kCleanUpWindow, 0);
  std::vector<uint16_t> shift = std::vector<uint16_t>(kCleanUpWindow, 0);
  uint32_t freeTotal = 0;
  uint32_t base = 0;
  int pass = kPrune;
  // Corrections of the relocate pass: (field, new value), written in offset order.
  std::vector<std::pair<uint32_t, uint32_t>> pending;
  std::unordered_set<uint32_t> relocated;
  std::unordered_set<uint32_t> devices;  // record offsets of the devices kept
  // Timer records the first mark pass reached, and the timers of the old chain among them, in
  // chain order, corrected window by window: the chain is written anew from them at the end.
  std::unordered_set<uint32_t> reached;
  std::vector<uint32_t> chain;
  uint32_t work = 0;
  bool failed = false;
  CWidget* marker = nullptr;

  uint32_t Shift(uint32_t reference) const {
    if (reference <= base) return 0;
    uint32_t k = reference - base;
    return k < kCleanUpWindow ? shift[k] : freeTotal;
  }
};

// --- Primitives ---

bool CKVFStore::CleanRead(uint32_t offset, void* destination, uint32_t n) {
  CleanUpState& s = *m_cleanUp;
  if (++s.work > kMaxValidateWork || !Peek(offset, destination, n)) {
    s.failed = true;
    return false;
  }
  return true;
}

void CKVFStore::MarkRange(uint32_t start, uint32_t end) {
  CleanUpState& s = *m_cleanUp;
  if (s.pass != CleanUpState::kMark || end < start) return;
  uint64_t first = start < s.base ? 0 : start - s.base;
  uint64_t last = end < s.base ? 0 : static_cast<uint64_t>(end) - s.base;
  if (end < s.base || first >= kCleanUpWindow) return;
  last = std::min<uint64_t>(last, kCleanUpWindow - 1);
  std::fill(s.used.begin() + static_cast<long>(first), s.used.begin() + static_cast<long>(last) + 1, 1);
}

void CKVFStore::RelocateReference(uint32_t field, uint32_t mask) {
  CleanUpState& s = *m_cleanUp;
  if (s.pass != CleanUpState::kRelocate || !s.relocated.insert(field).second) return;
  uint32_t word = 0;
  if (!PeekWord(field, &word)) {
    s.failed = true;
    return;
  }
  uint32_t reference = word & mask;
  if (reference <= s.base) return;
  uint32_t shifted = reference - s.Shift(reference);
  if (shifted == reference) return;
  // Held until the pass has read everything, so that no walk follows a corrected reference into
  // data that has not moved yet.
  s.pending.emplace_back(field, (word & ~mask) | shifted);
}

void CKVFStore::FlushPendingWrites() {
  CleanUpState& s = *m_cleanUp;
  std::sort(s.pending.begin(), s.pending.end());
  for (const auto& [field, value] : s.pending) {
    if (static_cast<uint64_t>(field) + 4 >= m_memorySize) {
      s.failed = true;
      continue;
    }
    WriteBE32(m_image + field, value);
  }
  s.pending.clear();
}

// --- Walks ---

void CKVFStore::WalkText(uint32_t text) {
  CleanUpState& s = *m_cleanUp;
  if (text == 0 || s.pass != CleanUpState::kMark) return;
  uint8_t length = 0;
  if (!CleanRead(text, &length, 1)) return;
  uint32_t bytes = (length & 0x7Fu) * ((length & 0x80) ? 2u : 1u);
  MarkRange(text, text + bytes);
}

void CKVFStore::WalkImage(uint32_t image) {
  CleanUpState& s = *m_cleanUp;
  if (image == 0 || s.pass != CleanUpState::kMark) return;
  DeviceImageInfo info;
  DeviceImageRules rules = BuildTraits::kGrey ? DeviceImageRules::Grey : DeviceImageRules::Colour;
  if (++s.work > kMaxValidateWork || image >= m_memorySize ||
      CheckDeviceBitmap(m_image + image, m_memorySize - image, &info, rules) != kBitmapOk || info.size == 0) {
    s.failed = true;
    return;
  }
  MarkRange(image, image + info.size - 1);
}

void CKVFStore::WalkIRCode(uint32_t code) {
  if (code == 0) return;
  uint8_t head[12];
  if (!CleanRead(code, head, L.irHeadBytes)) return;
  uint32_t size = ReadBE16(head);
  if (size < L.irHeadBytes) {
    m_cleanUp->failed = true;
    return;
  }
  MarkRange(code, code + size - 1);
  WalkText(ReadBE32(head + 2));
  // Codes are shared by many lists: their name field is corrected once.
  RelocateReference(code + 2, 0xFFFFFFFFu);
}

void CKVFStore::WalkActionEntry(uint32_t entry, int depth) {
  CleanUpState& s = *m_cleanUp;
  uint8_t e[9];
  if (!CleanRead(entry, e, L.actionEntryBytes)) return;
  uint8_t kind = e[0];
  uint32_t p1 = ReadBE32(e + 1);
  uint32_t p2 = ReadBE32(e + 5);
  bool alias = kind == kEntryButtonAlias || kind == kEntryJump || kind == kEntryKeyAlias || kind == kEntryDeviceAlias;
  if (s.pass == CleanUpState::kPrune) {
    // Entries that name a device no longer kept become empty; a timer's two entries are pruned
    // like a list's.
    if (alias && p1 != 0 && !s.devices.count(p1)) {
      m_image[entry] = kEntryEmpty;
    } else if (kind == kEntryTimer) {
      WalkTimer(p2, depth + 1);
    }
    return;
  }
  switch (kind) {
    case kEntryIRCode:
      WalkIRCode(p2);
      RelocateReference(entry + 5, 0xFFFFFFFFu);
      break;
    case kEntryTimer:
      WalkTimer(p2, depth + 1);
      RelocateReference(entry + 5, 0xFFFFFFFFu);
      break;
    case kEntryButtonAlias:
    case kEntryJump:
      RelocateReference(entry + 1, 0xFFFFFFFFu);
      if (!IsSpecialJump(p2)) RelocateReference(entry + 5, 0xFFFFFFFFu);
      break;
    case kEntryKeyAlias:
    case kEntryDeviceAlias:
      RelocateReference(entry + 1, 0xFFFFFFFFu);
      break;
    case kEntryEmpty:
    case kEntryDelay:
    case kEntryBeep:
      break;
    default:
      s.failed = true;  // no such entry: the record is damaged
      break;
  }
}

void CKVFStore::WalkTimer(uint32_t timer, int depth) {
  if (timer == 0) return;
  if (depth > kMaxNesting) {
    m_cleanUp->failed = true;
    return;
  }
  uint8_t probe[30];
  if (!CleanRead(timer, probe, L.timerRecordBytes)) return;
  MarkRange(timer, timer + L.timerRecordBytes - 1);
  // The link (the first word) is not relocated: the chain is rebuilt from the kept timers.
  CleanUpState& s = *m_cleanUp;
  if (s.pass == CleanUpState::kMark && s.base == kCleanUpStart) s.reached.insert(timer);
  for (uint32_t i = 0; i < 2; ++i) WalkActionEntry(timer + L.timerHeadBytes + L.actionEntryBytes * i, depth);
}

void CKVFStore::WalkActionList(uint32_t list, int depth) {
  if (list == 0) return;
  uint8_t head[2];
  if (!CleanRead(list, head, 2)) return;
  // A count above the capacity still keeps every entry it covers.
  uint32_t slots = std::max(head[0], head[1]);
  MarkRange(list, list + 2 + L.actionEntryBytes * slots - 1);
  for (uint32_t i = 0; i < head[1] && !m_cleanUp->failed; ++i) {
    WalkActionEntry(list + 2 + L.actionEntryBytes * i, depth);
  }
}

void CKVFStore::WalkButton(uint32_t button) {
  if (button == 0) return;
  uint8_t record[64];
  if (!CleanRead(button, record, L.buttonRecordBytes)) return;
  MarkRange(button, button + L.buttonRecordBytes - 1);
  WalkActionList(ReadBE32(record + L.buttonListAt), 0);
  RelocateReference(button + L.buttonListAt, 0xFFFFFFFFu);
  // Label, second text, four images.
  for (uint32_t at : {L.buttonLabelAt, L.buttonLabelAt + 4}) {
    WalkText(ReadBE32(record + at));
    RelocateReference(button + at, 0xFFFFFFFFu);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t at = L.buttonImagesAt + 4 * i;
    WalkImage(ReadBE32(record + at));
    RelocateReference(button + at, 0xFFFFFFFFu);
  }
}

void CKVFStore::WalkChildren(uint32_t record, uint32_t headBytes, uint32_t count, int depth) {
  for (uint32_t i = 0; i < count && !m_cleanUp->failed; ++i) {
    uint32_t at = record + headBytes + L.childItemBytes * i;
    uint8_t child[9];
    if (!CleanRead(at, child, L.childItemBytes)) return;
    if (child[8] & kChildLeftOut) continue;
    uint32_t target = ReadBE32(child + 4);
    if (child[8] == 0) WalkFrame(target, depth + 1);
    if (child[8] == 1) WalkButton(target);
    RelocateReference(at + 4, 0xFFFFFFFFu);
  }
}

void CKVFStore::WalkFrame(uint32_t frame, int depth) {
  if (frame == 0) return;
  if (depth > kMaxNesting) {
    m_cleanUp->failed = true;
    return;
  }
  uint8_t head[32];
  if (!CleanRead(frame, head, L.frameHeadBytes)) return;
  uint32_t count = head[L.frameChildCountAt];
  MarkRange(frame, frame + L.frameHeadBytes + L.childItemBytes * count - 1);
  WalkText(ReadBE32(head + L.frameTextAt));
  WalkImage(ReadBE32(head + L.frameImageAt));
  WalkText(ReadBE32(head + L.frameTextAt + 8));
  for (uint32_t at : {L.frameTextAt, L.frameImageAt, L.frameTextAt + 8}) RelocateReference(frame + at, 0xFFFFFFFFu);
  WalkChildren(frame, L.frameHeadBytes, count, depth);
}

void CKVFStore::WalkPanel(uint32_t panel) {
  // The chain is followed in a loop; one that comes back to a panel ends the walk as damaged.
  std::unordered_set<uint32_t> chain;
  while (panel != 0 && !m_cleanUp->failed) {
    if (!chain.insert(panel).second) {
      m_cleanUp->failed = true;
      return;
    }
    uint8_t head[16];
    if (!CleanRead(panel, head, L.panelHeadBytes)) return;
    uint32_t count = head[L.panelChildCountAt];
    MarkRange(panel, panel + L.panelHeadBytes + L.childItemBytes * count - 1);
    uint32_t name = ReadBE32(head + L.panelNameAt);
    WalkText(name & L.panelNameMask);
    RelocateReference(panel + L.panelNextAt, 0xFFFFFFFFu);
    // The name's low bits; the hidden bit stays.
    RelocateReference(panel + L.panelNameAt, L.panelNameMask);
    WalkChildren(panel, L.panelHeadBytes, count, 0);
    panel = ReadBE32(head + L.panelNextAt);
  }
}

void CKVFStore::WalkDevice(uint32_t device) {
  CleanUpState& s = *m_cleanUp;
  if (s.marker && s.pass == CleanUpState::kMark) s.marker->Show(!s.marker->IsShown());
  uint8_t record[128];
  if (!CleanRead(device, record, L.deviceRecordBytes)) return;
  MarkRange(device, device + L.deviceRecordBytes - 1);
  std::vector<uint32_t> texts = {L.deviceNameAt};
  for (int i = 0; i < L.labelCount; ++i) texts.push_back(L.keyLabelsAt + 4 * static_cast<uint32_t>(i));
  for (uint32_t at : texts) {
    WalkText(ReadBE32(record + at));
    RelocateReference(device + at, 0xFFFFFFFFu);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    WalkImage(ReadBE32(record + L.deviceIconsAt + 4 * i));
    RelocateReference(device + L.deviceIconsAt + 4 * i, 0xFFFFFFFFu);
  }
  std::vector<uint32_t> lists = {L.deviceActionsAt};
  for (int k = 0; k < L.keyListCount; ++k) lists.push_back(L.keyListsAt + 4 * static_cast<uint32_t>(k));
  for (uint32_t at : lists) {
    WalkActionList(ReadBE32(record + at), 0);
    RelocateReference(device + at, 0xFFFFFFFFu);
  }
  WalkPanel(ReadBE32(record + L.firstPanelAt));
  RelocateReference(device + L.firstPanelAt, 0xFFFFFFFFu);
}

void CKVFStore::WalkAll() {
  CleanUpState& s = *m_cleanUp;
  s.work = 0;
  if (s.pass == CleanUpState::kMark) {
    if (m_systemRecord != 0) MarkRange(m_systemRecord, m_systemRecord + L.systemRecordBytes - 1);
    WalkText(m_nameRecord);
  }
  WalkPanel(m_templateChain);
  for (CItemList* list : m_devices) {
    for (ListPosition pos = list->GetHeadPosition(); pos && !s.failed;) {
      WalkDevice(static_cast<CRtDevice*>(list->GetNext(pos))->GetRecordOffset());
    }
  }
}

void CKVFStore::KeepChainedTimers() {
  // The old chain in its order, each record once; it may still hold timers of lists that were
  // replaced or freed, and those drop out here.
  CleanUpState& s = *m_cleanUp;
  std::unordered_set<uint32_t> seen;
  uint32_t timer = ReadBE32(m_image + L.timerChainAt);
  while (timer != 0 && static_cast<uint64_t>(timer) + 4 < m_memorySize && seen.insert(timer).second) {
    if (s.reached.count(timer)) s.chain.push_back(timer);
    timer = ReadBE32(m_image + timer);
  }
}

void CKVFStore::MoveWindowData() {
  CleanUpState& s = *m_cleanUp;
  uint32_t size = m_editSize;
  uint32_t span = std::min<uint32_t>(kCleanUpWindow, size - s.base);
  uint32_t gap = 0;
  uint32_t runStart = 0;
  bool inRun = false;
  auto moveRun = [&](uint32_t end) {
    if (gap != 0 && end > runStart) {
      std::memmove(m_image + s.base + runStart - gap, m_image + s.base + runStart, end - runStart);
    }
  };
  for (uint32_t k = 0; k < span; ++k) {
    if (s.used[k]) {
      if (!inRun) {
        runStart = k;
        inRun = true;
      }
    } else {
      if (inRun) moveRun(k);
      inRun = false;
      ++gap;
    }
  }
  if (gap == 0) return;
  if (inRun) moveRun(span);
  uint32_t tail = s.base + kCleanUpWindow;
  if (tail < size) std::memmove(m_image + tail - gap, m_image + tail, size - tail);
}

// --- The run ---

void CKVFStore::CleanUp(CSlider* progress, CWidget* marker) {
  if (m_cleanUp || m_error != kErrorNone || !m_image) return;
  BeginEdit(true);
  if (!m_editOpen) return;
  m_cleanUp = new CleanUpState;
  CleanUpState& s = *m_cleanUp;
  s.marker = marker;

  // Deleted devices go. Their timers are not released here: the chain is written anew at the end
  // from the timers that the kept devices still reach, which keeps a timer they share.
  for (CItemList* list : m_devices) {
    for (ListPosition pos = list->GetHeadPosition(); pos;) {
      ListPosition at = pos;
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      if (marker) marker->Show(!marker->IsShown());
      if (device->IsVisible()) {
        s.devices.insert(device->GetRecordOffset());
        continue;
      }
      list->RemoveAt(at);
      delete device;
    }
  }
  s.pass = CleanUpState::kPrune;
  WalkAll();

  uint32_t windows = (m_editSize + kCleanUpWindow - 1) / kCleanUpWindow;
  int step = windows ? 100 / static_cast<int>(windows) : 100;
  int done = 0;
  for (s.base = kCleanUpStart; s.base < m_editSize && !s.failed; s.base += kCleanUpWindow) {
    std::fill(s.used.begin(), s.used.end(), 0);
    s.pass = CleanUpState::kMark;
    WalkAll();
    if (s.base == kCleanUpStart) KeepChainedTimers();
    s.freeTotal = 0;
    for (uint32_t k = 0; k < kCleanUpWindow; ++k) {
      s.shift[k] = static_cast<uint16_t>(s.freeTotal);
      if (s.base + k < m_editSize && !s.used[k]) ++s.freeTotal;
    }
    if (s.freeTotal > 0 && !s.failed) {
      s.pass = CleanUpState::kRelocate;
      s.relocated.clear();
      WalkAll();
      FlushPendingWrites();
      m_nameRecord -= s.Shift(m_nameRecord);
      m_templateChain -= s.Shift(m_templateChain);
      m_systemRecord -= s.Shift(m_systemRecord);
      for (CItemList* list : m_devices) {
        for (ListPosition pos = list->GetHeadPosition(); pos;) {
          auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
          device->SetRecordOffset(device->GetRecordOffset() - s.Shift(device->GetRecordOffset()));
        }
      }
      for (uint32_t& timer : s.chain) timer -= s.Shift(timer);
      MoveWindowData();
      m_editSize -= s.freeTotal;
    }
    if (s.base + kCleanUpWindow < m_editSize && progress) {
      done += step;
      progress->SetValue(done);
    }
  }

  bool failed = s.failed;
  std::vector<uint32_t> timers = std::move(s.chain);
  delete m_cleanUp;
  m_cleanUp = nullptr;
  if (failed) {
    // Damage met on the way: the image is left with the invalid pair, so that it is refused
    // rather than passed on half corrected.
    CloseEdit();
    return;
  }

  // The roots, and the three chains in list order.
  WriteBE32(m_image + 0, m_nameRecord);
  WriteBE32(m_image + L.systemRecordAt, m_systemRecord);
  if (m_systemRecord != 0 && static_cast<uint64_t>(m_systemRecord) + L.templateChainAt + 4 < m_memorySize) {
    WriteBE32(m_image + m_systemRecord + L.templateChainAt, m_templateChain);
  }
  for (int section = 0; section < kSections; ++section) {
    uint32_t slot = L.sectionHeadsAt + 4 * static_cast<uint32_t>(section);
    for (ListPosition pos = m_devices[section]->GetHeadPosition(); pos;) {
      uint32_t device = static_cast<CRtDevice*>(m_devices[section]->GetNext(pos))->GetRecordOffset();
      WriteBE32(m_image + slot, device);
      slot = device + L.deviceNextAt;
    }
    WriteBE32(m_image + slot, 0);
  }
  // The timer chain, from the kept timers that were linked before.
  uint32_t link = L.timerChainAt;
  for (uint32_t timer : timers) {
    if (static_cast<uint64_t>(timer) + 4 >= m_memorySize) break;
    WriteBE32(m_image + link, timer);
    link = timer;
  }
  WriteBE32(m_image + link, 0);
  m_homeDevice = m_devices[0]->IsEmpty() ? 0 : static_cast<CRtDevice*>(m_devices[0]->GetAt(m_devices[0]->GetHeadPosition()))->GetRecordOffset();
  m_editSum = Checksum(0, m_editSize);
  EndEdit(true, true);
  if (progress) progress->SetValue(100);
}

}  // namespace kestro::firmware
