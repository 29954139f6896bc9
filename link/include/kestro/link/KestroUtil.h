#pragma once
// KestroUtil: the link library as the emulator uses it, eleven exported functions (no
// CompressCapable).
//
// Console replies of 32 and 33 bytes are parsed as received; LearnIR receives at most 1248 bytes, so
// the caller's buffer must hold that many.

#include "kestro/link/link_exports.h"
