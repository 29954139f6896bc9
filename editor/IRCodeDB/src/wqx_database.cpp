/*
 * Lists device types, brands, code sets and functions from a code database file, and builds the
 * reference words for a chosen key. The constructor loads the file into one engine shared by all
 * instances, and the destructor unloads it. List methods first ask the engine for a count or size,
 * then fetch into a buffer of that size and parse it into items. They share one status, which must
 * be good before they call the engine.
 */
#include "kestro/ircodedb/wqx_database.h"

#include <cstring>
#include <vector>

#include "kestro/codedb/udb_engine.h"

namespace kestro::ircodedb {

namespace {

// A failure stored here sticks: the list methods then return 0 without calling the engine, until a
// constructor loads again.
uint8_t g_status = codedb::kUdbOk;

// The zero-terminated name at `pos` of a list the engine copied out; pos moves past it. Empty
// and pos at the end when the list ends without a zero.
std::string NameAt(const std::vector<uint8_t>& buf, size_t size, size_t& pos) {
  size_t end = pos;
  while (end < size && buf[end] != 0) ++end;
  std::string name(reinterpret_cast<const char*>(buf.data()) + pos, end - pos);
  // Stepping over the zero puts pos on the next record; without a zero, pos stops at size, which
  // ends the callers' loops.
  pos = end < size ? end + 1 : size;
  return name;
}

}  // namespace

codedb::UdbEngine& CWqxIRCodeDatabase::Engine() {
  static codedb::UdbEngine engine(codedb::UdbVariant::Editor());
  return engine;
}

uint8_t CWqxIRCodeDatabase::Status() { return g_status; }

CWqxIRCodeDatabase::CWqxIRCodeDatabase(const std::string& path) {
  g_status = Engine().UdbLoad(path);
  if (g_status == codedb::kUdbOk) {
    m_nLastError = 0;
    m_nState = kPackedLoaded;
  } else {
    m_nLastError = 1;
    m_nState = kFailed;
  }
}

CWqxIRCodeDatabase::~CWqxIRCodeDatabase() {
  Engine().UdbUnload();
  Engine().UdbFreeCache();
}

int CWqxIRCodeDatabase::GetDeviceTypes(CIRCodeList& list) {
  uint8_t count = 0;
  uint16_t size = 0;
  if (g_status != codedb::kUdbOk) return 0;
  g_status = Engine().UdbGetDeviceTypeInfo(count, size);
  if (g_status != codedb::kUdbOk) return 0;
  std::vector<uint8_t> buf(size);
  g_status = Engine().UdbGetDeviceTypes(size, buf.data());
  if (g_status == codedb::kUdbOk) {
    list.assign(count, CIRCodeItem());
    size_t pos = 0;
    for (auto& item : list) {
      // A list shorter than count leaves the remaining items at their defaults.
      if (pos >= size) break;
      const uint8_t id = buf[pos++];
      item = CIRCodeItem(id, NameAt(buf, size, pos), 1);
    }
  }
  return count;
}

int CWqxIRCodeDatabase::GetBrands(int deviceType, CIRCodeList& list) {
  uint16_t count = 0;
  uint16_t size = 0;
  if (g_status != codedb::kUdbOk) return 0;
  const auto type = static_cast<uint8_t>(deviceType);
  g_status = Engine().UdbGetBrandInfo(type, count, size);
  if (g_status != codedb::kUdbOk) return 0;
  std::vector<uint8_t> buf(size);
  g_status = Engine().UdbGetBrands(type, size, buf.data());
  if (g_status == codedb::kUdbOk) {
    list.assign(count, CIRCodeItem());
    size_t pos = 0;
    for (auto& item : list) {
      if (pos + 2 > size) break;
      // Brand numbers are stored low byte first: bytes 0x34, 0x12 give 0x1234.
      const int brand = buf[pos] | (buf[pos + 1] << 8);
      pos += 2;
      item = CIRCodeItem(brand, NameAt(buf, size, pos), 1);
    }
  }
  return count;
}

int CWqxIRCodeDatabase::GetCodeSets(int deviceType, int brand, CIRCodeList& list) {
  uint16_t count = 0;
  if (g_status != codedb::kUdbOk) return 0;
  const auto type = static_cast<uint8_t>(deviceType);
  const auto brandNumber = static_cast<uint16_t>(brand);
  g_status = Engine().UdbGetCodeSetCount(type, brandNumber, count);
  if (g_status != codedb::kUdbOk) return 0;
  std::vector<uint16_t> sets(count);
  uint16_t got = count;
  g_status = Engine().UdbGetCodeSets(type, brandNumber, got, sets.data());
  if (g_status == codedb::kUdbOk) {
    list.assign(count, CIRCodeItem());
    // Code sets have no names, and items past got stay at their defaults.
    for (size_t i = 0; i < list.size() && i < got; ++i) list[i] = CIRCodeItem(sets[i], "", 1);
  }
  return count;
}

int CWqxIRCodeDatabase::GetFunctions(int deviceType, int codeSet, CIRCodeList& list) {
  if (deviceType < 1) return 0;
  uint8_t count = 0;
  uint16_t size = 0;
  if (g_status != codedb::kUdbOk) return 0;
  const auto type = static_cast<uint8_t>(deviceType);
  const auto set = static_cast<uint16_t>(codeSet);
  g_status = Engine().UdbGetKeyInfo(type, count, size);
  if (g_status != codedb::kUdbOk) return 0;
  std::vector<uint8_t> buf(size);
  g_status = Engine().UdbGetKeys(type, size, buf.data());
  if (g_status == codedb::kUdbOk) {
    list.assign(count, CIRCodeItem());
    size_t pos = 0;
    for (auto& item : list) {
      if (pos + 2 > size) break;
      // Each record is two bytes and a name; the key number is the second byte, and the first is
      // skipped.
      const uint8_t key = buf[pos + 1];
      pos += 2;
      std::string name = NameAt(buf, size, pos);
      // Set 0 flags every key as present without a lookup. The lookup result stays out of
      // g_status, so a key missing from the set doesn't block later calls.
      const uint8_t flag =
          set == 0 || Engine().UdbCheckCode(type, set, key) == codedb::kUdbOk ? 1 : 0;
      item = CIRCodeItem(key, std::move(name), flag);
    }
  }
  return count;
}

// Writes eight words when the set holds the key, otherwise only four, so words needs room for
// eight. The result doesn't tell which form was written: it is true whenever type and key are
// nonzero after narrowing to 8 bits, where 256 becomes 0.
bool CWqxIRCodeDatabase::GetCode(int deviceType, int codeSet, int key, uint16_t* words) {
  const auto type = static_cast<uint8_t>(deviceType);
  const auto set = static_cast<uint16_t>(codeSet);
  const auto k = static_cast<uint8_t>(key);
  if (set != 0 && Engine().UdbCheckCode(type, set, k) == codedb::kUdbOk) {
    const uint16_t ref[8] = {0x8000, 0, 2, 0, type, set, k, 0};
    std::memcpy(words, ref, sizeof ref);
  } else {
    const uint16_t ref[4] = {0x8000, 0, 0, 0};
    std::memcpy(words, ref, sizeof ref);
  }
  return type != 0 && k != 0;
}

}  // namespace kestro::ircodedb
