// IR code records come from configuration files and from codes the remote learned: their counts are
// untrusted. The first byte picks the byte order the record is given in; the rest is the record.
#include <cstddef>
#include <cstdint>

#include "kestro/model/dov_action.h"
#include "kestro/model/ref_counted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using kestro::CDovIRCode;
  const bool bigEndian = data[0] & 1;
  kestro::RefPtr<CDovIRCode> code(new CDovIRCode(data + 1, size - 1, "", bigEndian));
  (void)code->GetName(true);
  (void)code->IsValid();
  kestro::RefPtr<CDovIRCode> copy(code->CloneCode());
  // A copy carries the same record.
  if (!copy->IsEqual(*code) || !code->IsEqual(*copy)) __builtin_trap();
  return 0;
}
