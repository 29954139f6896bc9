// The configuration store: the image in the configuration memory, loading the file, validation,
// the two integrity checks, saving, reverting and the bounded positioned access.

#include "kestro/runtime/kvf_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include <unistd.h>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/system_base.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

namespace {

constexpr const StoreLayout& L = kStoreLayout;

const char* const kSuffixes[9] = {"2", "3", "4", "5", "6", "7", "8", "9", "+"};

}  // namespace

// --- Construction ---

CKVFStore::CKVFStore() : m_workBuffer(kWorkBufferBytes, 0) {
  m_image = GetConfigurationMemory(&m_memorySize);
  if (!m_image) {
    m_memorySize = 0;
    SetError(kErrorCorrupted);
  }
  // The pages the readers build free their names and trees with the store's own routines.
  CPlainPanel::SetReleaseRoutines(DeleteTextString, DeleteWidgetTree);

  // The memory keeps the image of the previous store; the file is read only when a load is due.
  if (m_image && IsConfigurationFileLoadDue()) ReadFile();
  m_position = 0;
  m_sizeWordOffset = L.sizeWordAt;

  for (int k = 0; k < L.defaultKeyNameCount && k < kMaxKeyLists; ++k) {
    if (L.defaultKeyNames[k]) m_defaultKeyNames[k] = new CTextString(L.defaultKeyNames[k]);
  }

  if (m_image && m_memorySize >= 28) {
    m_year = static_cast<int16_t>(ReadBE16(m_image + 20));
    m_month = m_image[22];
    m_day = m_image[23];
    m_hour = static_cast<int16_t>(ReadBE16(m_image + 24));
    m_minute = m_image[26];
    m_second = m_image[27];
  }

  std::string name = "KVF";
  uint32_t nameOffset = 0;
  uint8_t word[4];
  if (Seek(0) && Read(word, 4)) {
    nameOffset = ReadBE32(word);
  } else {
    SetError(kErrorCorrupted);
  }
  m_nameRecord = nameOffset;
  if (nameOffset != 0) {
    CTextString* text = ReadText(nameOffset, false);
    if (text) {
      std::string chars;
      if (text->IsWide()) {
        for (int i = 0; i < text->GetLength(); ++i) chars += static_cast<char>(text->GetWideText()[i] & 0xFF);
      } else {
        chars.assign(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
      }
      name = chars;
    }
    DeleteTextString(text);
  }
  m_position = 0;
  std::snprintf(m_headerBuffer, sizeof m_headerBuffer, "%s [%02d/%02d/%04d %02d:%02d]", name.c_str(),
                m_month, m_day, m_year, m_hour, m_minute);
  EmuTrace("\n_KVF,%s\n", m_headerBuffer);
  m_headerText = CTextString(m_headerBuffer);
  for (int i = 0; i < 9; ++i) m_suffixes[i] = new CTextString(kSuffixes[i]);
}

CKVFStore::~CKVFStore() {
  // An edit never ended leaves the invalid pair (the image is refused next time), but the
  // interrupts it switched off come back on.
  if (m_editOpen) CloseEdit();
  DeleteDeviceLists();
  for (CTextString*& t : m_defaultKeyNames) {
    delete t;
    t = nullptr;
  }
  for (CTextString*& t : m_suffixes) {
    delete t;
    t = nullptr;
  }
}

void CKVFStore::SetError(int code) {
  if (m_error == kErrorNone) m_error = code;
}

void CKVFStore::ReadFile() {
  if (!m_image) return;
  IEmuHost* host = GetEmuHost();
  const std::string path = host ? host->GetConfigPath() : std::string();
  // The file as the host opened it when it holds it, else opened by its path now: a regular file
  // only (a FIFO or a device would block or never end), read only when it fits the memory.
  uint64_t size = 0;
  int fd = host ? host->TakeConfigFile(&size) : -1;
  platform::ReadRefusal why = platform::ReadRefusal::kCannotOpen;
  if (fd < 0 && !path.empty()) fd = platform::OpenRegularFile(path, &size, nullptr, &why);
  if (fd < 0) {
    SetError(why == platform::ReadRefusal::kReadFailed ? kErrorFile : kErrorCannotOpen);
    return;
  }
  bool read = false;
  if (size > m_memorySize) {
    // The remote's screen says only that the file is corrupted: the output says why.
    EmuTrace("the configuration file %s holds %llu bytes, more than the configuration memory of %lu bytes (set by %s)\n",
             path.c_str(), static_cast<unsigned long long>(size), static_cast<unsigned long>(m_memorySize),
             BuildTraits::kMemorySizeSetting);
    SetError(kErrorCorrupted);
  } else if (!platform::ReadFileAt(fd, 0, m_image, static_cast<size_t>(size))) {
    SetError(kErrorFile);
  } else {
    read = true;
  }
  ::close(fd);
  if (!read) return;
  // Nothing of an earlier image stays behind the file.
  std::memset(m_image + size, 0, m_memorySize - size);
  ConfigurationFileLoaded();
}

// --- Checks ---

bool CKVFStore::CheckImageCrc(uint32_t size) const {
  if (!m_image || (size & 1) != 0) return false;
  if (static_cast<uint64_t>(size) + 2 > m_memorySize) return false;
  return Crc16(m_image, size) == ReadBE16(m_image + size);
}

uint32_t CKVFStore::Checksum(uint32_t start, uint32_t end) {
  uint32_t saved = m_position;
  int previous = SetInterruptsEnabled(0);
  uint64_t a = start & ~uint64_t{3};
  uint64_t e = (static_cast<uint64_t>(end) + 3) & ~uint64_t{3};
  // Bytes at and above the memory size count as zeros, so they add nothing.
  uint64_t limit = (static_cast<uint64_t>(m_memorySize) + 3) & ~uint64_t{3};
  if (e > limit) e = limit;
  uint32_t sum = 0;
  while (a < e) {
    uint32_t n = static_cast<uint32_t>(e - a < kWorkBufferBytes ? e - a : kWorkBufferBytes);
    uint8_t* buffer = m_workBuffer.data();
    uint32_t inside = a >= m_memorySize ? 0 : static_cast<uint32_t>(std::min<uint64_t>(n, m_memorySize - a));
    if (inside) std::memcpy(buffer, m_image + a, inside);
    if (inside < n) std::memset(buffer + inside, 0, n - inside);
    for (uint32_t i = 0; i + 4 <= n; i += 4) sum += ReadLE32(buffer + i);
    a += n;
  }
  m_position = saved;
  SetInterruptsEnabled(previous);
  return sum;
}

// --- Validation ---

int CKVFStore::Validate(CEventHandler* listener) {
  m_listener = listener;
  IRuntimeSystem* system = GetRuntimeSystem();
  m_fonts = system ? system->GetFonts() : nullptr;
  m_lastFont = static_cast<int16_t>(m_fonts && system ? system->GetFontCount() - 1 : -1);
  m_canRevert = 0;
  m_homeDevice = 0;
  if (m_error != kErrorNone) return m_error;

  // The colour build shows the busy text for the whole validation; the grey build only while a
  // fresh image is fixed.
  if (!BuildTraits::kGrey) {
    if (system) system->ShowPleaseWait(true, true);
    m_busyIndicator = 0;
  }
  int interrupts = SetInterruptsEnabled(0);

  uint8_t head[32];
  if (!Seek(L.markerAt) || !Read(head, sizeof head)) {
    SetError(kErrorFile);
  } else if (std::memcmp(head, "KVF\0", 4) != 0) {
    SetError(kErrorNoMarker);
  } else {
    const uint8_t* image = m_image;
    uint32_t formatId = ReadBE32(image + L.formatIdAt);
    uint32_t sizeWord = ReadBE32(image + L.sizeWordAt);
    if (formatId != L.formatId) {
      EmuTrace("invalidkvfcode:%d%d%d%d%d\n", (formatId & 0x20000) ? 1 : 0,
               ReadBE32(image + L.timerChainAt) != 0 ? 1 : 0, 1, 1, 1);
      SetError(kErrorFormat);
    } else if (sizeWord == kAccepted) {
      if (ReadBE32(image + L.sectionHeadsAt) == 0) {
        SetError(kErrorCorrupted);
      } else {
        uint32_t size = 0, sum = 0;
        GetImageChecksum(&size, &sum);
        if (size > m_memorySize) {
          SetError(kErrorCorrupted);
        } else {
          uint32_t found = Checksum(0, size);
          if (found != sum) {
            EmuTrace("KVF checksum failure (exp: %08x, found: %08x, size: %08x)\n", sum, found, size);
            SetError(kErrorCorrupted);
          }
        }
      }
    } else {
      EmuTrace("freshly loaded KVF\n");
      if (!CheckImageCrc(sizeWord)) {
        SetError(kErrorCorrupted);
      } else {
        m_freshLoad = 1;
        if (BuildTraits::kGrey) {
          m_busyIndicator = 0;
          if (system) system->ShowPleaseWait(true, true);
        }
        uint32_t oldSize = 0, oldSum = 0;
        TakeImageChecksum(&oldSize, &oldSum);
        WriteBE32(m_image + L.sizeWordAt, kAccepted);
        WriteBE32(m_image + L.clearedWordAt, 0);
        SetImageChecksum(sizeWord, Checksum(0, sizeWord));
      }
    }
  }

  // The system record.
  uint32_t systemRecord = m_error == kErrorNone ? ReadBE32(m_image + L.systemRecordAt) : 0;
  m_systemRecord = 0;
  m_systemFlags = m_templateChain = m_systemWord = 0;
  m_systemByte = 0;
  if (systemRecord != 0) {
    uint8_t record[32] = {};
    if (ReadRecord(systemRecord, record, L.systemRecordBytes)) {
      m_systemRecord = systemRecord;
      m_systemFlags = ReadBE32(record + L.systemFlagsAt);
      m_templateChain = ReadBE32(record + L.templateChainAt);
      if (L.systemWordAt >= 0) m_systemWord = ReadBE32(record + L.systemWordAt);
      if (L.systemByteAt >= 0) m_systemByte = record[L.systemByteAt];
    }
  }

  if (m_error == kErrorNone) {
    m_homeDevice = ReadBE32(m_image + L.sectionHeadsAt);
    BuildDeviceLists();
  }

  if (m_error == kErrorNone) {
    m_hasAliases = ComputeHasAliases() ? 1 : 0;
    // The grey build binds the automatic home page only to a freshly loaded image.
    bool updateAliases = BuildTraits::kGrey ? m_freshLoad != 0 : true;
    if (m_hasAliases && updateAliases && m_error == kErrorNone) {
      EmuTrace("updating aliases... ");
      m_validating = true;
      UpdateAliases();
      if (m_editOpen) EndEdit(true, false);
      m_validating = false;
      EmuTrace("done\n");
    }
  }

  if (m_error == kErrorNone && (!HasRevertCopy() || (m_freshLoad && (m_systemFlags & 1) != 0))) {
    // The pair keeps the image's own size (not rounded to whole words): Save writes that many
    // bytes and the CRC behind them, and an image that fills the memory must still fit its file.
    SaveRevertCopy(m_image, m_memorySize);
  }
  m_canRevert = HasRevertCopy() ? 1 : 0;
  if (m_error != kErrorNone) DeleteDeviceLists();

  m_busyIndicator = 1;
  SetInterruptsEnabled(interrupts);
  if (system) system->ShowPleaseWait(false, true);
  return m_error;
}

bool CKVFStore::BuildDeviceLists() {
  for (auto& list : m_devices) {
    if (!list) list = new CItemList;
  }
  // Every device record may be met once; a chain that comes back is corrupt.
  std::unordered_set<uint32_t> built;
  m_validating = true;
  m_work = 0;
  for (int section = 0; section < kSections && m_error == kErrorNone; ++section) {
    uint32_t offset = ReadBE32(m_image + L.sectionHeadsAt + 4 * section);
    while (offset != 0 && m_error == kErrorNone) {
      if (!built.insert(offset).second) {
        SetError(kErrorCorrupted);
        break;
      }
      CRtDevice* device = ReadDevice(&offset, static_cast<uint32_t>(section));
      if (device) m_devices[section]->AddTail(device);
    }
  }
  m_validating = false;
  return m_error == kErrorNone;
}

void CKVFStore::DeleteDeviceLists() {
  for (auto& list : m_devices) {
    if (!list) continue;
    ListPosition pos = list->GetHeadPosition();
    while (pos) delete static_cast<CRtDevice*>(list->GetNext(pos));
    delete list;
    list = nullptr;
  }
}

CRtDevice* CKVFStore::FindDevice(uint32_t recordOffset) const {
  for (CItemList* list : m_devices) {
    if (!list) continue;
    ListPosition pos = list->GetHeadPosition();
    while (pos) {
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      if (device && device->GetRecordOffset() == recordOffset) return device;
    }
  }
  return nullptr;
}

CItemList* CKVFStore::GetDeviceList(int section) const {
  return section >= 0 && section < kSections ? m_devices[section] : nullptr;
}

const CTextString* CKVFStore::GetDefaultKeyName(int key) const {
  return key >= 0 && key < kMaxKeyLists ? m_defaultKeyNames[key] : nullptr;
}

const CTextString* CKVFStore::GetSuffixText(int index) const {
  return index >= 0 && index < 9 ? m_suffixes[index] : nullptr;
}

// --- Save and revert ---

bool CKVFStore::Save(std::string* error) {
  bool written = true;
  KeepAwake(false);
  if (!m_editOpen && m_image) {
    uint32_t size = 0, sum = 0;
    GetImageChecksum(&size, &sum);
    if (size <= m_memorySize && Checksum(0, size) == sum) {
      // The file is a fresh image: an even size at offset 40 and the CRC-16 behind the bytes, so
      // that it loads again. The memory keeps its accepted form.
      uint32_t even = size + (size & 1);
      std::vector<uint8_t> file(m_image, m_image + size);
      file.resize(even, 0);
      if (even >= L.sizeWordAt + 4) WriteBE32(file.data() + L.sizeWordAt, even);
      AppendBE16(file, Crc16(file.data(), file.size()));
      IEmuHost* host = GetEmuHost();
      std::string path = host ? host->GetConfigPath() : std::string();
      if (!path.empty()) written = platform::WriteFileAtomically(path, file, error);
    }
  }
  KeepAwake(true);
  return written;
}

void CKVFStore::Revert() {
  if (!m_canRevert || !m_image) return;
  IRuntimeSystem* system = GetRuntimeSystem();
  m_busyIndicator = 0;
  if (system) system->ShowPleaseWait(true, true);
  uint32_t size = 0, sum = 0;
  if (RestoreRevertCopy(m_image, m_memorySize, &size, &sum)) {
    uint32_t oldSize = 0, oldSum = 0;
    TakeImageChecksum(&oldSize, &oldSum);
    WriteBE32(m_image + L.clearedWordAt, 0);
    SetImageChecksum(size, sum);
  }
  if (system) system->ShowPleaseWait(false, true);
  m_busyIndicator = 1;
}

uint32_t CKVFStore::GetUsedMemory() const {
  uint32_t size = 0, sum = 0;
  GetImageChecksum(&size, &sum);
  return size <= m_memorySize ? size : 0;
}

uint32_t CKVFStore::GetFreeMemory() const { return m_memorySize - GetUsedMemory(); }

bool CKVFStore::IsLowOnMemory() const { return GetFreeMemory() < kLowMemoryBytes; }

// --- Positioned access ---

bool CKVFStore::Seek(uint32_t offset) {
  if (offset >= m_memorySize) return false;
  m_position = offset;
  return true;
}

bool CKVFStore::Read(void* destination, uint32_t n) {
  if (static_cast<uint64_t>(m_position) + n >= m_memorySize) return false;
  if (n) std::memcpy(destination, m_image + m_position, n);
  m_position += n;
  return true;
}

bool CKVFStore::Write(const void* source, uint32_t n) {
  if (static_cast<uint64_t>(m_position) + n >= m_memorySize) return false;
  if (n) std::memcpy(m_image + m_position, source, n);
  m_position += n;
  return true;
}

bool CKVFStore::ReadRecord(uint32_t offset, void* destination, uint32_t n) {
  if (!CountWork()) return false;
  if (Seek(offset) && Read(destination, n)) return true;
  SetError(kErrorCorrupted);
  return false;
}

bool CKVFStore::ReadWord(uint32_t offset, uint32_t* value) {
  uint8_t bytes[4];
  if (!ReadRecord(offset, bytes, 4)) return false;
  *value = ReadBE32(bytes);
  return true;
}

bool CKVFStore::CountWork() {
  uint32_t limit = m_validating ? kMaxValidateWork : kMaxReadWork;
  if (++m_work <= limit) return true;
  SetError(kErrorCorrupted);
  return false;
}

// --- The System ---

IRuntimeSystem* GetRuntimeSystem() { return dynamic_cast<IRuntimeSystem*>(GetSystem()); }

IRuntimeController* GetRuntimeController() {
  IRuntimeSystem* system = GetRuntimeSystem();
  return system ? system->GetUserInterface() : nullptr;
}

}  // namespace kestro::firmware
