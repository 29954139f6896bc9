#pragma once
// CKVFData: the short-lived container through which a whole configuration travels between the
// configuration objects and a KVF file. One container serves one operation:
//
//   writing: SetFormatId, SetCapability, SetProgressCallback; AddGroup for every group (sections
//            0, 1, 2 in order); the configuration values; Write (or WriteFile); destroy.
//   reading: SetProgressCallback; Read (or ReadFile); on result 0 take the groups with
//            ResetSection/GetNextGroup (they then belong to the caller) and the values; destroy.
//
// The codec of the format id (kvf_codec.h) holds the file layout. Everything the container and the
// codecs ask of the host goes through ModelContext(), ModelNotifier() and ConfigurationScope()
// (model_context.h): the scope must name the configuration being written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestro/model/binary_stream.h"
#include "kestro/model/kvf_format.h"

namespace kestro {

class CDovBitmap;
class CDovButton;
class CDovDevice;
class CDovIRCode;
class CDovPanel;
class CKVFCodec;

// One record of the file being written. References to other records are kept as fix-ups until the
// writer has given every record its offset; action entries keep the objects they name until the
// writer resolves them.
class KVFRecord {
 public:
  // Record types: the order of the record lists in the file. The three group lists all have type 8.
  enum Type : int {
    kBitmap = 0, kString = 1, kTimer = 2, kIRCode = 3, kActionList = 4, kButton = 5, kFrame = 6,
    kPanel = 7, kGroup = 8,
  };

  // A 32-bit big-endian field at `pos` that becomes the offset of `target` (0 for none) ORed with
  // `mask`. A button's list field with `buttonList` set becomes 0 in layouts without timers when
  // the list holds a timer or beep entry.
  struct Ref {
    uint32_t pos;
    const KVFRecord* target;
    uint32_t mask;
    bool buttonList;
  };
  // A 9-byte action entry at `pos`: kind, group and value, where the group and the target are
  // still objects (the target a CDovButton for kind 2, a CDovPanel for kinds 3 and 9, the record of
  // an IR code or timer for kinds 1 and 7).
  struct Entry {
    uint32_t pos;
    uint8_t kind;
    const CDovDevice* group;
    const void* target;
    uint32_t value;
  };

  KVFRecord(int type, size_t size) : m_nType(type), m_data(size, 0) {}

  int GetType() const { return m_nType; }
  uint32_t GetOffset() const { return m_nOffset; }
  uint32_t GetSize() const { return static_cast<uint32_t>(m_data.size()); }
  const std::vector<uint8_t>& GetData() const { return m_data; }

 private:
  friend class CKVFCodec;
  friend class CKVFData;

  int m_nType;
  uint32_t m_nOffset = 0;
  std::vector<uint8_t> m_data;
  std::vector<Ref> m_refs;
  std::vector<Entry> m_entries;
  // Sharing keys: the text of a string record, the bitmap of a bitmap record, the code, name record
  // and database ids of an IR-code record.
  std::string m_text;
  CDovBitmap* m_pBitmap = nullptr;
  const CDovIRCode* m_pCode = nullptr;
  const KVFRecord* m_pName = nullptr;
  // Panels: the record is placed on a group's panel chain (first panel or someone's next).
  bool m_bPlaced = false;
  // Groups: the record of the group's first panel.
  const KVFRecord* m_pFirstPanel = nullptr;
};

class CKVFData {
 public:
  static constexpr int kRecordLists = 11;
  static constexpr int kSections = 3;

  CKVFData();
  ~CKVFData();
  CKVFData(const CKVFData&) = delete;
  CKVFData& operator=(const CKVFData&) = delete;

  // The format id that selects the codec and layout for AddGroup and Write; initially the format id
  // of the conversion target, else of the current model.
  void SetFormatId(uint32_t formatId) { m_nFormatId = formatId; }
  uint32_t GetFormatId() const { return m_nFormatId; }
  // The capability word; bit 0x20000 makes the written header 64 bytes long. Initially 1.
  void SetCapability(uint32_t capability) { m_nCapability = capability; }
  uint32_t GetCapability() const { return m_nCapability; }
  void SetProgressCallback(KVFProgress progress) { m_pfnProgress = std::move(progress); }
  // Where the writer takes the date and time of the header from (the local time by default).
  void SetClock(KVFClock clock) { m_clock = std::move(clock); }

