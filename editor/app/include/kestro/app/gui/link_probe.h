#pragma once
// The editor's way to ask a connected remote for its capability words: the link library's
// GetCapabilities export.

#include "kestro/app/current_model.h"

namespace kestro::app {

class CLinkCapabilityProbe : public ICapabilityProbe {
 public:
  int GetCapabilities(const char* item, uint32_t* first, uint32_t* second) override;
};

}  // namespace kestro::app
