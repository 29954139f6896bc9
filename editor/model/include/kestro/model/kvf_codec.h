#pragma once
// The KVF codecs: one object per AddGroup, Write or Read, chosen by the format id.
//
//   format id                     codec             group  system  buttons/frames/bitmaps  IR head
//   1, 0x20001, 0x80001           CKVFCodec          65     10      grey (38 / 20+9n)       6
//   0xA01                         CKVFCodecA01      100     12      grey                    6
//   0xB01                         CKVFCodecB01      100     16      colour (50 / 23+9n)     6
//   0x60001, 0x60401              CKVFCodec60001     65     10      grey                    12
//   0x60201                       CKVFCodec60201     78     16      grey                    12
//   0x60301                       CKVFCodec60301     86     16      colour                  12
//
// Untrusted files: every read is bounded by the file; chains of groups and panels that come back
// to a record already walked, a panel on the chains of two groups, a frame that contains itself or
// an ancestor, a timer that leads back to itself, nesting beyond kMaxDecodeDepth and decoding work
// far beyond the file's size all give result 5. Jumps and aliases are not nesting: a group, panel
// or button is made when first reached and its contents are decoded afterwards, so a chain of
// pages or aliases of any length is followed one hop at a time. After a successful read,
// references to objects that no group of the file holds (a jump to a panel of a group the remote
// hid, for example) are dropped, as the writer would drop them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_data.h"

namespace kestro {

class CDovAction;
class CDovActionList;
class CDovBitmap;
class CDovButton;
class CDovDevice;
class CDovFrame;
class CDovIRCode;
class CDovItem;
class CDovPanel;
class CDovTimerAction;

// What differs between the layouts of the format ids.
struct KVFLayout {
  uint32_t systemRecordSize = 10;  // 10, 12 or 16
  int extraByteAt = -1;            // offset of the extra system byte, -1 for none
  uint32_t groupRecordSize = 65;
  int keyListCount = 8;            // hard-key action lists in the group record, from offset 20
  int labelKeys[4] = {0, 1, -1, -1};  // hard keys whose stored labels follow the key lists
  int labelCount = 2;
  int rfAt = -1;                   // offset of the group's RF setting byte, -1 for none
  int extraWordAt = -1;            // offset of the group's extra word, -1 for none
  int extraWordBytes = 0;          // 2 or 4 of its bytes
  bool needsProgrammingFlag = false;  // group flag 0x10
  bool colourElements = false;     // 50-byte buttons, 23+9n frames, colour bitmaps
  uint32_t irHeadSize = 6;         // 6, or 12 with the IR-database ids
  bool keepsTimerChain = true;     // header word 60 may hold the last timer record

  uint32_t FirstPanelAt() const { return 20 + 4 * (keyListCount + labelCount); }
  uint32_t FlagsAt() const { return FirstPanelAt() + 4; }
  uint32_t ButtonSize() const { return colourElements ? 50 : 38; }
  uint32_t FrameHeaderSize() const { return colourElements ? 23 : 20; }
};

class CKVFCodec {
 public:
  // Nesting of decoders that a file may ask for: frames in frames, timers in timer slots, and the
  // list and timer levels around them.
  static constexpr int kMaxDecodeDepth = 400;

  explicit CKVFCodec(CKVFData& data);
  virtual ~CKVFCodec();
  CKVFCodec(const CKVFCodec&) = delete;
  CKVFCodec& operator=(const CKVFCodec&) = delete;

  // The codec of a format id, or nullptr when the format id has none.
  static std::unique_ptr<CKVFCodec> Create(uint32_t formatId, CKVFData& data);

  const KVFLayout& Layout() const { return m_layout; }
  int GetResult() const { return m_nResult; }

  // ---- Whole-file operations ----
  virtual void AddGroup(int section, CDovDevice* group);
  virtual int Write(CBinaryStream& archive);
  virtual int Read(CBinaryStream& archive);

  // ---- Encoders: the record made or reused, nullptr for none ----
  virtual void ResolveActionEntry(KVFRecord& record, const KVFRecord::Entry& entry);
  virtual KVFRecord* EncodeBitmap(CDovBitmap* bitmap);
  virtual KVFRecord* EncodeString(const std::string& text);
  // Fills a 9-byte entry; false when the action is not written.
  virtual bool EncodeAction(const CDovAction* action, KVFRecord::Entry* entry);
  virtual KVFRecord* EncodeActionList(const CDovActionList* list);
  virtual KVFRecord* EncodeButton(const CDovButton* button);
  virtual KVFRecord* EncodeFrame(const CDovFrame* frame);
  virtual KVFRecord* EncodePanel(const CDovPanel* panel, KVFRecord* previous);
  virtual KVFRecord* EncodeIRCode(const CDovIRCode* code);
  virtual KVFRecord* EncodeTimer(const CDovTimerAction* timer);

