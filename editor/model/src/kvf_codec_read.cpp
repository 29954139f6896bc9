// The reader: walks the file from its header through the three group chains and decodes every
// record it reaches into configuration objects. Files are untrusted: every read is bounded by the
// file, decoders share objects through the offset map, and loops, runaway nesting and runaway work
// end in result 5.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/model_context.h"
#include "kestro/resources/string_table.h"

namespace kestro {

namespace {

constexpr unsigned kFontsMissingMessage = 57398;
constexpr uint8_t kGroupHidden = 0x80;

bool IsSpecial(uint32_t value) {
  return value == kJumpMouseMode || value == kJumpScrollUp || value == kJumpScrollDown ||
         value == kJumpBackward || value == kJumpForward;
}

}  // namespace

// Counts the nesting of decoders; too deep a nesting is a bad record.
class CKVFCodec::DepthGuard {
 public:
  explicit DepthGuard(CKVFCodec& codec) : codec_(codec) {
    ok_ = ++codec_.m_nDepth <= kMaxDecodeDepth;
    if (!ok_) codec_.Fail();
  }
  ~DepthGuard() { --codec_.m_nDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  CKVFCodec& codec_;
  bool ok_;
};

bool CKVFCodec::ReadAt(uint32_t offset, void* buffer, size_t size) {
  m_nWork += size;
  if (m_nWork > m_nWorkLimit || offset >= m_nFileLength || size > m_nFileLength - offset) {
    Fail();
    return false;
  }
  m_file->Seek(offset);
  if (!m_file->ReadExact(buffer, size)) {
    Fail();
    return false;
  }
  return true;
}

void* CKVFCodec::Lookup(uint32_t offset, ObjectKind kind) {
  const auto it = m_objects.find(offset);
  if (it == m_objects.end()) return nullptr;
  if (it->second.kind != kind) {
    Fail();
    return nullptr;
  }
  return it->second.object;
}

void CKVFCodec::Remember(uint32_t offset, ObjectKind kind, void* object) {
  // The map keeps one reference to every shared object it names; it lets go after the read.
  switch (kind) {
    case ObjectKind::Bitmap: static_cast<CDovBitmap*>(object)->AddRef(); break;
    case ObjectKind::IRCode: static_cast<CDovIRCode*>(object)->AddRef(); break;
    case ObjectKind::Button: static_cast<CDovButton*>(object)->AddRef(); break;
    case ObjectKind::Panel: static_cast<CDovPanel*>(object)->AddRef(); break;
    case ObjectKind::Group: break;  // owned by m_decodedGroups
  }
  m_objects[offset] = Decoded{kind, object, 0};
}

bool CKVFCodec::ModelHasJumps() const { return ModelContext().TargetOrCurrentModel().hasJumpActions; }

int CKVFCodec::SetFontChecked(int font) {
  const int count = std::max(0, ModelContext().FontCount());
  if (font > count) {
    m_data.SetFontsAvailable(false);
    return count;
  }
  return font;
}

// ---- Whole file ----

int CKVFCodec::Read(CBinaryStream& archive) {
  m_nResult = kKVFOk;
  m_data.SetFontsAvailable(true);
  m_file = &archive;
  const KVFProgress& progress = m_data.m_pfnProgress;
  try {
    archive.Flush();
    archive.Seek(0);
    m_nFileLength = archive.Length();
    // Records that are decoded once per reference (lists, frames, timers, strings) can make a small
    // file expand without end. A file the writer made reads every record about once; the limits
    // leave room for records shared by many owners and stop a file that would expand far beyond
    // its size. A frame takes at least 29 bytes (its record and the entry in its parent).
    m_nWorkLimit = 64 * m_nFileLength + (1u << 20);
    m_nFrameLimit = 2 * (m_nFileLength / 29) + 64;
    uint8_t block1[kKVFHeaderBlock1] = {};
    archive.Read(block1, sizeof block1);
    if (progress && !progress(5)) {
      m_nResult = kKVFCancelled;
    } else {
      uint8_t block2[28] = {};
      uint32_t headerLength = 0;
      uint32_t first[3] = {0, 0, 0};
      archive.Seek(kKVFHeaderBlock1);
      if (!archive.ReadExact(block2, sizeof block2)) {
        m_nResult = kKVFShortHeader;
      } else if (std::memcmp(block2, "KVF\0", 4) != 0) {
        m_nResult = kKVFNoMarker;
      } else if ((ReadBE32(block2 + 4) & kKVFFormatRequired) == 0) {
        m_nResult = kKVFNoFormatBit;
      } else {
        const uint32_t formatId = ReadBE32(block2 + 4);
        m_data.m_nFileFormatId = formatId;
        // With bit 0x20000 the word at 60 follows; its value is not needed here.
        const uint32_t size = ReadBE32(block2 + 8);
        headerLength = ReadBE32(block2 + 12);
        for (int i = 0; i < 3; ++i) first[i] = ReadBE32(block2 + 16 + 4 * i);
        if (m_nFileLength < size) m_nResult = kKVFTooLarge;
      }
      try {
        int step = 0;
        if (progress && m_nResult == kKVFOk) {
          std::unordered_set<uint32_t> seen;
          int count = 0;
          for (uint32_t offset : first) {
            while (offset && m_nResult == kKVFOk) {
              if (!seen.insert(offset).second) {
                Fail();
                break;
              }
              DecodeGroup(&offset, false);
              ++count;
            }
          }
          if (count > 0) step = 90 / count;
        }
        int value = 5;
        if (m_nResult == kKVFOk) ReadSystemRecord(headerLength);
        // Each section reports its progress at least once, also after a failure or a cancel, so that
        // the caller sees the same number of calls whatever the file holds.
        for (int section = 0; section < CKVFData::kSections; ++section) {
          uint32_t offset = first[section];
          while (true) {
            if (progress && !progress(value)) {
              m_nResult = kKVFCancelled;
              break;
            }
            if (offset == 0 || m_nResult != kKVFOk) break;
            if (!m_chainGroups.insert(offset).second) {
              Fail();  // the chain comes back to a group already walked
              break;
            }
            CDovDevice* group = DecodeGroup(&offset, true);
            DecodePending();
            if (group && m_data.m_aGroups[section].size() < m_data.m_sectionLimit[section]) {
              m_data.m_aGroups[section].push_back(group);
              value += step;
            }
          }
        }
        if (m_nResult == kKVFOk) ReadMacroTemplate();
        if (m_nResult == kKVFOk) m_data.SetVersionString(DecodeString(ReadBE32(block1)));
      } catch (const std::exception&) {
        Fail();  // a failure inside the decoders is a bad record
      }
      if (m_nResult == kKVFOk && !m_data.AreFontsAvailable()) {
        if (IModelNotifier* notifier = ModelNotifier()) {
          const char* text = LoadString(kFontsMissingMessage);
          notifier->ShowMessage(kFontsMissingMessage, text ? text : "", IModelNotifier::Icon::Warning);
        }
      }
    }
  } catch (const std::exception&) {
    m_nResult = kKVFFailed;
  }
  ReleaseDecoded(m_nResult == kKVFOk);
  m_file = nullptr;
  if (progress && !progress(100 + (m_nResult != kKVFOk ? 1 : 0))) {
    if (m_nResult == kKVFOk) m_data.DeleteGroups();  // nothing of a cancelled read reaches the caller
    m_nResult = kKVFCancelled;
  }
  return m_nResult;
}

bool CKVFCodec::ReadSystemRecord(uint32_t offset) {
  if (m_nResult != kKVFOk) return false;
  std::vector<uint8_t> record(m_layout.systemRecordSize);
  if (!ReadAt(offset, record.data(), record.size())) return false;
  const uint32_t flags = ReadBE32(record.data());
  m_nMacroTemplateAt = ReadBE32(record.data() + 4);
  m_data.SetFactoryDefault((flags & 0x1) != 0);
  m_data.SetWriteProtected((flags & 0x2) != 0);
  m_data.SetHomePanelsWriteProtected((flags & 0x4) != 0);
  if (m_layout.extraByteAt >= 0) m_data.SetExtraFlag(record[static_cast<size_t>(m_layout.extraByteAt)]);
  return true;
}

void CKVFCodec::ReadMacroTemplate() {
  uint32_t offset = m_nMacroTemplateAt;
  CDovPanel* panel = nullptr;
  // A panel of a group named as the template is kept as none.
  if (offset != 0 && m_chainPanels.count(offset) == 0) {
    panel = DecodePanel(&offset);  // the first panel of its chain, as the writer writes one
    DecodePending();
  }
  if (m_nResult == kKVFOk) m_data.SetMacroTemplatePanel(panel && !panel->GetGroup() ? panel : nullptr);
}

// References to what the groups do not hold (aliases of such buttons and devices, jumps to such
// panels) go away, as the writer would drop them; the same in the lists of the panels `walked`
// (panels of no group: the macro template).
void DropReferencesOutside(const std::vector<CDovDevice*>& held, const std::vector<CDovPanel*>& walked) {
  std::unordered_set<const CDovDevice*> groups;
  std::unordered_set<const CDovPanel*> panels;
  std::unordered_set<const CDovButton*> buttons;
  std::vector<CDovActionList*> lists;
  std::vector<const CDovFrame*> frames;
  for (CDovDevice* group : held) {
    if (!group) continue;
    groups.insert(group);
    lists.push_back(group->GetActionList());
    for (int key = 0; key < CDovDevice::kKeyCount; ++key) lists.push_back(group->GetKeyActionList(key));
    for (CDovPanel* panel : group->Panels()) {
      panels.insert(panel);
      frames.push_back(panel);
    }
  }
  for (CDovPanel* panel : walked)
    if (panel) frames.push_back(panel);
  while (!frames.empty()) {
    const CDovFrame* frame = frames.back();
    frames.pop_back();
    for (int z = 0; z < frame->GetChildCount(); ++z) {
      const CDovItem* child = frame->GetChild(frame->GetChildSlot(z));
      if (!child) continue;
      if (child->GetKind() == kItemButton) {
        const auto* button = static_cast<const CDovButton*>(child);
        if (buttons.insert(button).second) lists.push_back(button->GetActionList());
      } else {
        frames.push_back(static_cast<const CDovFrame*>(child));
      }
    }
  }

  auto dangling = [&](const CDovAction* action) {
    switch (action->GetKind()) {
      case ActionKind::ButtonAlias:
        return buttons.count(static_cast<const CDovAlias*>(action)->GetButton()) == 0;
      case ActionKind::KeyAlias:
      case ActionKind::DeviceAlias:
        return groups.count(static_cast<const CDovAlias*>(action)->GetDevice()) == 0;
      case ActionKind::Jump: {
        const JumpTarget target = static_cast<const CDovJump*>(action)->GetTarget();
        return target.IsPanel() && panels.count(target.GetPanel()) == 0;
      }
      default:
        return false;
    }
  };
  // Timer slots hold one action each, possibly another timer.
  auto fixTimer = [&](CDovTimerAction* timer) {
    std::vector<CDovTimerAction*> pending{timer};
    while (!pending.empty()) {
      CDovTimerAction* t = pending.back();
      pending.pop_back();
      for (bool start : {true, false}) {
        CDovAction* action = t->Action(start);
        if (!action) continue;
        if (dangling(action)) {
          t->SetAction(nullptr, start);
        } else if (action->GetKind() == ActionKind::Timer) {
          pending.push_back(static_cast<CDovTimerAction*>(action));
        }
      }
    }
  };
  std::unordered_set<const CDovActionList*> visited;
  for (CDovActionList* list : lists) {
    if (!list || !visited.insert(list).second) continue;
    const JumpTarget target = list->GetJumpTarget();
    if (target.IsPanel() && panels.count(target.GetPanel()) == 0) list->SetJumpTarget(JumpTarget());
    std::vector<CDovAction*> doomed;
    for (CDovAction* action : list->Actions()) {
      if (dangling(action)) {
        doomed.push_back(action);
      } else if (action->GetKind() == ActionKind::Timer) {
        fixTimer(static_cast<CDovTimerAction*>(action));
      }
    }
    for (CDovAction* action : doomed) list->Remove(action);
  }
}

// After a successful read: every reference to what the groups of the file do not hold goes away,
// then the groups that no chain placed are deleted.
void CKVFCodec::DropOrphans() {
  std::vector<CDovDevice*> held;
  for (const auto& section : m_data.m_aGroups) held.insert(held.end(), section.begin(), section.end());
  DropReferencesOutside(held, {m_data.GetMacroTemplatePanel()});
  const std::unordered_set<const CDovDevice*> groups(held.begin(), held.end());

  std::vector<CDovDevice*> kept;
  for (CDovDevice* group : m_decodedGroups) {
    if (groups.count(group)) {
      kept.push_back(group);
    } else {
      delete group;
    }
  }
  m_decodedGroups.swap(kept);
}

void CKVFCodec::ReleaseDecoded(bool success) {
  if (success) {
    DropOrphans();
  } else {
    for (CDovDevice* group : m_decodedGroups) delete group;
    for (auto& section : m_data.m_aGroups) section.clear();
  }
  m_decodedGroups.clear();
  for (auto& [offset, decoded] : m_objects) {
    switch (decoded.kind) {
      case ObjectKind::Bitmap: static_cast<CDovBitmap*>(decoded.object)->Release(); break;
      case ObjectKind::IRCode: static_cast<CDovIRCode*>(decoded.object)->Release(); break;
      case ObjectKind::Button: static_cast<CDovButton*>(decoded.object)->Release(); break;
      case ObjectKind::Panel: static_cast<CDovPanel*>(decoded.object)->Release(); break;
      case ObjectKind::Group: break;
    }
  }
  m_objects.clear();
  m_chainGroups.clear();
  m_chainPanels.clear();
  m_frameStack.clear();
  m_timerStack.clear();
  m_pending.clear();
}

// ---- Decoders ----

std::string CKVFCodec::DecodeString(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return std::string();
  uint8_t n = 0;
  if (!ReadAt(offset, &n, 1)) return std::string();
  if (n & 0x80) return std::string();  // a form the editor does not read: empty, not an error
  std::string text(n, '\0');
  if (n > 0 && !ReadAt(offset + 1, text.data(), n)) return std::string();
  return text;
}

CDovBitmap* CKVFCodec::DecodeBitmap(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  if (void* found = Lookup(offset, ObjectKind::Bitmap)) return static_cast<CDovBitmap*>(found);
  if (m_nResult != kKVFOk) return nullptr;
  uint8_t header[8];
  if (!ReadAt(offset, header, sizeof header)) return nullptr;
  const uint16_t size = ReadBE16(header);
  if (size < sizeof header) {
    Fail();
    return nullptr;
  }
  std::vector<uint8_t> record(size);
  if (!ReadAt(offset, record.data(), record.size())) return nullptr;
  auto bitmap = std::make_unique<CDovBitmap>(record.data(), record.size());
  // A picture without rows has nothing to draw: a damaged record.
  if (bitmap->GetLoadError() != 0 || bitmap->GetHeight() == 0) {
    Fail();
    return nullptr;
  }
  CDovBitmap* raw = bitmap.release();
  Remember(offset, ObjectKind::Bitmap, raw);
  return raw;
}

CDovIRCode* CKVFCodec::DecodeIRCode(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  if (void* found = Lookup(offset, ObjectKind::IRCode)) return static_cast<CDovIRCode*>(found);
  if (m_nResult != kKVFOk) return nullptr;
  const uint32_t head = m_layout.irHeadSize;
  uint8_t lengthBytes[2];
  if (!ReadAt(offset, lengthBytes, 2)) return nullptr;
  const uint32_t length = ReadBE16(lengthBytes);
  if (length < head || length > head + CDovIRCode::kCodeBytes) {
    Fail();
    return nullptr;
  }
  std::vector<uint8_t> record(length);
  if (!ReadAt(offset, record.data(), length)) return nullptr;
  // The code's once and repeat counts (words 2 and 3 of the code part; bytes it lacks count as 0)
  // must ask for no more pairs than the record holds, or it would be written back claiming them.
  const uint32_t codeBytes = length - head;
  auto codeWord = [&](uint32_t i) -> uint32_t {
    return 2 * i + 2 <= codeBytes ? ReadBE16(record.data() + head + 2 * i) : 0;
  };
  const uint32_t needed = (codeWord(2) + codeWord(3)) * 4 + 8;
  if (needed > std::max<uint32_t>(codeBytes, 8)) {
    Fail();
    return nullptr;
  }
  const std::string name = DecodeString(ReadBE32(record.data() + 2));
  if (m_nResult != kKVFOk) return nullptr;
  uint16_t brand = 0, device = CDovIRCode::kNoDatabaseDevice;
  uint8_t deviceType = 0, function = 0;
  if (head == 12) {
    brand = ReadBE16(record.data() + 6);
    device = ReadBE16(record.data() + 8);
    deviceType = record[10];
    function = record[11];
  }
  auto* code = new CDovIRCode(record.data() + head, length - head, name, true, brand, device, function, deviceType);
  Remember(offset, ObjectKind::IRCode, code);
  return code;
}

CDovAction* CKVFCodec::DecodeAction(const uint8_t* entry, CDovActionList* list) {
  if (m_nResult != kKVFOk) return nullptr;
  const uint8_t kind = entry[0];
  const uint32_t groupOffset = ReadBE32(entry + 1);
  const uint32_t value = ReadBE32(entry + 5);

  // A list's own jump target (kind 3, and kind 9 on models without jump actions). Timer slots
  // have no list to carry one.
  auto setListTarget = [&]() {
    if (!list) {
      Fail();
      return;
    }
    if (value == kJumpMouseMode || value == kJumpScrollUp || value == kJumpScrollDown) {
      list->SetJumpTarget(JumpTarget::Special(value));
    } else if (value == kJumpBackward || value == kJumpForward) {
      if (ModelHasJumps()) list->SetJumpTarget(JumpTarget::Special(value));
    } else if (value == 0) {
      list->SetJumpTarget(JumpTarget());
    } else {
      uint32_t offset = value;
      if (CDovPanel* panel = DecodePanel(&offset)) list->SetJumpTarget(JumpTarget(panel));
    }
  };

  CDovAction* action = nullptr;
  switch (kind) {
    case 0:
      return nullptr;
    case 1:
      action = DecodeIRCode(value);
      break;
    case 2:
      if (CDovButton* button = DecodeButton(value)) action = new CDovAlias(button);
      break;
    case 3:
      setListTarget();
      return nullptr;
    case 4:
      action = new CDovDelay(value);
      break;
    case 5:
    case 6: {
      uint32_t offset = groupOffset;
      if (CDovDevice* group = DecodeGroup(&offset, true)) {
        action = kind == 5 ? new CDovAlias(group, static_cast<int32_t>(value)) : new CDovAlias(group);
      }
      break;
    }
    case 7:
      action = DecodeTimer(value);
      break;
    case 8:
      action = new CDovBeep(value);
      break;
    case 9:
      if (!ModelHasJumps()) {
        setListTarget();
        return nullptr;
      }
      if (IsSpecial(value)) {
        action = new CDovJump(JumpTarget::Special(value));
      } else if (value != 0) {
        uint32_t offset = value;
        if (CDovPanel* panel = DecodePanel(&offset)) action = new CDovJump(JumpTarget(panel));
      }
      break;
    default:
      Fail();
      return nullptr;
  }
  if (!action) return nullptr;
  if (m_nResult != kKVFOk) {
    if (action->GetKind() != ActionKind::IRCode) delete action;
    return nullptr;
  }
  if (list && !list->Insert(action)) {
    // A list holds 255 actions; further ones are dropped.
    if (action->GetKind() != ActionKind::IRCode) delete action;
    return nullptr;
  }
  return action;
}

CDovActionList* CKVFCodec::DecodeActionList(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  uint8_t counts[2];
  if (!ReadAt(offset, counts, 2)) return nullptr;
  auto list = std::make_unique<CDovActionList>();
  for (uint32_t i = 0; i < counts[1] && m_nResult == kKVFOk; ++i) {
    uint8_t entry[9];
    if (!ReadAt(offset + 2 + 9 * i, entry, sizeof entry)) break;
    DecodeAction(entry, list.get());
  }
  if (m_nResult != kKVFOk) return nullptr;
  return list.release();
}

CDovTimerAction* CKVFCodec::DecodeTimer(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  if (std::find(m_timerStack.begin(), m_timerStack.end(), offset) != m_timerStack.end()) {
    Fail();  // a timer whose slot leads back to itself
    return nullptr;
  }
  uint8_t record[30];
  if (!ReadAt(offset, record, sizeof record)) return nullptr;
  auto timer = std::make_unique<CDovTimerAction>();
  for (int slot = 0; slot < 2; ++slot) {
    const bool start = slot == 0;
    const uint32_t word = ReadBE32(record + 4 + 4 * slot);
    timer->SetTime(static_cast<int16_t>(word & 0xFFFF), start);
    timer->SetDay(static_cast<uint8_t>(word >> 24), start);
  }
  m_timerStack.push_back(offset);
  for (int slot = 0; slot < 2 && m_nResult == kKVFOk; ++slot) {
    if (CDovAction* action = DecodeAction(record + 12 + 9 * slot, nullptr)) timer->SetAction(action, slot == 0);
  }
  m_timerStack.pop_back();
  if (m_nResult != kKVFOk) return nullptr;
  return timer.release();
}

CDovButton* CKVFCodec::DecodeButton(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  if (void* found = Lookup(offset, ObjectKind::Button)) return static_cast<CDovButton*>(found);
  if (m_nResult != kKVFOk) return nullptr;
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  uint8_t b[50];
  const uint32_t size = m_layout.ButtonSize();
  if (!ReadAt(offset, b, size)) return nullptr;
  auto* button = new CDovButton(ReadBE16(b), ReadBE16(b + 2));
  Remember(offset, ObjectKind::Button, button);
  for (int state = 0; state < 4; ++state) {
    button->SetBitmap(state >= 2, (state & 1) != 0, DecodeBitmap(ReadBE32(b + 18 + 4 * state)));
  }
  button->SetLabel(DecodeString(ReadBE32(b + 8)));
  button->SetId(DecodeString(ReadBE32(b + 12)));
  button->SetFont(SetFontChecked(b[16]));
  m_pending.push_back(Pending{ObjectKind::Button, offset, button});  // its list
  for (int state = 0; state < 4; ++state) {
    const bool active = state >= 2, selected = (state & 1) != 0;
    if (m_layout.colourElements) {
      for (int k = 0; k < 4; ++k) button->SetColour(active, selected, 3 - k, b[34 + 4 * state + k]);
    } else {
      const uint8_t packed = b[34 + state];
      for (int k = 0; k < 4; ++k) button->SetColour(active, selected, k, (packed >> (6 - 2 * k)) & 3);
    }
  }
  return m_nResult == kKVFOk ? button : nullptr;
}

void CKVFCodec::ReadChildren(CDovFrame* frame, uint32_t offset, uint32_t header) {
  uint8_t countByte = 0;
  if (!ReadAt(offset + header - 1, &countByte, 1)) return;
  m_frameStack.push_back(offset);
  for (uint32_t i = 0; i < countByte && m_nResult == kKVFOk && frame->GetFreeSlotCount() > 0; ++i) {
    uint8_t e[9];
    if (!ReadAt(offset + header + 9 * i, e, sizeof e)) break;
    if (e[8] & 0x80) continue;  // an entry the remote has hidden
    const uint32_t childOffset = ReadBE32(e + 4);
    const int32_t x = static_cast<int16_t>(ReadBE16(e));
    const int32_t y = static_cast<int16_t>(ReadBE16(e + 2));
    if (e[8] == 1) {
      CDovButton* button = DecodeButton(childOffset);
      if (!button) {
        Fail();
        break;
      }
      frame->AddChild(button, x, y);
    } else {
      std::unique_ptr<CDovFrame> child(DecodeFrame(childOffset));
      if (!child) {
        Fail();
        break;
      }
      if (frame->AddChild(child.get(), x, y) >= 0) child.release();
    }
  }
  m_frameStack.pop_back();
}

// Groups, buttons and panels are made and remembered when first reached; what they hold waits
// here. A jump or alias to one of them then costs no call level, however long the chain of pages
// or aliases (each hop is one pending object), and an object reached twice is the same object.
// Only real nesting (frames in frames, timers in timer slots) recurses, bounded by the depth.
void CKVFCodec::DecodePending() {
  while (!m_pending.empty() && m_nResult == kKVFOk) {
    const Pending item = m_pending.back();
    m_pending.pop_back();
    switch (item.kind) {
      case ObjectKind::Group: {
        std::vector<uint8_t> r(m_layout.groupRecordSize);
        if (!ReadAt(item.offset, r.data(), r.size())) break;
        auto* group = static_cast<CDovDevice*>(item.object);
        group->SetActionList(DecodeActionList(ReadBE32(&r[16])));
        for (int key = 0; key < m_layout.keyListCount; ++key) {
          group->SetKeyActionList(key, DecodeActionList(ReadBE32(&r[20 + 4 * key])));
        }
        break;
      }
      case ObjectKind::Button: {
        uint8_t list[4];
        if (!ReadAt(item.offset + 4, list, sizeof list)) break;
        static_cast<CDovButton*>(item.object)->SetActionList(DecodeActionList(ReadBE32(list)));
        break;
      }
      case ObjectKind::Panel:
        ReadChildren(static_cast<CDovPanel*>(item.object), item.offset, 10);
        break;
      case ObjectKind::Bitmap:
      case ObjectKind::IRCode:
        break;
    }
  }
}

CDovFrame* CKVFCodec::DecodeFrame(uint32_t offset) {
  if (offset == 0 || m_nResult != kKVFOk) return nullptr;
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  if (std::find(m_frameStack.begin(), m_frameStack.end(), offset) != m_frameStack.end() ||
      ++m_nFrames > m_nFrameLimit) {
    Fail();  // a frame inside itself, or far more frames than the file can hold
    return nullptr;
  }
  const uint32_t header = m_layout.FrameHeaderSize();
  uint8_t h[23];
  if (!ReadAt(offset, h, header)) return nullptr;
  auto frame = std::make_unique<CDovFrame>(ReadBE16(h), ReadBE16(h + 2));
  frame->SetBackground(DecodeBitmap(ReadBE32(h + 8)));
  frame->SetLabel(DecodeString(ReadBE32(h + 4)));
  frame->SetFont(SetFontChecked(h[16]));
  if (m_layout.colourElements) {
    for (int k = 0; k < 4; ++k) frame->SetColour(3 - k, h[17 + k]);
  } else {
    for (int k = 0; k < 4; ++k) frame->SetColour(k, (h[17] >> (6 - 2 * k)) & 3);
  }
  // The name is not read back: a frame from a file has the default name.
  ReadChildren(frame.get(), offset, header);
  if (m_nResult != kKVFOk) return nullptr;
  return frame.release();
}

CDovPanel* CKVFCodec::DecodePanel(uint32_t* offset) {
  const uint32_t at = *offset;
  *offset = 0;
  if (at == 0 || m_nResult != kKVFOk) return nullptr;
  const auto it = m_objects.find(at);
  if (it != m_objects.end()) {
    if (it->second.kind != ObjectKind::Panel) {
      Fail();
      return nullptr;
    }
    *offset = it->second.next;
    return static_cast<CDovPanel*>(it->second.object);
  }
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  uint8_t h[10];
  if (!ReadAt(at, h, sizeof h)) return nullptr;
  const uint32_t next = ReadBE32(h);
  const uint32_t nameWord = ReadBE32(h + 4);
  auto* panel = new CDovPanel(240, ModelContext().GetScreenHeight());
  panel->SetName(DecodeString(nameWord & 0x00FFFFFF));
  panel->SetHidden((nameWord & 0x80000000u) != 0);
  Remember(at, ObjectKind::Panel, panel);
  m_objects[at].next = next;
  m_pending.push_back(Pending{ObjectKind::Panel, at, panel});  // its children
  if (m_nResult != kKVFOk) return nullptr;
  *offset = next;
  return panel;
}

void CKVFCodec::ReadGroupExtras(CDovDevice* group, const uint8_t* record) {
  if (m_layout.rfAt >= 0) group->SetRFSetting(record[m_layout.rfAt]);
  if (m_layout.extraWordAt >= 0) {
    // The bytes a layout does not store read as zero.
    uint32_t extra = 0;
    for (int i = 0; i < m_layout.extraWordBytes; ++i) {
      extra |= static_cast<uint32_t>(record[m_layout.extraWordAt + i]) << (8 * i);
    }
    group->SetExtraWord(extra);
  }
}

CDovDevice* CKVFCodec::DecodeGroup(uint32_t* offset, bool create) {
  const uint32_t at = *offset;
  *offset = 0;
  if (at == 0 || m_nResult != kKVFOk) return nullptr;
  if (create) {
    const auto it = m_objects.find(at);
    if (it != m_objects.end()) {
      if (it->second.kind != ObjectKind::Group) {
        Fail();
        return nullptr;
      }
      *offset = it->second.next;
      return static_cast<CDovDevice*>(it->second.object);
    }
  }
  DepthGuard guard(*this);
  if (!guard.ok()) return nullptr;
  const KVFLayout& L = m_layout;
  std::vector<uint8_t> r(L.groupRecordSize);
  if (!ReadAt(at, r.data(), r.size())) return nullptr;
  const uint32_t next = ReadBE32(r.data());
  const uint8_t flags = r[L.FlagsAt()];
  if (!create || (flags & kGroupHidden)) {
    *offset = next;
    return nullptr;
  }
  auto* group = new CDovDevice();
  m_decodedGroups.push_back(group);
  Remember(at, ObjectKind::Group, group);
  m_objects[at].next = next;
  group->SetTemplate((flags & 0x40) != 0);
  group->SetSeparator((flags & 0x20) != 0);
  group->SetTimerGroup((flags & 0x02) != 0);
  group->SetReadOnly((flags & 0x01) != 0);
  if (L.needsProgrammingFlag) group->SetNeedsProgramming((flags & 0x10) != 0);
  group->SetName(DecodeString(ReadBE32(&r[4])));
  group->SetIcon(0, DecodeBitmap(ReadBE32(&r[8])));
  group->SetIcon(1, DecodeBitmap(ReadBE32(&r[12])));
  m_pending.push_back(Pending{ObjectKind::Group, at, group});  // its own and its keys' lists
  const uint32_t labelsAt = 20 + 4 * L.keyListCount;
  for (int i = 0; i < L.labelCount; ++i) {
    group->SetKeyLabel(L.labelKeys[i], DecodeString(ReadBE32(&r[labelsAt + 4 * i])));
  }
  uint32_t panelOffset = ReadBE32(&r[L.FirstPanelAt()]);
  while (panelOffset != 0 && m_nResult == kKVFOk) {
    if (!m_chainPanels.insert(panelOffset).second) {
      Fail();  // a panel chain that loops, or a panel on the chains of two groups
      break;
    }
    CDovPanel* panel = DecodePanel(&panelOffset);
    if (!panel) break;
    if (panel->GetGroup()) {
      Fail();
      break;
    }
    group->AddPanel(panel, nullptr, false);
  }
  ReadGroupExtras(group, r.data());
  if (m_nResult != kKVFOk) return nullptr;
  *offset = next;
  return group;
}

}  // namespace kestro
