/*
 * Publishes the most recently constructed system object through GetSystem() and ties the lifetime
 * of the hardware object to it.
 */
#include "kestro/firmware/system_base.h"

#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

namespace {
CSystemBase* g_system = nullptr;
}

CSystemBase* GetSystem() { return g_system; }

CSystemBase::CSystemBase() : hardware_(nullptr) {
  // Set before the hardware is created, so GetSystem() already answers while CHardware is being
  // constructed.
  g_system = this;
  hardware_ = new CHardware();
}

CSystemBase::~CSystemBase() {
  delete hardware_;
  if (g_system == this) g_system = nullptr;
}

}  // namespace kestro::firmware
