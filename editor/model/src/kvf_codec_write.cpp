// The writer: lays out the records made by AddGroup, resolves every reference into an offset and
// writes header, system record, records, pad byte and checksum.

#include <algorithm>
#include <exception>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/model_context.h"

namespace kestro {

// Returns false when the progress callback asks to stop, and Write then gives up with
// kKVFCancelled.
bool CKVFCodec::WriteProgress(int value) { return m_data.Progress(value); }

// Works in two passes, because a reference can only be filled in once its target has an offset:
// first every record gets its position, then the references are resolved and the bytes go out. A
// cancel or a size failure before the Seek below leaves the archive's content untouched.
int CKVFCodec::Write(CBinaryStream& archive) {
  const IModelContext& context = ModelContext();
  const KVFDateTime now = m_data.m_clock ? m_data.m_clock() : KVFLocalTime();
  m_nResult = kKVFOk;
  // Cleared first, so a write cancelled before the size is known does not leave the figures of an
  // earlier one behind.
  g_nConfigurationSize = 0;
  g_nConfigurationLimit = 0;
  g_nConfigurationModelRow = 0;
  const KVFLayout& L = m_layout;
  auto& lists = m_data.m_aRecords;

  // Version text, system flags and the macro template panel.
  KVFRecord* version = EncodeString(m_data.GetVersionString());
  uint32_t flags = 0;
  if (m_data.IsFactoryDefault() && context.IsDeveloper()) flags |= 0x1;
  if (m_data.IsWriteProtected()) flags |= 0x2;
  // This flag also needs a first group in section 0 that has a panel.
  if (m_data.AreHomePanelsWriteProtected() && !lists[KVFRecord::kGroup].empty() &&
      lists[KVFRecord::kGroup].front()->m_pFirstPanel) {
    flags |= 0x4;
  }
  // The configuration's own macro template (the one its file held, or none), else the application's.
  KVFRecord* macroTemplate = EncodePanel(
      m_data.HasOwnMacroTemplate() ? m_data.GetMacroTemplatePanel() : context.MacroTemplatePanel(), nullptr);

  // System record; its macro-template field is resolved with the other references.
  KVFRecord system(-1, L.systemRecordSize);
  // The flags fill bytes 0 to 3, which is why the macro template reference goes at byte 4.
  WriteBE32(system.m_data.data(), flags);
  // A negative position means this layout has no such byte.
  if (L.extraByteAt >= 0) system.m_data[static_cast<size_t>(L.extraByteAt)] = m_data.GetExtraFlag();
  AddRef(&system, 4, macroTemplate);

  // Group chains.
  for (int section = 0; section < CKVFData::kSections; ++section) {
    auto& groups = lists[KVFRecord::kGroup + section];
    // Each group refers to its successor at byte 0, and the last gets no reference. Writing the
    // test as i + 1 < size keeps an empty section from wrapping the unsigned size below zero.
    for (size_t i = 0; i + 1 < groups.size(); ++i) AddRef(groups[i].get(), 0, groups[i + 1].get());
  }
  if (!WriteProgress(66)) return m_nResult = kKVFCancelled;

  // Offsets, type by type.
  const bool longHeader = (m_data.GetCapability() & kKVFCapabilityLongHeader) != 0;
  const uint32_t headerLength = longHeader ? kKVFHeaderLong : kKVFHeaderShort;
  // The system record is a local outside the lists, so its size is counted here. The sum is 64-bit
  // so that it cannot wrap before the limit test.
  uint64_t running = headerLength + L.systemRecordSize;
  // The order of the lists here must equal the order of the putList calls below, or the offsets
  // would point at the wrong records.
  for (auto& list : lists) {
    for (auto& record : list) {
      record->m_nOffset = static_cast<uint32_t>(running);
      running += record->GetSize();
    }
  }
  if (!WriteProgress(68)) return m_nResult = kKVFCancelled;

  // Size and memory limit.
  const bool pad = (running & 1) != 0;
  // Rounds up to an even length: 101 bytes become 102, and the two checksum bytes make 104.
  const uint64_t n = running + (pad ? 1 : 0);
  const uint32_t limit = context.MemoryLimit();
  g_nConfigurationLimit = limit;
  g_nConfigurationModelRow = context.TargetOrCurrentModelRow();
  g_nConfigurationSize = static_cast<uint32_t>(std::min<uint64_t>(n + 2, UINT32_MAX));
  // The limit is a 32-bit value, so passing this test also proves that no offset was cut short by
  // the cast above.
  if (n + 2 > limit) {
    m_nResult = kKVFTooLarge;
  } else {
    // References.
    ResolveRecord(system);
    for (auto& record : lists[KVFRecord::kIRCode]) ResolveRecord(*record);
    uint32_t previousTimer = 0;
    for (auto& record : lists[KVFRecord::kTimer]) {
      // Timers are chained backwards: with offsets 200, 240 and 280 they store 0, 200 and 240, and
      // 280 is left as the entry point for the header.
      WriteBE32(record->m_data.data(), previousTimer);
      ResolveRecord(*record);
      previousTimer = record->m_nOffset;
    }
    const uint32_t lastTimer = L.keepsTimerChain && context.TargetOrCurrentModel().hasTimers ? previousTimer : 0;
    if (!WriteProgress(70)) return m_nResult = kKVFCancelled;
    for (auto& record : lists[KVFRecord::kActionList]) ResolveRecord(*record);
    if (!WriteProgress(72)) return m_nResult = kKVFCancelled;
    for (auto& record : lists[KVFRecord::kButton]) ResolveRecord(*record);
    if (!WriteProgress(74)) return m_nResult = kKVFCancelled;
    for (auto& record : lists[KVFRecord::kFrame]) ResolveRecord(*record);
    if (!WriteProgress(76)) return m_nResult = kKVFCancelled;
    for (auto& record : lists[KVFRecord::kPanel]) ResolveRecord(*record);
    if (!WriteProgress(78)) return m_nResult = kKVFCancelled;
    for (int section = 0; section < CKVFData::kSections; ++section) {
      for (auto& record : lists[KVFRecord::kGroup + section]) {
        ResolveRecord(*record);
        // Clears just bit 0x02, so 0x03 becomes 0x01. It has to happen before the record is
        // written, since the checksum runs over the same bytes.
        if (!HasTimers()) record->m_data[L.FlagsAt()] &= static_cast<uint8_t>(~0x02);
      }
    }
    if (!WriteProgress(80)) return m_nResult = kKVFCancelled;

    // Header.
    KVFHeader header;
    header.versionOffset = version ? version->m_nOffset : 0;
    // Counts the pad byte but not the two checksum bytes.
    header.size = static_cast<uint32_t>(n);
    header.written = now;
    header.formatId = m_data.GetFormatId();
    header.headerLength = headerLength;
    for (int section = 0; section < CKVFData::kSections; ++section) {
      const auto& groups = lists[KVFRecord::kGroup + section];
      // Zero marks an empty section.
      header.firstGroup[section] = groups.empty() ? 0 : groups.front()->m_nOffset;
    }
    header.lastTimer = lastTimer;
    const std::vector<uint8_t> headerBytes = EncodeKVFHeader(header, longHeader);
    if (!WriteProgress(82)) return m_nResult = kKVFCancelled;

    // The file, with the checksum taken over everything written.
    try {
      archive.Flush();
      archive.Seek(0);
      uint16_t crc = 0;
      // Everything the checksum covers must go through put, which keeps the written bytes and the
      // running value in step.
      auto put = [&](const std::vector<uint8_t>& bytes) {
        archive.Write(bytes.data(), bytes.size());
        crc = Crc16Update(crc, bytes.data(), bytes.size());
      };
      auto putList = [&](int list) {
        for (const auto& record : lists[list]) put(record->m_data);
      };
      put(headerBytes);
      put(system.m_data);
      putList(KVFRecord::kBitmap);
      if (!WriteProgress(84)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kString);
      if (!WriteProgress(86)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kTimer);
      putList(KVFRecord::kIRCode);
      if (!WriteProgress(88)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kActionList);
      if (!WriteProgress(90)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kButton);
      if (!WriteProgress(92)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kFrame);
      if (!WriteProgress(94)) return m_nResult = kKVFCancelled;
      putList(KVFRecord::kPanel);
      if (!WriteProgress(96)) return m_nResult = kKVFCancelled;
      for (int section = 0; section < CKVFData::kSections; ++section) putList(KVFRecord::kGroup + section);
      if (!WriteProgress(98)) return m_nResult = kKVFCancelled;
      // The pad goes through put too, so it is part of the checksum.
      if (pad) put({0xFF});
      const std::vector<uint8_t> checksum = {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
      // Written directly, since the checksum does not cover itself. The high byte comes first.
      archive.Write(checksum.data(), checksum.size());
      // Cuts off whatever a longer earlier content left behind the new end.
      archive.Truncate();
      archive.Flush();
    } catch (const std::exception&) {
      m_nResult = kKVFFailed;
    }
  }
  // The closing call reports 100 for success and 101 for failure, and a refusal here still turns a
  // finished write into a cancelled one.
  if (m_data.m_pfnProgress && !m_data.m_pfnProgress(100 + (m_nResult != kKVFOk ? 1 : 0))) {
    m_nResult = kKVFCancelled;
  }
  return m_nResult;
}

}  // namespace kestro
