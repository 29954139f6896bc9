#pragma once
// The base of the firmware's System object. Building it makes it the System singleton (GetSystem)
// and starts the hardware layer; deleting it shuts the layer down.

#include "kestro/firmware/events.h"

namespace kestro::firmware {

class CHardware;

class CSystemBase : public CEventHandler {
 public:
  CSystemBase();
  ~CSystemBase() override;
  CSystemBase(const CSystemBase&) = delete;
  CSystemBase& operator=(const CSystemBase&) = delete;

 private:
  CHardware* hardware_;
};

// The System singleton, or null while none exists.
CSystemBase* GetSystem();

}  // namespace kestro::firmware
