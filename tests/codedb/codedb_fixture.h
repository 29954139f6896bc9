#pragma once
// Shared helpers of the code-database tests: the sample database in its four builds and list
// parsing.

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "codedb_gen.h"
#include "kestro/codedb/udb_engine.h"
#include "sample_db.h"

namespace kestro::codedb::test {

struct Build {
  const char* name;
  gen::BuildOptions options;
};
// Test names and logs show the build by its name.
inline void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }
// Short and long layout, stored and compressed.
std::vector<Build> AllBuilds();

std::unique_ptr<UdbEngine> LoadedEngine(std::vector<uint8_t> image,
                                        UdbVariant variant = UdbVariant::Colour());

// {number, name} entries of a list as the engine hands it out.
std::vector<std::pair<unsigned, std::string>> ParseList(const uint8_t* data, size_t size,
                                                        size_t numberBytes);

const gen::TypeDecl& DeclaredType(const gen::DatabaseDecl& decl, uint8_t type);
std::string DeclaredName(const std::vector<std::pair<uint16_t, std::string>>& table, uint16_t n);

}  // namespace kestro::codedb::test
