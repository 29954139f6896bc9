/*
 * Passes send, stop and learn requests made through IIrLink on to the global KestroUtil functions
 * and returns their results unchanged.
 */
#include "kestro/emushell/ir_worker.h"
#include "kestro/link/KestroUtil.h"

namespace kestro::emushell {

namespace {

class KestroUtilLink : public IIrLink {
 public:
  // The leading :: reaches the library's function; without it the method would call itself.
  int SendChStart(void* buffer) override { return ::SendChStart(buffer); }
  int SendIRStop() override { return ::SendIRStop(); }
  int LearnIR(void* buffer, int value) override { return ::LearnIR(buffer, value); }
};

}  // namespace

std::shared_ptr<IIrLink> MakeKestroUtilLink() { return std::make_shared<KestroUtilLink>(); }

}  // namespace kestro::emushell
