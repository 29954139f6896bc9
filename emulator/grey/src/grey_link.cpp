/*
 * Adapts a DeviceLink built for kFormLibrary44 to the IIrLink interface, handing start, stop and
 * learn calls straight to it and returning its results, while SendChStart answers -1 without
 * reaching the link.
 */
#include "kestro/emugrey/grey_link.h"

#include "kestro/link/device_link.h"

namespace kestro::emugrey {

namespace {

class GreyDeviceLink : public emushell::IIrLink {
 public:
  GreyDeviceLink() : link_(link::kFormLibrary44) {}
  // The grey build never sends with prefix bytes.
  int SendChStart(void*) override { return -1; }
  int SendIRStart(void* code) override { return link_.SendIRStart(code); }
  int SendIRStop() override { return link_.SendIRStop(); }
  int LearnIR(void* buffer, int value) override { return link_.LearnIR(buffer, value); }

 private:
  link::DeviceLink link_;
};

}  // namespace

std::shared_ptr<emushell::IIrLink> MakeGreyDeviceLink() { return std::make_shared<GreyDeviceLink>(); }

}  // namespace kestro::emugrey
