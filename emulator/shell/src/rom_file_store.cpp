/*
 * Finds named files in a read-only byte image and offers open, seek, read and tell on them. The
 * image is a run of records, each with a big-endian size, a zero-ended name and the data, and Find
 * and ForEach walk it through ReadRecord, which checks each record's bounds. File data is not
 * copied: the pointers lead into the active store, which must outlive them.
 */
#include "kestro/firmware/rom_file_store.h"

#include <cstring>
#include <new>

#include "kestro/common/bytes.h"
#include "kestro/firmware/emu_host.h"

// The built-in store, generated at build time (builtin_rom_store.cpp in the build folder).
extern "C" const uint8_t kestro_builtin_rom_store[];
extern "C" const size_t kestro_builtin_rom_store_size;

namespace kestro::firmware {

namespace {

const RomFileStore* g_active = nullptr;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

// One record of the store, checked against the store's end.
struct Record {
  const char* name;
  const uint8_t* data;
  uint32_t size;
  size_t next;  // offset of the following record
};

// Reads the record at `offset`; false at the ending record or when the record does not fit.
bool ReadRecord(const uint8_t* store, size_t storeSize, size_t offset, Record* rec) {
  if (offset > storeSize || storeSize - offset < 4) return false;
  uint32_t size = ReadBE32(store + offset);
  if (size == 0) return false;
  size_t nameStart = offset + 4;
  const void* zero = std::memchr(store + nameStart, 0, storeSize - nameStart);
  if (!zero) return false;
  size_t nameLength = static_cast<const uint8_t*>(zero) - (store + nameStart);
  // The name is padded together with its zero byte: a length of 3 takes 4 bytes, a length of 4
  // takes 8.
  size_t nameField = (nameLength + 4) / 4 * 4;
  if (storeSize - nameStart < nameField) return false;
  size_t dataStart = nameStart + nameField;
  // Compared with the room left, since adding a size read from the store to the offset could
  // overflow.
  if (storeSize - dataStart < size) return false;
  rec->name = reinterpret_cast<const char*>(store + nameStart);
  rec->data = store + dataStart;
  rec->size = size;
  size_t padded = Padded(size);
  // The last record may lack its padding; the walk then ends at the store's end.
  rec->next = storeSize - dataStart < padded ? storeSize : dataStart + padded;
  return true;
}

}  // namespace

const uint8_t* RomFileStore::Find(const char* name, uint32_t* size) const {
  if (size) *size = 0;
  if (!name || !data_) return nullptr;
  Record rec{};
  for (size_t offset = 0; ReadRecord(data_, size_, offset, &rec); offset = rec.next) {
    if (std::strcmp(rec.name, name) == 0) {
      if (size) *size = rec.size;
      return rec.data;
    }
  }
  return nullptr;
}

void RomFileStore::ForEach(
    const std::function<void(const char* name, const uint8_t* data, uint32_t size)>& visit) const {
  if (!data_) return;
  Record rec{};
  for (size_t offset = 0; ReadRecord(data_, size_, offset, &rec); offset = rec.next) {
    visit(rec.name, rec.data, rec.size);
  }
}

size_t RomFileStore::Count() const {
  size_t n = 0;
  ForEach([&n](const char*, const uint8_t*, uint32_t) { ++n; });
  return n;
}

const RomFileStore& BuiltinRomStore() {
  static const RomFileStore store(kestro_builtin_rom_store, kestro_builtin_rom_store_size);
  return store;
}

void SetActiveRomStore(const RomFileStore* store) { g_active = store; }

const RomFileStore& ActiveRomStore() { return g_active ? *g_active : BuiltinRomStore(); }

const uint8_t* RomFindFile(const char* name, uint32_t* size) { return ActiveRomStore().Find(name, size); }

RomFile* RomOpen(const char* name, const char* mode) {
  if (!mode || std::strcmp(mode, "rb") != 0) return nullptr;
  uint32_t size = 0;
  const uint8_t* data = RomFindFile(name, &size);
  if (!data) return nullptr;
  RomFile* file = new (std::nothrow) RomFile;
  if (!file) return nullptr;
  file->position = 0;
  file->size = size;
  file->data = data;
  return file;
}

int RomSeek(RomFile* file, int32_t offset, int origin) {
  if (!file) return -1;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = file->position; break;
    // Counts from the last byte, not from one past it as fseek does: offset 0 in a file of 10
    // bytes gives position 9.
    case 2: base = static_cast<int64_t>(file->size) - 1; break;
    default: return -1;
  }
  int64_t target = base + offset;
  int64_t last = static_cast<int64_t>(file->size) - 1;
  // A target outside the file moves the position to the nearer end and still returns -1.
  if (target < 0) {
    file->position = 0;
    return -1;
  }
  if (target > last) {
    file->position = static_cast<int32_t>(last);
    return -1;
  }
  file->position = static_cast<int32_t>(target);
  return 0;
}

int32_t RomRead(void* buffer, int32_t itemSize, int32_t count, RomFile* file) {
  if (!file || !buffer || itemSize <= 0 || count <= 0 || file->position < 0) return 0;
  uint64_t position = static_cast<uint64_t>(file->position);
  if (position >= file->size) return 0;
  // Only whole items are read: 10 bytes left and an item size of 4 give 2 items, and the position
  // moves by 8.
  uint64_t items = (file->size - position) / static_cast<uint64_t>(itemSize);
  if (items > static_cast<uint64_t>(count)) items = static_cast<uint64_t>(count);
  uint64_t bytes = items * static_cast<uint64_t>(itemSize);
  std::memcpy(buffer, file->data + position, bytes);
  position += bytes;
  // A position of -1 marks the end: further reads give 0 items, RomTell returns -1 and
  // RomGetPointer points just past the data. RomSeek from the start or the end leaves that state.
  file->position = position >= file->size ? -1 : static_cast<int32_t>(position);
  return static_cast<int32_t>(items);
}

int32_t RomTell(const RomFile* file) { return file ? file->position : -1; }

const uint8_t* RomGetPointer(const RomFile* file) {
  if (!file) return nullptr;
  return file->data + (file->position < 0 ? file->size : static_cast<uint32_t>(file->position));
}

int RomClose(RomFile* file) {
  delete file;
  return 0;
}

void RomListFiles() {
  ActiveRomStore().ForEach([](const char* name, const uint8_t*, uint32_t size) {
    EmuTrace("%s (%d Byte)\n", name, static_cast<int>(size));
  });
}

}  // namespace kestro::firmware
