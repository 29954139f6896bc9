#include "kestro/model/ref_counted.h"

namespace kestro {

void CRefCounted::Release() {
  if (--m_nRefs < 1) delete this;
}

}  // namespace kestro
