// The codec family: construction, the layouts of the format ids, and the encoders that turn the
// configuration objects into records.

#include "kestro/model/kvf_codec.h"

#include <algorithm>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"

namespace kestro {

// ---- Construction and choice ----

CKVFCodec::CKVFCodec(CKVFData& data) : m_data(data) {}
CKVFCodec::~CKVFCodec() = default;

// The rf byte at 97 and the two extra-word bytes at 98 and 99 close the 100-byte group record, so
// a change to one of these positions has to keep inside that size.
CKVFCodecA01::CKVFCodecA01(CKVFData& data) : CKVFCodec(data) {
  m_layout.systemRecordSize = 12;
  m_layout.extraByteAt = 10;
  m_layout.groupRecordSize = 100;
  m_layout.keyListCount = 16;
  m_layout.rfAt = 97;
  m_layout.extraWordAt = 98;
  m_layout.extraWordBytes = 2;
  m_layout.keepsTimerChain = false;
}

// The A01 constructor has already run, so just the differing fields are set here; the group record
// keeps its 100 bytes and 16 key lists.
CKVFCodecB01::CKVFCodecB01(CKVFData& data) : CKVFCodecA01(data) {
  m_layout.systemRecordSize = 16;
  m_layout.extraByteAt = 15;
  m_layout.colourElements = true;
}

// A head size of 12 makes EncodeIRCode and DecodeIRCode carry the brand, device, type and function
// ids in bytes 6 to 11; with another size those ids are left out.
CKVFCodec60001::CKVFCodec60001(CKVFData& data) : CKVFCodec(data) {
  m_layout.needsProgrammingFlag = true;
  m_layout.irHeadSize = 12;
}

CKVFCodec60201::CKVFCodec60201(CKVFData& data) : CKVFCodec60001(data) {
  m_layout.systemRecordSize = 16;
  m_layout.extraByteAt = 15;
  m_layout.groupRecordSize = 78;  // bytes 70 to 77 are reserved and written as 0
  m_layout.rfAt = 65;
  m_layout.extraWordAt = 66;
  m_layout.extraWordBytes = 4;
}

// The ten key lists take bytes 20 to 59 of the group record and the four labels bytes 60 to 75.
// The extra word at 82 to 85 ends the 86 bytes.
CKVFCodec60301::CKVFCodec60301(CKVFData& data) : CKVFCodec60001(data) {
  m_layout.systemRecordSize = 16;
  m_layout.extraByteAt = 15;
  m_layout.groupRecordSize = 86;
  m_layout.keyListCount = 10;
  m_layout.labelKeys[0] = 0;
  m_layout.labelKeys[1] = 1;
  m_layout.labelKeys[2] = 7;
  m_layout.labelKeys[3] = 8;
  m_layout.labelCount = 4;
  m_layout.rfAt = 81;
  m_layout.extraWordAt = 82;
  m_layout.extraWordBytes = 4;
  m_layout.colourElements = true;
}

// Leaves the group out without an error when the format id lacks the flags or the byte. Such a
// group gets no record and no link from this call, so an alias that names it is blanked in
// ResolveActionEntry unless something else has linked it.
void CKVFCodec60301::AddGroup(int section, CDovDevice* group) {
  const uint32_t id = m_data.GetFormatId();
  if ((id & kKVFFormatExtraFlags) == 0 || (id & kKVFFormatExtraByte) == 0) return;
  CKVFCodec::AddGroup(section, group);
}

// Matches the whole id, not single bits, so an id that is not listed gives nullptr and the caller
// has to check for it.
std::unique_ptr<CKVFCodec> CKVFCodec::Create(uint32_t formatId, CKVFData& data) {
  switch (formatId) {
    case 1:
    case 0x20001:
    case 0x80001:
      return std::make_unique<CKVFCodec>(data);
    case 0xA01:
      return std::make_unique<CKVFCodecA01>(data);
    case 0xB01:
      return std::make_unique<CKVFCodecB01>(data);
    case 0x60001:
    case 0x60401:
      return std::make_unique<CKVFCodec60001>(data);
    case 0x60201:
      return std::make_unique<CKVFCodec60201>(data);
    case 0x60301:
      return std::make_unique<CKVFCodec60301>(data);
    default:
      return nullptr;
  }
}

// ---- Record bookkeeping ----

namespace {

// These bits are tested again as plain numbers in DecodeGroup, so a value changed here must change
// there too. Bit 0x80 is what the reader treats as hidden, which makes it unusable for a new flag.
constexpr uint8_t kGroupTemplate = 0x40;
constexpr uint8_t kGroupSeparator = 0x20;
constexpr uint8_t kGroupNeedsProgramming = 0x10;
constexpr uint8_t kGroupTimer = 0x02;
constexpr uint8_t kGroupReadOnly = 0x01;

// The first colour lands in the top two bits: 3, 2, 1, 0 gives 0xE4. The decoders unpack in the
// same order by shifting right by 6, 4, 2 and 0.
uint8_t PackGrey(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  return static_cast<uint8_t>(((c0 & 3) << 6) | ((c1 & 3) << 4) | ((c2 & 3) << 2) | (c3 & 3));
}

}  // namespace

// Group sections have one list apiece, from kGroup upwards, but their records share the kind
// kGroup. The list owns the record through a unique_ptr, so the returned pointer stays good when
// the list grows.
KVFRecord* CKVFCodec::NewRecord(int list, size_t size) {
  auto record = std::make_unique<KVFRecord>(list >= KVFRecord::kGroup ? KVFRecord::kGroup : list, size);
  KVFRecord* raw = record.get();
  m_data.m_aRecords[list].push_back(std::move(record));
  return raw;
}

// Maps a model object, by its address, to the record made for it. Null means the object has no
// record yet, which the encoders take as the sign to make one.
KVFRecord* CKVFCodec::Link(const void* object) const {
  const auto it = m_data.m_links.find(object);
  return it == m_data.m_links.end() ? nullptr : it->second;
}

void CKVFCodec::SetLink(const void* object, KVFRecord* record) { m_data.m_links[object] = record; }

// Offsets are not known while records are being made, so the position and target are noted here
// and ResolveRecord writes the number later. A mask without a target is still kept: a hidden panel
// with no name needs its flag written.
void CKVFCodec::AddRef(KVFRecord* record, uint32_t pos, const KVFRecord* target, uint32_t mask,
                       bool buttonList) {
  if (target || mask) record->m_refs.push_back({pos, target, mask, buttonList});
}

// Asks the format id, not the target model. The answer decides whether timer records are made and
// whether ResolveRecord drops button lists that hold timers or beeps.
bool CKVFCodec::HasTimers() const { return (m_data.GetFormatId() & kKVFFormatTimers) != 0; }

// Without a scope the answer is false, so jumps to panels are then left out of the file.
bool CKVFCodec::ScopeContainsPanel(const CDovPanel* panel) const {
  const IConfigurationScope* scope = ConfigurationScope();
  if (!scope || !panel) return false;
  for (const auto& section : {scope->HomeGroups(), scope->Devices(), scope->MacroGroups()}) {
    for (const CDovDevice* group : section) {
      if (group && group->ContainsPanel(panel)) return true;
    }
  }
  return false;
}

// ---- Encoders ----

void CKVFCodec::AddGroup(int section, CDovDevice* group) {
  // A section out of range or a null group is ignored before anything has been stored.
  if (section < 0 || section >= CKVFData::kSections || !group) return;
  m_data.m_aGroups[section].push_back(group);
  const KVFLayout& L = m_layout;
  KVFRecord* record = NewRecord(KVFRecord::kGroup + section, L.groupRecordSize);
  // Aliases keep the address of the group, and ResolveActionEntry turns it into an offset through
  // this link.
  SetLink(group, record);

  uint8_t flags = 0;
  if (group->IsTemplate()) flags |= kGroupTemplate;
  if (group->HasSeparator()) flags |= kGroupSeparator;
  if (group->IsTimerGroup()) flags |= kGroupTimer;
  if (group->IsReadOnly()) flags |= kGroupReadOnly;
  if (L.needsProgrammingFlag && group->NeedsProgramming()) flags |= kGroupNeedsProgramming;
  record->m_data[L.FlagsAt()] = flags;

  // Bytes 0 to 3, where DecodeGroup expects the offset of the next group, are not filled in by
  // this method.
  AddRef(record, 4, EncodeString(group->GetName()));
  AddRef(record, 8, EncodeBitmap(group->GetIcon(0)));
  AddRef(record, 12, EncodeBitmap(group->GetIcon(1)));
  AddRef(record, 16, EncodeActionList(group->GetActionList()));
  for (int key = 0; key < L.keyListCount; ++key) {
    AddRef(record, 20 + 4 * key, EncodeActionList(group->GetKeyActionList(key)));
  }
  // The labels start right behind the key lists: ten lists put the first label at 20 + 4 * 10 =
  // 60.
  const uint32_t labelsAt = 20 + 4 * L.keyListCount;
  for (int i = 0; i < L.labelCount; ++i) {
    AddRef(record, labelsAt + 4 * i, EncodeString(group->GetStoredKeyLabel(L.labelKeys[i])));
  }

  // The panels, chained in their order. The group's own iteration position is not used, so the
  // document queries that encoding makes cannot disturb this walk.
  const std::vector<CDovPanel*> panels = group->Panels();
  KVFRecord* previous = nullptr;
  for (const CDovPanel* panel : panels) {
    KVFRecord* existing = Link(panel);
    // Has to be read before EncodePanel runs, because that call marks a panel as placed when it
    // hangs it behind the previous one.
    const bool wasPlaced = existing && existing->m_bPlaced;
    KVFRecord* panelRecord = EncodePanel(panel, previous);
    // A panel already on another chain stays there: placing it twice would join the two chains
    // (or make a loop), which no reader could walk.
    if (!panelRecord || wasPlaced) continue;
    // EncodePanel had no predecessor to hang this panel on, so the group record points to it and
    // it is marked placed here. With panels A, B, C and B already on another chain, the group
    // points to A, B is skipped, and C follows A.
    if (!previous) {
      AddRef(record, L.FirstPanelAt(), panelRecord);
      record->m_pFirstPanel = panelRecord;
      panelRecord->m_bPlaced = true;
    }
    previous = panelRecord;
  }

  if (L.rfAt >= 0) record->m_data[static_cast<size_t>(L.rfAt)] = group->GetRFSetting();
  if (L.extraWordAt >= 0) {
    // The extra word is carried as the group keeps it: its bytes in memory order, low byte first.
    const uint32_t extra = group->GetExtraWord();
    // A two-byte layout stores 0x12345678 as 78 56 and drops the upper half, which ReadGroupExtras
    // then reads back as 0.
    for (int i = 0; i < L.extraWordBytes; ++i) {
      record->m_data[static_cast<size_t>(L.extraWordAt + i)] = static_cast<uint8_t>(extra >> (8 * i));
    }
  }
}

// Shares records by content, not by address: two bitmap objects that compare equal end up as one
// record. The search runs through the bitmap records made so far, so its cost grows with their
// number.
KVFRecord* CKVFCodec::EncodeBitmap(CDovBitmap* bitmap) {
  if (!bitmap) return nullptr;
  for (const auto& record : m_data.m_aRecords[KVFRecord::kBitmap]) {
    if (record->m_pBitmap && record->m_pBitmap->IsEqual(bitmap)) return record.get();
  }
  const std::vector<uint8_t>& image = m_layout.colourElements ? bitmap->GetColourData() : bitmap->GetGreyData();
  const uint32_t size = m_layout.colourElements ? bitmap->GetColourSize() : bitmap->GetGreySize();
  // No record means that AddRef stores nothing, and the owner's field is left without a bitmap.
  if (image.empty() || size == 0) return nullptr;
  KVFRecord* record = NewRecord(KVFRecord::kBitmap, size);
  std::copy_n(image.begin(), std::min<size_t>(size, image.size()), record->m_data.begin());
  record->m_pBitmap = bitmap;
  return record;
}

// Writes a length byte and then the text: "TV" becomes 02 54 56. The cut at 127 keeps bit 0x80 of
// the length clear, since DecodeString returns an empty string when that bit is set. The map is
// keyed by the uncut text, so long texts that differ after byte 127 get separate records.
KVFRecord* CKVFCodec::EncodeString(const std::string& text) {
  if (text.empty()) return nullptr;
  const auto it = m_data.m_strings.find(text);
  if (it != m_data.m_strings.end()) return it->second;
  const size_t n = std::min<size_t>(text.size(), 127);
  KVFRecord* record = NewRecord(KVFRecord::kString, 1 + n);
  record->m_data[0] = static_cast<uint8_t>(n);
  std::copy_n(text.begin(), n, record->m_data.begin() + 1);
  record->m_text = text;
  m_data.m_strings.emplace(text, record);
  return record;
}

KVFRecord* CKVFCodec::EncodeIRCode(const CDovIRCode* code) {
  if (!code) return nullptr;
  if (KVFRecord* linked = Link(code)) return linked;
  const KVFRecord* name = EncodeString(code->GetName(false));
  const bool withIds = m_layout.irHeadSize == 12;
  for (const auto& record : m_data.m_aRecords[KVFRecord::kIRCode]) {
    const CDovIRCode* other = record->m_pCode;
    // Comparing the name records by pointer is enough, because EncodeString returns the same
    // record for equal texts and null for an empty one.
    if (!other || record->m_pName != name || !other->IsEqual(*code)) continue;
    // The ids are part of the record in this layout, so codes with equal signals but different ids
    // cannot share one.
    if (withIds && (other->GetBrandId() != code->GetBrandId() || other->GetDeviceId() != code->GetDeviceId() ||
                    other->GetDeviceTypeId() != code->GetDeviceTypeId() ||
                    other->GetFunctionId() != code->GetFunctionId())) {
      continue;
    }
    // Links this object as well, so the next use of it skips the search.
    SetLink(code, record.get());
    return record.get();
  }
  // A damaged code whose counts claim more than the record holds is cut to the record.
  const uint32_t c = std::min<uint32_t>(code->GetSize(), CDovIRCode::kCodeBytes);
  const uint32_t head = m_layout.irHeadSize;
  KVFRecord* record = NewRecord(KVFRecord::kIRCode, head + c);
  // The length counts the head too: a 12-byte head and 40 code bytes give 52. DecodeIRCode
  // subtracts the head again.
  WriteBE16(record->m_data.data(), static_cast<uint16_t>(head + c));
  AddRef(record, 2, name);
  if (withIds) {
    WriteBE16(record->m_data.data() + 6, code->GetBrandId());
    WriteBE16(record->m_data.data() + 8, code->GetDeviceId());
    record->m_data[10] = code->GetDeviceTypeId();
    record->m_data[11] = code->GetFunctionId();
  }
  std::copy_n(code->GetCode(), c, record->m_data.begin() + head);
  record->m_pCode = code;
  record->m_pName = name;
  SetLink(code, record);
  return record;
}

// Fills the entry and returns true, or returns false for an action that cannot be written. The
// entry is cleared first and the kind is set after the checks, so a false result leaves kind 0;
// EncodeTimer relies on this for its fixed slots.
bool CKVFCodec::EncodeAction(const CDovAction* action, KVFRecord::Entry* entry) {
  entry->kind = 0;
  entry->group = nullptr;
  entry->target = nullptr;
  entry->value = 0;
  if (!action) return false;
  const IConfigurationScope* scope = ConfigurationScope();
  switch (action->GetKind()) {
    case ActionKind::IRCode:
      entry->kind = 1;
      // For kinds 1 and 7 the target is a record. For kinds 2, 3 and 9 it is the model object
      // itself, and ResolveActionEntry casts or looks it up according to the kind.
      entry->target = EncodeIRCode(static_cast<const CDovIRCode*>(action));
      return true;
    case ActionKind::ButtonAlias: {
      const auto* alias = static_cast<const CDovAlias*>(action);
      const CDovButton* button = alias->GetButton();
      if (!scope || !button || !scope->ContainsButton(button)) return false;
      const CDovPanel* panel = alias->GetButtonPanel();
      const CDovDevice* group = panel ? panel->GetGroup() : nullptr;
      if (!group || group->IsTemplate()) return false;
      const std::vector<CDovDevice*> home = scope->HomeGroups();
      // With automatic device aliases, aliases to buttons of the first home group are left out.
      if (scope->UsesAutoDeviceAliases() && !home.empty() && home.front() == group) return false;
      entry->kind = 2;
      entry->group = group;
      // The button may not have a record yet, so its address is kept and looked up once encoding
      // is over. This also lets buttons refer to each other in a circle without recursion here.
      entry->target = button;
      return true;
    }
    case ActionKind::Delay:
      entry->kind = 4;
      entry->value = static_cast<const CDovDelay*>(action)->GetDelay();
      return true;
    case ActionKind::KeyAlias:
    case ActionKind::DeviceAlias: {
      const auto* alias = static_cast<const CDovAlias*>(action);
      const CDovDevice* device = alias->GetDevice();
      if (!scope || !device || !scope->ContainsGroup(device) || device->IsTemplate()) return false;
      const bool key = action->GetKind() == ActionKind::KeyAlias;
      entry->kind = key ? 5 : 6;
      entry->group = device;
      // A negative key survives the trip: -1 is stored as 0xFFFFFFFF and DecodeAction casts it
      // back to a signed number.
      entry->value = key ? static_cast<uint32_t>(alias->GetKey()) : 0;
      return true;
    }
    case ActionKind::Timer:
      entry->kind = 7;
      // Formats without timers give a null record here. The entry is still written, with kind 7
      // and value 0, and DecodeAction gets no action from it.
      entry->target = EncodeTimer(static_cast<const CDovTimerAction*>(action));
      return true;
    case ActionKind::Beep:
      entry->kind = 8;
      entry->value = static_cast<const CDovBeep*>(action)->GetPacked();
      return true;
    case ActionKind::Jump: {
      if (!ModelContext().TargetOrCurrentModel().hasJumpActions) return false;
      const JumpTarget target = static_cast<const CDovJump*>(action)->GetTarget();
      if (target.IsSpecial()) {
        entry->kind = 9;
        entry->value = target.GetSpecial();
        return true;
      }
      const CDovPanel* panel = target.GetPanel();
      if (!panel || !ScopeContainsPanel(panel)) return false;
      entry->kind = 9;
      entry->group = panel->GetGroup();
      entry->target = panel;
      return true;
    }
    default:
      return false;
  }
}

// Whether the list's own jump target becomes a kind-3 entry after its actions.
bool CKVFCodec::WantsOwnTargetEntry(const CDovActionList* list) const {
  // Backward and forward need a model with jump actions, while the other special targets are
  // written for any model. A panel target counts when the scope holds the panel, and a list
  // without a target gets no entry.
  const JumpTarget target = list->GetJumpTarget();
  if (target.IsSpecial()) {
    const uint32_t v = target.GetSpecial();
    if (v == kJumpBackward || v == kJumpForward) return ModelContext().TargetOrCurrentModel().hasJumpActions;
    return true;
  }
  return target.IsPanel() && ScopeContainsPanel(target.GetPanel());
}

KVFRecord* CKVFCodec::EncodeActionList(const CDovActionList* list) {
  if (!list || !list->HasActions()) return nullptr;
  if (KVFRecord* linked = Link(list)) return linked;
  KVFRecord* record = NewRecord(KVFRecord::kActionList, 2);
  SetLink(list, record);

  // The count is one byte: a list of 255 actions that also has a jump target to write keeps its
  // jump target and drops its last action (the reader takes a kind-3 entry anywhere as the target).
  const bool ownTarget = WantsOwnTargetEntry(list);
  const size_t limit = CDovActionList::kMaxActions - (ownTarget ? 1 : 0);
  std::vector<KVFRecord::Entry> entries;
  const std::vector<CDovAction*>& actions = list->Actions();
  // The limit counts entries written, not actions visited, so an action that EncodeAction refuses
  // uses up no room.
  for (size_t i = 0; i < actions.size() && entries.size() < limit; ++i) {
    KVFRecord::Entry entry{};
    if (!EncodeAction(actions[i], &entry)) continue;
    // A jump at the very end of a list that has no target of its own is written as the list's
    // target. When read back it is therefore the list's jump target and no longer an action.
    if (entry.kind == 9 && i + 1 == actions.size() && list->GetJumpTarget().IsNone()) entry.kind = 3;
    entries.push_back(entry);
  }
  if (ownTarget) {
    const JumpTarget target = list->GetJumpTarget();
    KVFRecord::Entry entry{};
    entry.kind = 3;
    if (target.IsSpecial()) {
      entry.value = target.GetSpecial();
    } else {
      entry.group = target.GetPanel()->GetGroup();
      entry.target = target.GetPanel();
    }
    entries.push_back(entry);
  }
  // The record started with its two count bytes and grows once the number of entries is known:
  // three entries make 2 + 27 = 29 bytes, with the third at position 20.
  record->m_data.resize(2 + 9 * entries.size(), 0);
  // DecodeActionList loops by the second count byte; both get the same number.
  record->m_data[0] = record->m_data[1] = static_cast<uint8_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].pos = static_cast<uint32_t>(2 + 9 * i);
    record->m_entries.push_back(entries[i]);
  }
  return record;
}

