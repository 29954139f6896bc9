// Code-database files and code-set records are untrusted input: loading, every lookup, the cache,
// the key checks, the expansion and the code-database object must answer with result codes and
// never read or write outside a buffer, nor loop without end.
//
// The first input byte chooses the mode: bit 7 feeds the rest to the record decoders as one
// record body; otherwise bits 0-1 pick a generated sample database (short or long layout, stored
// or compressed) patched by the rest as {3-byte offset, value} groups, unless bit 5 makes the
// rest the whole image; bit 6 selects the grey engine.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codedb_gen.h"
#include "kestro/codedb/code_database.h"
#include "kestro/codedb/udb_engine.h"
#include "sample_db.h"

using namespace kestro::codedb;

namespace {

const std::vector<std::vector<uint8_t>>& Bases() {
  static const std::vector<std::vector<uint8_t>> bases = [] {
    const gen::DatabaseDecl decl = gen::SampleDatabase();
    return std::vector<std::vector<uint8_t>>{
        gen::BuildDatabase(decl, gen::BuildOptions::Short(false)).bytes,
        gen::BuildDatabase(decl, gen::BuildOptions::Short(true)).bytes,
        gen::BuildDatabase(decl, gen::BuildOptions::Long(false)).bytes,
        gen::BuildDatabase(decl, gen::BuildOptions::Long(true)).bytes};
  }();
  return bases;
}

void Records(UdbEngine& engine, const uint8_t* body, size_t size) {
  std::vector<uint16_t> record;
  for (uint8_t key : {1, 2, 5, 13}) {
    engine.UdbDecodeTimingRecord(key, body, size, record);
    engine.UdbExpandPresetRecord(key, body, size, record);
    engine.UdbHasTimingKey(key, body, size);
    engine.UdbHasPresetKey(key, body, size);
  }
}

void Lookups(UdbEngine& engine) {
  std::vector<uint8_t> buffer(0x10000);
  std::vector<uint16_t> words(0x10000);
  std::vector<uint16_t> record;
  uint8_t c8 = 0;
  uint16_t size = 0;
  engine.UdbGetDeviceTypeInfo(c8, size);
  size = 0xFFFF;
  engine.UdbGetDeviceTypes(size, buffer.data());
  engine.UdbGetCodeSetSize(0, 0, size);
  for (uint8_t type = 0; type <= 6; ++type) {
    uint16_t count = 0;
    engine.UdbGetKeyInfo(type, c8, size);
    size = 0xFFFF;
    engine.UdbGetKeys(type, size, buffer.data());
    engine.UdbGetBrandInfo(type, count, size);
    size = 0xFFFF;
    engine.UdbGetBrands(type, size, buffer.data());
    for (uint16_t brand = 0; brand <= 8; ++brand) {
      engine.UdbGetCodeSetCount(type, brand, count);
      count = 0xFFFF;
      if (engine.UdbGetCodeSets(type, brand, count, words.data()) != kUdbOk) continue;
      for (uint16_t i = 0; i < count && i < 24; ++i) {
        const uint16_t set = words[i];
        engine.UdbGetCodeSetSize(type, set, size);
        size = 0xFFFF;
        engine.UdbReadCodeSet(type, set, size, buffer.data());
        for (uint8_t key : {1, 2, 4, 13, 14}) {
          engine.UdbCheckCode(type, set, key);
          engine.UdbExpandCode(type, set, key, record);
        }
      }
    }
  }
}

void Object(UdbEngine& engine) {
  // The image is loaded already: the object's own load keeps it.
  CCodeDatabase db(engine, "/nonexistent/codes.hex");
  std::string name;
  std::vector<CListModelEntry> rows(6);
  DatabaseCodeReference ref{};
  for (uint8_t type = 0; type <= 6; ++type) {
    db.SetDeviceType(type);
    db.HasDeviceType(type);
    db.GetDeviceTypeNameAt(type);
    db.ClearBrand();
    db.BuildBrandList();
    for (int i = 0; i <= 5; ++i) {
      if (auto brand = db.GetBrandNameAt(i)) db.SelectBrandByName(*brand);
      db.BuildCodeSetList();
      db.FormatCodeSet(6, 0, 2, rows);
      db.FormatCodeSet(6, 3, 1, rows);
      for (int p = -1; p < 8; ++p) db.SetCodeSet(db.GetCodeSet(p));
      for (int step = 0; step < 3; ++step) db.MakeTestCode(step, ref);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  UdbEngine engine((mode & 0x40) ? UdbVariant::Grey() : UdbVariant::Colour());
  if (mode & 0x80) {
    Records(engine, data + 1, size - 1);
    return 0;
  }
  std::vector<uint8_t> image;
  if (mode & 0x20) {
    image.assign(data + 1, data + size);
  } else {
    image = Bases()[mode & 3];
    for (size_t i = 1; i + 4 <= size; i += 4) {
      const size_t at = (size_t{data[i]} | size_t{data[i + 1]} << 8 | size_t{data[i + 2]} << 16) % image.size();
      image[at] = data[i + 3];
    }
  }
  engine.UdbLoadImage(std::move(image));
  Lookups(engine);
  Object(engine);
  return 0;
}
