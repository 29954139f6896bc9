/*
 * Holds a configuration in memory and moves it to and from streams and files, leaving the format
 * itself to a codec made for a format id. For writing, AddGroup turns groups into records kept in
 * this object, and Write then lays them out, so the groups must be added first. Reading takes the
 * format id from the file's header, matches the model to it and lets the codec do the rest. Groups
 * are then fetched section by section through a cursor.
 */
#include "kestro/model/kvf_data.h"

#include <exception>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/model_context.h"
#include "kestro/platform/atomic_file.h"

namespace kestro {

CKVFData::CKVFData() : m_nFormatId(ModelContext().TargetOrCurrentModel().formatId) {}

CKVFData::~CKVFData() {
  Clear();
  if (m_pMacroTemplate) m_pMacroTemplate->Release();
}

// The new panel is referenced before the old one is released, so setting the same panel again
// cannot destroy it. Null is accepted and still counts as an own template, which makes the writer
// store none instead of the application's.
void CKVFData::SetMacroTemplatePanel(CDovPanel* panel) {
  if (panel) panel->AddRef();
  if (m_pMacroTemplate) m_pMacroTemplate->Release();
  m_pMacroTemplate = panel;
  m_bOwnMacroTemplate = true;
}

std::unique_ptr<CKVFCodec> CKVFData::MakeCodec(uint32_t formatId) { return CKVFCodec::Create(formatId, *this); }

// Without a callback the work simply continues.
bool CKVFData::Progress(int value) { return !m_pfnProgress || m_pfnProgress(value); }

void CKVFData::AddGroup(int section, CDovDevice* group) {
  // The codec lasts for this call only; the records it makes outlive it in m_aRecords, where the
  // codec of a later Write finds them.
  std::unique_ptr<CKVFCodec> codec = MakeCodec(m_nFormatId);
  if (!codec) {
    m_nResult = kKVFBadRecord;
    return;
  }
  codec->AddGroup(section, group);
}

int CKVFData::Write(CBinaryStream& archive) {
  std::unique_ptr<CKVFCodec> codec = MakeCodec(m_nFormatId);
  if (!codec) return kKVFBadRecord;
  return codec->Write(archive);
}

int CKVFData::WriteFile(const std::string& path) {
  // Encoding into memory first means a failed or cancelled write never touches the file at path.
  CMemoryStream memory;
  const int result = Write(memory);
  if (result != kKVFOk) return result;
  return platform::WriteFileAtomically(path, memory.Bytes()) ? kKVFOk : kKVFFailed;
}

int CKVFData::Read(CBinaryStream& archive) {
  m_nResult = kKVFOk;
  m_bFontsAvailable = true;
  IModelContext& context = ModelContext();
  bool loadModelSet = false;
  try {
    archive.Flush();
    uint8_t block1[kKVFHeaderBlock1];
    const size_t got = archive.Read(block1, sizeof block1);
    if (!Progress(5)) {
      m_nResult = kKVFCancelled;
    } else {
      uint8_t words[8];
      if (got != sizeof block1 || !archive.ReadExact(words, sizeof words)) {
        m_nResult = kKVFBadRecord;
      } else {
        // The id is the second of the two big-endian words that follow the first header block.
        const uint32_t formatId = ReadBE32(words + 4);
        // From here on SetLoadModel(0) runs at the end, even when the codec is missing or throws.
        loadModelSet = true;
        if (context.ModelTable().FindModelRowByFormatId(formatId) < 1) {
          m_nResult = kKVFBadRecord;
        } else {
          context.MatchModelToFile(formatId);
          std::unique_ptr<CKVFCodec> codec = MakeCodec(formatId);
          if (!codec) {
            m_nResult = kKVFBadRecord;
          } else {
            // A grey file read into a colour model: the user may choose the colours of the four
            // grey levels.
            const DeviceModelInfo* fileModel = context.KnownReadingModel();
            const bool fileIsColour = fileModel && fileModel->isColour;
            if (context.IsColour() && !fileIsColour && context.OffersConversion()) context.OfferGreyConversion();
            context.ClearGreyPreview();
            m_nResult = codec->Read(archive);
          }
        }
      }
    }
  } catch (const std::exception&) {
    m_nResult = kKVFFailed;
  }
  if (loadModelSet) context.SetLoadModel(0);
  if (m_pfnProgress && !m_pfnProgress(100 + (m_nResult != kKVFOk ? 1 : 0))) {
    if (m_nResult == kKVFOk) DeleteGroups();  // nothing of a cancelled read reaches the caller
    m_nResult = kKVFCancelled;
  }
  return m_nResult;
}

int CKVFData::ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadRegularFile(path, kMaxFileBytes, &bytes)) {
    m_nResult = kKVFFailed;
    // Read is not reached on this path, so the closing failure value 101 is reported here.
    if (m_pfnProgress && !m_pfnProgress(101)) m_nResult = kKVFCancelled;
    return m_nResult;
  }
  CMemoryStream stream(bytes.data(), bytes.size());
  return Read(stream);
}

void CKVFData::ResetSection(int s) {
  if (s >= 0 && s < kSections) m_sectionPos[s] = 0;
}

// Returns null for a bad section and at the end of a valid one, and keeps doing so until
// ResetSection rewinds the cursor.
CDovDevice* CKVFData::GetNextGroup(int s) {
  if (s < 0 || s >= kSections) return nullptr;
  if (m_sectionPos[s] >= m_aGroups[s].size()) return nullptr;
  return m_aGroups[s][m_sectionPos[s]++];
}

// Destroys the groups, so pointers already handed out by GetNextGroup become invalid.
void CKVFData::DeleteGroups() {
  for (int s = 0; s < kSections; ++s) {
    for (CDovDevice* group : m_aGroups[s]) delete group;
    m_aGroups[s].clear();
    m_sectionPos[s] = 0;
  }
}

// Unlike DeleteGroups, this only forgets the group pointers and does not delete the groups. It
// also drops the records, so a later Write needs AddGroup again.
void CKVFData::Clear() {
  for (int s = 0; s < kSections; ++s) {
    m_aGroups[s].clear();
    m_sectionPos[s] = 0;
  }
  m_links.clear();
  m_strings.clear();
  for (auto& list : m_aRecords) list.clear();
}

}  // namespace kestro
