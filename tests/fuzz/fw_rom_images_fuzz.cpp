// The emulator's built-in file store reader and its conversion of device images into host bitmaps
// must hold for any bytes: the input is read as a store (records, look-ups and the stream
// functions), and the whole input and every record as a device image. Each build's target first
// runs its own built-in store through the same checks (the colour and the grey store).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/firmware/device_image.h"
#include "kestro/firmware/rom_file_store.h"

using namespace kestro::firmware;

namespace {

void Convert(const uint8_t* data, size_t size) {
  // Headers may claim millions of pixels; convert the smaller ones only, which keeps the fuzzer fast.
  if (size >= 8 && static_cast<size_t>(kestro::ReadBE16(data + 2)) * kestro::ReadBE16(data + 4) > (1u << 14)) return;
  auto colour = DeviceBitmapToDdb(data, size);
  auto grey = DeviceBitmapToGreyDib(data, size);
  if (colour && (colour->Width() <= 0 || colour->Height() <= 0)) __builtin_trap();
  if (grey && (grey->Width() <= 0 || grey->Height() <= 0)) __builtin_trap();
}

void RunStore(const uint8_t* data, size_t size) {
  // Own copy, so that a read past the end is caught even where libFuzzer's buffer would allow it.
  std::vector<uint8_t> bytes(data, data + size);
  RomFileStore store(bytes.data(), bytes.size());
  SetActiveRomStore(&store);
  std::vector<std::string> names;
  store.ForEach([&](const char* name, const uint8_t* record, uint32_t recordSize) {
    if (record < bytes.data() || record + recordSize > bytes.data() + bytes.size()) __builtin_trap();
    names.emplace_back(name);
    Convert(record, recordSize);
  });
  for (const std::string& name : names) {
    uint32_t found = 0;
    if (!RomFindFile(name.c_str(), &found)) __builtin_trap();
    RomFile* f = RomOpen(name.c_str(), "rb");
    if (!f) __builtin_trap();
    uint8_t buffer[64];
    int32_t item = static_cast<int32_t>(found % 7) + 1;
    while (RomRead(buffer, item, static_cast<int32_t>(sizeof buffer) / item, f) > 0) {
    }
    RomSeek(f, -3, 2);
    RomRead(buffer, 1, 8, f);
    RomSeek(f, static_cast<int32_t>(found), 1);
    (void)RomGetPointer(f);
    RomClose(f);
  }
  uint32_t none = 0;
  (void)RomFindFile("Button52.cib", &none);
  SetActiveRomStore(nullptr);
  Convert(bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool builtinChecked = [] {
    const RomFileStore& builtin = BuiltinRomStore();
    RunStore(builtin.Data(), builtin.Size());
    return true;
  }();
  (void)builtinChecked;
  RunStore(data, size);
  return 0;
}
