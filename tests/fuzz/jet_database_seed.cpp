// Writes the test IR-code database (rcir.mdb) of the test Jet writer into a folder: the seed of
// the Jet database fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "rcir_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jet_database_seed FOLDER\n");
    return 2;
  }
  const auto bytes = kestro::test::jet::WriteJet4(kestro::test::jet::RcirFixture());
  std::ofstream out(std::string(argv[1]) + "/rcir.mdb", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
