/*
 * Keeps a plain pointer to the installed host, without owning it, and formats trace text for it;
 * with no host installed, tracing ends before any formatting.
 */
#include "kestro/firmware/emu_host.h"

#include <cstdarg>
#include <cstdio>

#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

namespace {
IEmuHost* g_host = nullptr;
}

void SetEmuHost(IEmuHost* host) { g_host = host; }
IEmuHost* GetEmuHost() { return g_host; }

void EmuTrace(const char* format, ...) {
  if (!g_host) return;
  char buffer[BuildTraits::kTraceBufferBytes];
  va_list args;
  va_start(args, format);
  // Text beyond the buffer is cut.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  g_host->Trace(buffer);
}

}  // namespace kestro::firmware