  // ---- Decoders: the object, nullptr for none (result 5 on a bad record) ----
  // A group, panel or button comes back made, its lists or children still pending: Read decodes
  // them before the next group of a chain, so that the whole file is decoded when Read returns.
  virtual CDovBitmap* DecodeBitmap(uint32_t offset);
  virtual std::string DecodeString(uint32_t offset);
  // Builds the action of a 9-byte entry and appends it to the list when one is given (then the
  // list owns it); without a list the caller owns the returned action.
  virtual CDovAction* DecodeAction(const uint8_t* entry, CDovActionList* list);
  virtual CDovActionList* DecodeActionList(uint32_t offset);
  virtual CDovButton* DecodeButton(uint32_t offset);
  virtual CDovFrame* DecodeFrame(uint32_t offset);
  // `offset` becomes the offset of the next panel of the chain (0 on failure).
  virtual CDovPanel* DecodePanel(uint32_t* offset);
  // `offset` becomes the offset of the next group of the chain (0 on failure).
  virtual CDovDevice* DecodeGroup(uint32_t* offset, bool create);
  virtual CDovIRCode* DecodeIRCode(uint32_t offset);
  virtual CDovTimerAction* DecodeTimer(uint32_t offset);
  virtual bool ReadSystemRecord(uint32_t offset);
  // The macro template panel the system record names, kept by the container (nothing when the
  // record names none, or names a panel of a group).
  void ReadMacroTemplate();

 protected:
  KVFLayout m_layout;
  CKVFData& m_data;
  int m_nResult = kKVFOk;

 private:
  // ---- Writing ----
  KVFRecord* NewRecord(int list, size_t size);
  KVFRecord* Link(const void* object) const;
  void SetLink(const void* object, KVFRecord* record);
  void AddRef(KVFRecord* record, uint32_t pos, const KVFRecord* target, uint32_t mask = 0,
              bool buttonList = false);
  void EncodeChildren(KVFRecord* record, const CDovFrame* frame, uint32_t countAt);
  bool WantsOwnTargetEntry(const CDovActionList* list) const;
  bool ScopeContainsPanel(const CDovPanel* panel) const;
  void ResolveRecord(KVFRecord& record);
  bool HasTimers() const;
  bool WriteProgress(int value);

  // ---- Reading ----
  enum class ObjectKind { Bitmap, IRCode, Button, Panel, Group };
  struct Decoded {
    ObjectKind kind;
    void* object;
    uint32_t next;  // groups and panels: the next record of their chain
  };
  // A group, button or panel whose contents (a group's lists, a button's list, a panel's
  // children) are still to be decoded.
  struct Pending {
    ObjectKind kind;
    uint32_t offset;
    void* object;
  };
  class DepthGuard;
  bool ReadAt(uint32_t offset, void* buffer, size_t size);
  void Fail() {
    if (m_nResult == kKVFOk) m_nResult = kKVFBadRecord;
  }
  // The object decoded at the offset: nullptr when none; a record decoded as another kind of
  // object is a bad record (result 5, nullptr).
  void* Lookup(uint32_t offset, ObjectKind kind);
  void Remember(uint32_t offset, ObjectKind kind, void* object);
  void ReadChildren(CDovFrame* frame, uint32_t offset, uint32_t countAt);
  // Decodes the contents of every pending object, and of those they reach, until none is left.
  void DecodePending();
  int SetFontChecked(int font);
  bool ModelHasJumps() const;
  void ReadGroupExtras(CDovDevice* group, const uint8_t* record);
  void DropOrphans();
  void ReleaseDecoded(bool success);

  CBinaryStream* m_file = nullptr;
  uint64_t m_nFileLength = 0;
  uint64_t m_nWork = 0;
  uint64_t m_nWorkLimit = 0;
  uint64_t m_nFrames = 0;
  uint64_t m_nFrameLimit = 0;
  int m_nDepth = 0;
  uint32_t m_nMacroTemplateAt = 0;  // the system record's word 4
  std::unordered_map<uint32_t, Decoded> m_objects;
  std::vector<CDovDevice*> m_decodedGroups;
  std::unordered_set<uint32_t> m_chainGroups;   // group records walked by the section chains
  std::unordered_set<uint32_t> m_chainPanels;   // panel records walked by a group's chain
  std::vector<uint32_t> m_frameStack;           // frame and panel records being decoded
  std::vector<uint32_t> m_timerStack;           // timer records being decoded
  std::vector<Pending> m_pending;               // objects made whose contents wait
};

// Removes from the lists that the groups hold (their own, their hard keys', their buttons' at any
// depth, and the timers in them) every alias, jump action and list jump target whose button, group
// or panel none of the groups holds; the same in the lists of `panels`, panels of no group (the macro
// template). The reader runs it after every read; a holder that drops groups runs it before they are
// deleted, so that nothing keeps pointing at them.
void DropReferencesOutside(const std::vector<CDovDevice*>& groups, const std::vector<CDovPanel*>& panels = {});

class CKVFCodecA01 : public CKVFCodec {
 public:
  explicit CKVFCodecA01(CKVFData& data);
};

class CKVFCodecB01 : public CKVFCodecA01 {
 public:
  explicit CKVFCodecB01(CKVFData& data);
};

class CKVFCodec60001 : public CKVFCodec {
 public:
  explicit CKVFCodec60001(CKVFData& data);
};

class CKVFCodec60201 : public CKVFCodec60001 {
 public:
  explicit CKVFCodec60201(CKVFData& data);
};

class CKVFCodec60301 : public CKVFCodec60001 {
 public:
  explicit CKVFCodec60301(CKVFData& data);
  // Encodes nothing unless the format id has both bits 0x100 and 0x200.
  void AddGroup(int section, CDovDevice* group) override;
};

}  // namespace kestro
