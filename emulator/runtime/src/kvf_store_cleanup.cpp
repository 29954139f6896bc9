// The memory clean-up.

#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

void CKVFStore::CleanUp(CSlider*, CWidget*) {}

}  // namespace kestro::firmware
