// The XMODEM receiver and sender fed what a remote might send. The first byte picks the side and the
// receive capacity; the rest is the remote's bytes, handed out a piece after each write of ours.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestro/link/device_link.h"
#include "kestro/platform/serial_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro;
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t* rest = data + 1;
  const size_t rest_size = size - 1;

  auto ports = std::make_shared<platform::FakeSerialPorts>();
  auto line = ports->AddLine();
  size_t offset = 0;
  // Each write of ours releases the next piece: a length byte (0: all that is left), then the bytes.
  auto release = [&](platform::FakeSerialLine& l) {
    if (offset >= rest_size) return;
    size_t piece = rest[offset++];
    if (piece == 0 || piece > rest_size - offset) piece = rest_size - offset;
    for (size_t i = 0; i < piece; ++i) l.input.push_back(rest[offset + i]);
    offset += piece;
    l.input.push_back(-1);  // then a time-out
  };
  line->on_write = [&](platform::FakeSerialLine& l, const std::vector<uint8_t>&) { release(l); };
  link::CSerialLink serial(ports, 0);
  if (!serial.Open(0, 1000)) __builtin_trap();

  if (mode & 1) {
    const uint32_t capacity = (mode & 2) ? 1032 : 1248;
    std::vector<uint8_t> buffer(capacity);
    (void)serial.ReceiveBuffer(buffer.data(), buffer.size());
    if (serial.count() > capacity) __builtin_trap();
  } else {
    release(*line);  // the sender reads first: the receiver's 'C' is already there
    std::vector<uint8_t> payload(static_cast<size_t>(mode) * 9, 0x5A);
    const bool ok = serial.SendBuffer(payload.data(), payload.size());
    if (ok && serial.count() != payload.size()) __builtin_trap();
  }
  return 0;
}