KVFRecord* CKVFCodec::EncodeTimer(const CDovTimerAction* timer) {
  if (!timer || !HasTimers()) return nullptr;
  if (KVFRecord* linked = Link(timer)) return linked;
  KVFRecord* record = NewRecord(KVFRecord::kTimer, 30);
  // Linked before the slots are encoded, since a slot may hold another timer. One that leads back
  // here then finds this record instead of recursing without end.
  SetLink(timer, record);
  uint8_t* d = record->m_data.data();
  // DecodeTimer reads bytes 4 to 7 as one big-endian word, with the day in its top byte and the
  // time in its low 16 bits; bytes 8 to 11 hold the second pair in the same way.
  d[4] = timer->Day(true);
  WriteBE16(d + 6, static_cast<uint16_t>(timer->Time(true)));
  d[8] = timer->Day(false);
  WriteBE16(d + 10, static_cast<uint16_t>(timer->Time(false)));
  for (int slot = 0; slot < 2; ++slot) {
    KVFRecord::Entry entry{};
    EncodeAction(timer->Action(slot == 0), &entry);  // an action not written leaves kind 0
    // Two nine-byte entries at 12 and 21 fill the record exactly to its 30 bytes.
    entry.pos = slot == 0 ? 12 : 21;
    record->m_entries.push_back(entry);
  }
  return record;
}

