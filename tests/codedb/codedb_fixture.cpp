/*
 * Loads database images into an engine and gives tests both sides of a comparison: the lists the
 * engine hands out and the declaration an image was made from. A failed load or an undeclared type
 * throws, so a broken setup ends the test at once, while an undeclared name gives an empty string.
 */
#include "codedb_fixture.h"

#include <cstring>
#include <stdexcept>

#include "kestro/common/bytes.h"

namespace kestro::codedb::test {

std::vector<Build> AllBuilds() {
  return {{"ShortStored", gen::BuildOptions::Short(false)},
          {"ShortCompressed", gen::BuildOptions::Short(true)},
          {"LongStored", gen::BuildOptions::Long(false)},
          {"LongCompressed", gen::BuildOptions::Long(true)}};
}

std::unique_ptr<UdbEngine> LoadedEngine(std::vector<uint8_t> image, UdbVariant variant) {
  auto engine = std::make_unique<UdbEngine>(variant);
  if (engine->UdbLoadImage(std::move(image)) != kUdbOk) throw std::runtime_error("load failed");
  return engine;
}

std::vector<std::pair<unsigned, std::string>> ParseList(const uint8_t* data, size_t size,
                                                        size_t numberBytes) {
  std::vector<std::pair<unsigned, std::string>> out;
  size_t p = 0;
  // Goes on while at least one byte follows the number. With one-byte numbers, 01 'T' 'V' 00 gives
  // {1, "TV"} and moves p by 1 + 2 + 1 = 4.
  while (p + numberBytes < size) {
    const unsigned number = numberBytes == 1 ? data[p] : ReadLE16(data + p);
    const char* name = reinterpret_cast<const char*>(data + p + numberBytes);
    // strnlen keeps a last name without its zero byte inside the list.
    const size_t length = strnlen(name, size - p - numberBytes);
    out.emplace_back(number, std::string(name, length));
    p += numberBytes + length + 1;
  }
  return out;
}

const gen::TypeDecl& DeclaredType(const gen::DatabaseDecl& decl, uint8_t type) {
  for (const auto& t : decl.types) {
    if (t.number == type) return t;
  }
  throw std::runtime_error("no such declared type");
}

std::string DeclaredName(const std::vector<std::pair<uint16_t, std::string>>& table, uint16_t n) {
  for (const auto& e : table) {
    if (e.first == n) return e.second;
  }
  return {};
}

}  // namespace kestro::codedb::test
