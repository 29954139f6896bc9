#pragma once
// KVFUtil: the link library as the editor uses it, twelve exported functions.
//
// Console replies of 32 bytes or more count as empty; LearnIR receives at most 1032 bytes.

#include "kestro/link/link_exports.h"

// "comp seg": true when the remote answers exactly "yes"; the port then stays open for the transfer
// that follows.
bool CompressCapable();