KVFRecord* CKVFCodec::EncodeButton(const CDovButton* button) {
  if (!button) return nullptr;
  if (KVFRecord* linked = Link(button)) return linked;
  KVFRecord* record = NewRecord(KVFRecord::kButton, m_layout.ButtonSize());
  SetLink(button, record);
  uint8_t* d = record->m_data.data();
  WriteBE16(d, static_cast<uint16_t>(button->GetWidth()));
  WriteBE16(d + 2, static_cast<uint16_t>(button->GetHeight()));
  // The last argument marks this as a button's list, which ResolveRecord may drop in formats
  // without timers. Group and key lists do not carry the mark.
  AddRef(record, 4, EncodeActionList(button->GetActionList()), 0, true);
  AddRef(record, 8, EncodeString(button->GetLabel()));
  AddRef(record, 12, EncodeString(button->GetId()));
  d = record->m_data.data();
  d[16] = static_cast<uint8_t>(std::clamp(button->GetFont(), 0, 255));
  for (int state = 0; state < 4; ++state) {
    // Bit 0 of the state means selected and bit 1 active, so state 2 is active but not selected
    // and its bitmap reference sits at 26. DecodeButton uses the same order.
    const bool active = state >= 2, selected = (state & 1) != 0;
    AddRef(record, 18 + 4 * state, EncodeBitmap(button->GetBitmap(active, selected)));
  }
  d = record->m_data.data();
  for (int state = 0; state < 4; ++state) {
    const bool active = state >= 2, selected = (state & 1) != 0;
    if (m_layout.colourElements) {
      for (int k = 0; k < 4; ++k) {
        // Colours are stored last first: for state 2, byte 42 holds colour 3 and byte 45 holds
        // colour 0.
        d[34 + 4 * state + k] = static_cast<uint8_t>(button->GetColourForColourFormat(active, selected, 3 - k));
      }
    } else {
      d[34 + state] = PackGrey(button->GetColourForGreyFormat(active, selected, 0),
                               button->GetColourForGreyFormat(active, selected, 1),
                               button->GetColourForGreyFormat(active, selected, 2),
                               button->GetColourForGreyFormat(active, selected, 3));
    }
  }
  return record;
}

