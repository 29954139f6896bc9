#pragma once
// The read-only file store built into the emulator: named records back to back, each
//   size  4 bytes, big-endian: number of data bytes; 0 ends the store
//   name  zero-terminated 8-bit text, padded with zeros to a multiple of 4 bytes
//         ((length + 4) / 4 x 4 bytes: 3 characters take 4 bytes, 4 take 8)
//   data  size bytes, padded with zeros to a multiple of 4.
// Images are records named "<name>.cib" (device images), sounds would be "<name>.csf". Names are
// compared exactly. Every read stays inside the store, whatever a record's size field says: a record
// that does not fit ends the store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestro::firmware {

class RomFileStore {
 public:
  RomFileStore(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The data of the first record with this name and its size, or null (size 0).
  const uint8_t* Find(const char* name, uint32_t* size) const;
  // Calls `visit` for each record in order.
  void ForEach(const std::function<void(const char* name, const uint8_t* data, uint32_t size)>& visit) const;
  size_t Count() const;

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// The store packed into the program at build time.
const RomFileStore& BuiltinRomStore();

// The store that RomFindFile and the stream functions use: the built-in one unless another is set.
// Tests set their own (null returns to the built-in one).
void SetActiveRomStore(const RomFileStore* store);
const RomFileStore& ActiveRomStore();

// Writes the records into a store image (name padding and data padding as above, ending record).
// Records without data are left out (their size of 0 would end the store).
inline std::vector<uint8_t> BuildRomStore(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& records) {
  std::vector<uint8_t> out;
  auto put32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  for (const auto& record : records) {
    const std::string& name = record.first;
    const std::vector<uint8_t>& data = record.second;
    if (data.empty()) continue;
    put32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.resize(out.size() + ((name.size() + 4) / 4 * 4 - name.size()), 0);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + ((data.size() + 3) / 4 * 4 - data.size()), 0);
  }
  put32(0);
  return out;
}

// --- The firmware's functions over the active store ---

const uint8_t* RomFindFile(const char* name, uint32_t* size);

// An open record: position (-1 once the end has been read), size and data.
struct RomFile {
  int32_t position = 0;
  uint32_t size = 0;
  const uint8_t* data = nullptr;
};

// Only the mode "rb" opens; null for any other mode or a missing record.
RomFile* RomOpen(const char* name, const char* mode);
// Origin 0 start, 1 current position, 2 last byte (size - 1). A target below 0 goes to 0 and one
// beyond the last byte to the last byte, both answering -1; 0 otherwise. Another origin: -1.
int RomSeek(RomFile* file, int32_t offset, int origin);
// Whole items only: min(count, (size - position) / itemSize) items. 0 for a non-positive item size
// or count, or once the end has been read; reaching the size sets the position to -1.
int32_t RomRead(void* buffer, int32_t itemSize, int32_t count, RomFile* file);
int32_t RomTell(const RomFile* file);
const uint8_t* RomGetPointer(const RomFile* file);
int RomClose(RomFile* file);
// Traces "<name> (<size> Byte)" for every record.
void RomListFiles();

}  // namespace kestro::firmware
