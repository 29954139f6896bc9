/*
 * Answers a link capability query by passing it to a temporary CKVFUtilLink object.
 */
#include "kestro/app/gui/link_probe.h"

#include "kestro/app/gui/transfer_dlg.h"

namespace kestro::app {

int CLinkCapabilityProbe::GetCapabilities(const char* item, uint32_t* first, uint32_t* second) {
  return CKVFUtilLink().GetCapabilities(item, first, second);
}

}  // namespace kestro::app