// Appends a nine-byte entry per child: x, y, the offset of its record and a kind byte. The header
// must already have its full size, because entries go to the end of the record. Empty slots are
// skipped and not counted.
void CKVFCodec::EncodeChildren(KVFRecord* record, const CDovFrame* frame, uint32_t countAt) {
  const int count = frame->GetChildCount();
  uint32_t n = 0;
  for (int z = 0; z < count; ++z) {
    const int slot = frame->GetChildSlot(z);
    const CDovItem* child = frame->GetChild(slot);
    if (!child) continue;
    const bool isButton = child->GetKind() == kItemButton;
    KVFRecord* childRecord = isButton ? EncodeButton(static_cast<const CDovButton*>(child))
                                      : EncodeFrame(static_cast<const CDovFrame*>(child));
    const uint32_t at = static_cast<uint32_t>(record->m_data.size());
    record->m_data.resize(at + 9, 0);
    // The pointer is taken after the resize, which may move the bytes; one taken earlier could
    // point to freed memory.
    uint8_t* e = record->m_data.data() + at;
    // A negative position keeps its low 16 bits, so -5 is stored as 0xFFFB, and ReadChildren turns
    // it back into -5 through int16_t.
    WriteBE16(e, static_cast<uint16_t>(frame->GetChildX(slot)));
    WriteBE16(e + 2, static_cast<uint16_t>(frame->GetChildY(slot)));
    e[8] = isButton ? 1 : 0;
    AddRef(record, at + 4, childRecord);
    ++n;
  }
  record->m_data[countAt] = record->m_data[countAt + 1] = static_cast<uint8_t>(n);
}

