#pragma once
// Types that cross the link library's exported functions.

#include <cstdint>

#include "kestro/common/link_busy.h"

// Status of one port slot at its last probe by the device search, handed out by ConnectError.
enum TConnect : int32_t {
  ConnectPortOpened = 0,       // the port opened (whether or not a remote then answered)
  ConnectPortUnavailable = 1,  // the port cannot be opened at all (in use by another program?)
  ConnectPortSetupFailed = 2,  // the port opened but refused the line settings or time-outs
};

// kLinkBusy (kestro/common/link_busy.h): what a link call returns, at once and without touching a
// port, while another thread is inside a call of the same link or a held IR send owns it.

// Progress of a file transfer: phase 1 once with 0 before the device search, then phase 2 with the
// byte count during the transfer. Returning false in phase 2 cancels the transfer.
typedef bool (*KVFProgressCallback)(int phase, unsigned long bytes);