  // Encodes one group (section 0 home groups, 1 devices, 2 macro groups) and everything it reaches
  // into records. A format id without a codec sets the result to 5 and encodes nothing.
  void AddGroup(int section, CDovDevice* group);
  // Lays out and writes every record at the stream's start; the result code (5 for a format id
  // without a codec). The stream is cut after the checksum.
  int Write(CBinaryStream& archive);
  // Writes the configuration to a file: encoded in memory, then written to a temporary file beside
  // the target and renamed over it only when everything succeeded, so a cancelled, too large or
  // failed write leaves the old file whole. A failure of the file gives 6.
  int WriteFile(const std::string& path);

  // Reads a whole configuration from the stream's current position (the header) and the file from
  // its start; the result is also kept (GetResult).
  int Read(CBinaryStream& archive);
  // Reads a file; an unreadable file gives 6, and so does anything but a regular file or a file
  // larger than kMaxFileBytes (no byte of it is read then).
  int ReadFile(const std::string& path);
  // The largest file taken for a configuration. A remote's memory is at most 8 MB, but the editor
  // also opens configurations that outgrew the memory set for their model (they are saved after
  // the user trims them), so the bound leaves room for those and refuses only what no
  // configuration can be.
  static constexpr uint64_t kMaxFileBytes = 64u * 1024 * 1024;
  int GetResult() const { return m_nResult; }

  // At most `limit` groups of section s are kept by a read; the further groups of its chain are
  // still decoded (a bad record among them fails the read) but then dropped with every reference
  // to them. No limit by default.
  void SetSectionLimit(int s, size_t limit) {
    if (s >= 0 && s < kSections) m_sectionLimit[s] = limit;
  }

  // The groups read for section s (0..2); other values give nullptr.
  void ResetSection(int s);
  CDovDevice* GetNextGroup(int s);

  bool IsFactoryDefault() const { return m_bFactoryDefault; }
  void SetFactoryDefault(bool on) { m_bFactoryDefault = on; }
  bool IsWriteProtected() const { return m_bWriteProtected; }
  void SetWriteProtected(bool on) { m_bWriteProtected = on; }
  bool AreHomePanelsWriteProtected() const { return m_bHomeWriteProtected; }
  void SetHomePanelsWriteProtected(bool on) { m_bHomeWriteProtected = on; }
  const std::string& GetVersionString() const { return m_strVersion; }
  void SetVersionString(const std::string& version) { m_strVersion = version; }
  uint8_t GetExtraFlag() const { return m_bExtraFlag; }
  void SetExtraFlag(uint8_t value) { m_bExtraFlag = value; }
  // The format id found in the file by the last read; 0 before.
  uint32_t GetFileFormatId() const { return m_nFileFormatId; }
  bool AreFontsAvailable() const { return m_bFontsAvailable; }
  // The configuration's own macro template panel: the one a read found in the file (nullptr when
  // its system record names none), or the one a writer is to write (nullptr: none) in place of the
  // application's (ModelContext's), which a writer writes while no panel was set. The container
  // holds a reference to it.
  CDovPanel* GetMacroTemplatePanel() const { return m_pMacroTemplate; }
  bool HasOwnMacroTemplate() const { return m_bOwnMacroTemplate; }
  void SetMacroTemplatePanel(CDovPanel* panel);
  void SetFontsAvailable(bool on) { m_bFontsAvailable = on; }

  // The records of the write in progress (list 0..10), for inspection.
  const std::vector<std::unique_ptr<KVFRecord>>& GetRecords(int list) const { return m_aRecords[list]; }

  // Lets go of the groups (they are not deleted), empties the records and every record link.
  void Clear();
  // Deletes the groups a read left in the container (those the caller did not take).
  void DeleteGroups();

 private:
  friend class CKVFCodec;

  std::unique_ptr<CKVFCodec> MakeCodec(uint32_t formatId);
  bool Progress(int value);

  std::vector<std::unique_ptr<KVFRecord>> m_aRecords[kRecordLists];
  std::vector<CDovDevice*> m_aGroups[kSections];
  size_t m_sectionPos[kSections] = {0, 0, 0};
  size_t m_sectionLimit[kSections] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
  // Record links of the write in progress: object -> the record made for it.
  std::unordered_map<const void*, KVFRecord*> m_links;
  std::unordered_map<std::string, KVFRecord*> m_strings;

  bool m_bFactoryDefault = false;
  bool m_bWriteProtected = false;
  bool m_bHomeWriteProtected = false;
  std::string m_strVersion;
  uint32_t m_nFileFormatId = 0;
  KVFProgress m_pfnProgress;
  KVFClock m_clock;
  int m_nResult = kKVFOk;
  bool m_bFontsAvailable = true;
  uint8_t m_bExtraFlag = 0;
  CDovPanel* m_pMacroTemplate = nullptr;
  bool m_bOwnMacroTemplate = false;
  uint32_t m_nFormatId;
  uint32_t m_nCapability = 1;
};

}  // namespace kestro
