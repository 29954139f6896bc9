#pragma once
// The grey build's IR link: a DeviceLink of the static link library in the earlier form (a learn
// fills at most 1032 bytes), which finds the remote again before each exchange. The IR worker sends
// through it with SendIRStart (IrForm::Grey).

#include <memory>

#include "kestro/emushell/ir_worker.h"

namespace kestro::emugrey {

std::shared_ptr<emushell::IIrLink> MakeGreyDeviceLink();

}  // namespace kestro::emugrey
