// What a remote answers to the console queries, and the items callers put into commands.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestro/link/device_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro::link;
  // A reply arrives in a 36-byte buffer: at most 33 bytes and a terminating zero.
  char reply[36];
  const size_t n = size < 33 ? size : 33;
  std::memcpy(reply, data, n);
  reply[n] = '\0';
  KVFInfo info;
  if (ParseKVFInfoReply(reply, &info) &&
      (info.year < 1900 || info.month < 1 || info.month > 12 || info.day < 1 || info.day > 31 ||
       info.hour < 0 || info.hour > 23 || info.minute < 0 || info.minute > 59 || info.second < 0 ||
       info.second > 59))
    __builtin_trap();
  uint32_t a = 0, b = 0;
  (void)ParseCapabilitiesReply(reply, &a, &b);
  (void)ParseCapableReply(reply, &a);
  if (IsYesReply(reply) && std::strcmp(reply, "yes") != 0) __builtin_trap();

  // An item formatted into a command never overflows the buffer and never adds a second command.
  const std::string item(reinterpret_cast<const char*>(data), size);
  char command[36];
  for (const char* prefix : {"cap ", "possible "}) {
    std::memset(command, 0x55, sizeof command);
    if (!FormatItemCommand(prefix, item.c_str(), command, sizeof command)) continue;
    const size_t len = strnlen(command, sizeof command);
    if (len >= sizeof command || len == 0 || command[len - 1] != '\r') __builtin_trap();
    for (size_t i = 0; i + 1 < len; ++i) {
      if (static_cast<unsigned char>(command[i]) < 0x20) __builtin_trap();
    }
  }
  return 0;
}
