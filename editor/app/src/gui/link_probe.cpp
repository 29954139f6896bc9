#include "kestro/app/gui/link_probe.h"

#include <cstdio>

#include "kestro/link/KVFUtil.h"

namespace kestro::app {

int CLinkCapabilityProbe::GetCapabilities(const char* item, uint32_t* first, uint32_t* second) {
  // The export takes a writable item; give it a copy.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s", item ? item : "");
  unsigned long a = *first, b = *second;
  const int result = ::GetCapabilities(buffer, &a, &b);
  *first = static_cast<uint32_t>(a);
  *second = static_cast<uint32_t>(b);
  return result;
}

}  // namespace kestro::app
