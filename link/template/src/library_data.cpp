#include "kestro/template/library_data.h"

#include <exception>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/template/library_host.h"

namespace kestro {
namespace {

// The 0x20001 codec. The earlier build reads action entries its own way: a jump action (kind 9)
// is a bad record, and a list's jump target other than the three special values it knows is the
// offset of a panel.
class CKVFLibraryCodec : public CKVFCodec {
 public:
  using CKVFCodec::CKVFCodec;

  CDovAction* DecodeAction(const uint8_t* entry, CDovActionList* list) override {
    if (!kLibraryEarlierBuild || m_nResult != kKVFOk) return CKVFCodec::DecodeAction(entry, list);
    const uint32_t value = ReadBE32(entry + 5);
    if (entry[0] == 9) {
      m_nResult = kKVFBadRecord;
      return nullptr;
    }
    if (entry[0] == 3 && (value == kJumpBackward || value == kJumpForward)) {
      uint32_t offset = value;
      CDovPanel* panel = DecodePanel(&offset);
      if (!list && m_nResult == kKVFOk) m_nResult = kKVFBadRecord;  // a timer slot has no target
      if (panel && list && m_nResult == kKVFOk) list->SetJumpTarget(JumpTarget(panel));
      return nullptr;
    }
    return CKVFCodec::DecodeAction(entry, list);
  }
};

}  // namespace

CKVFLibraryData::CKVFLibraryData() {
  SetFormatId(kFormatId);
  SetCapability(kCapability);
  if (Settings().clock) SetClock(Settings().clock);
}

int CKVFLibraryData::Read(CBinaryStream& archive) {
  try {
    CKVFLibraryCodec codec(*this);
    return codec.Read(archive);
  } catch (const std::exception&) {
    DeleteGroups();
    return kKVFFailed;
  }
}

}  // namespace kestro