KVFRecord* CKVFCodec::EncodeFrame(const CDovFrame* frame) {
  if (!frame) return nullptr;
  if (KVFRecord* linked = Link(frame)) return linked;
  const uint32_t header = m_layout.FrameHeaderSize();
  KVFRecord* record = NewRecord(KVFRecord::kFrame, header);
  // Linked before the children are encoded, so a frame met again returns this record.
  SetLink(frame, record);
  WriteBE16(record->m_data.data(), static_cast<uint16_t>(frame->GetWidth()));
  WriteBE16(record->m_data.data() + 2, static_cast<uint16_t>(frame->GetHeight()));
  AddRef(record, 4, EncodeString(frame->GetLabel()));
  record->m_data[16] = static_cast<uint8_t>(std::clamp(frame->GetFont(), 0, 255));
  AddRef(record, 8, EncodeBitmap(frame->GetBackground()));
  AddRef(record, 12, EncodeString(frame->GetName()));
  if (m_layout.colourElements) {
    for (int k = 0; k < 4; ++k) record->m_data[17 + k] = static_cast<uint8_t>(frame->GetColourForColourFormat(3 - k));
  } else {
    record->m_data[17] = PackGrey(frame->GetColourForGreyFormat(0), frame->GetColourForGreyFormat(1),
                                  frame->GetColourForGreyFormat(2), frame->GetColourForGreyFormat(3));
  }
  // The two count bytes are the last two of the header, and ReadChildren takes the second of them,
  // at header - 1.
  EncodeChildren(record, frame, header - 2);
  return record;
}

