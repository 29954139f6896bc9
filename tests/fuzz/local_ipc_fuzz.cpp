// Messages that a peer sends to an emulator window (or to the editor as answers): decoding, the
// checks of the reload handshake and the path payload.
#include <cstddef>
#include <cstdint>

#include "kestro/platform/local_ipc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro::platform;
  IpcMessage m;
  if (DecodeIpcMessage(data, size, &m)) {
    if (m.kind == IpcKind::kInitiate || m.kind == IpcKind::kAnswer) {
      InitiateMatches("ZandorEmulator", m.application, m.topic);
      IsValidWindowClass(m.windowClass);
    }
    if (m.kind == IpcKind::kCopyData) DecodePathData(m.data.data(), m.data.size());
  }
  DecodePathData(data, size);
  return 0;
}
