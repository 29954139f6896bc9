/*
 * Deletes an object once Release brings its reference count below one.
 */
#include "kestro/model/ref_counted.h"

namespace kestro {

CRefCounted::~CRefCounted() = default;

void CRefCounted::Release() {
  if (--m_nRefs < 1) delete this;
}

}  // namespace kestro