KVFRecord* CKVFCodec::EncodePanel(const CDovPanel* panel, KVFRecord* previous) {
  if (!panel) return nullptr;
  // A record made earlier without a predecessor joins the chain now. One that is already placed is
  // returned untouched, which is why AddGroup checks for that itself.
  if (KVFRecord* linked = Link(panel)) {
    if (previous && !linked->m_bPlaced) {
      AddRef(previous, 0, linked);
      linked->m_bPlaced = true;
    }
    return linked;
  }
  KVFRecord* record = NewRecord(KVFRecord::kPanel, 10);
  SetLink(panel, record);
  if (previous) {
    AddRef(previous, 0, record);
    record->m_bPlaced = true;
  }
  // The hidden flag shares the word with the name offset: a name at 0x1234 on a hidden panel gives
  // 0x80001234. DecodePanel masks the flag off before it reads the name.
  AddRef(record, 4, EncodeString(panel->GetName()), panel->IsHidden() ? 0x80000000u : 0);
  EncodeChildren(record, panel, 8);
  return record;
}

// ---- Resolving references ----

void CKVFCodec::ResolveActionEntry(KVFRecord& record, const KVFRecord::Entry& entry) {
  // Runs after the records have received their offsets, and an offset of 0 stands for no record.
  // An entry whose target is missing is blanked to nine zero bytes, not removed, so the counts and
  // the positions of later entries stay valid; the reader skips kind 0.
  uint8_t* e = record.m_data.data() + entry.pos;
  auto empty = [e] { std::fill(e, e + 9, 0); };
  uint32_t group = 0;
  if (entry.group) {
    if (const KVFRecord* groupRecord = Link(entry.group)) group = groupRecord->m_nOffset;
  }
  uint32_t value = entry.value;
  const bool noJumps = (m_data.GetFormatId() & kKVFFormatNoJumps) != 0;
  auto panelTarget = [&](const void* panel) -> bool {
    const KVFRecord* panelRecord = Link(panel);
    // Both the panel and its group must have been written, or the jump is blanked.
    if (group == 0 || !panelRecord) return false;
    value = panelRecord->m_nOffset;
    return true;
  };
  switch (entry.kind) {
    case 1:
    case 7:
      value = entry.target ? static_cast<const KVFRecord*>(entry.target)->m_nOffset : 0;
      break;
    case 2: {
      const KVFRecord* button = Link(entry.target);
      if (group == 0 || !button) return empty();
      value = button->m_nOffset;
      break;
    }
    case 3:
      if (entry.target) {
        if (!panelTarget(entry.target)) return empty();
      } else if ((value == kJumpBackward || value == kJumpForward) && noJumps) {
        return empty();
      }
      break;
    case 4:
    case 8:
      break;
    case 5:
    case 6:
      if (group == 0) return empty();
      break;
    case 9:
      if (noJumps) return empty();
      // A special target has no panel, so its code is already in the value and stays as it is.
      if (entry.target && !panelTarget(entry.target)) return empty();
      break;
    default:
      return empty();
  }
  // Kind 2 with a group at 0x100 and a button at 0x2A0 becomes 02, 00 00 01 00, 00 00 02 A0.
  e[0] = entry.kind;
  WriteBE32(e + 1, group);
  WriteBE32(e + 5, value);
}

// Needs the offsets of the targets to be final, since it copies them into the bytes; a record
// moved afterwards would leave stale numbers behind.
void CKVFCodec::ResolveRecord(KVFRecord& record) {
  const bool timers = HasTimers();
  for (const KVFRecord::Ref& ref : record.m_refs) {
    uint32_t value = (ref.target ? ref.target->m_nOffset : 0) | ref.mask;
    // In a format without timers, one timer or beep entry is enough to detach the whole list from
    // its button: the reference becomes 0, while the list's record itself is not removed here.
    if (ref.buttonList && !timers && ref.target) {
      for (const KVFRecord::Entry& entry : ref.target->m_entries) {
        if (entry.kind == 7 || entry.kind == 8) value = 0;
      }
    }
    WriteBE32(record.m_data.data() + ref.pos, value);
  }
  for (const KVFRecord::Entry& entry : record.m_entries) ResolveActionEntry(record, entry);
}

}  // namespace kestro
