// Writes a test IR-code database for scripts that drive the editor:
//   kestro-jet-file rcir PATH   the test database (rcir_fixture.h)
//   kestro-jet-file loop PATH   the same with a memo chain that keeps a reader going round for good
#include <cstdio>
#include <cstring>
#include <fstream>

#include "rcir_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "rcir") != 0 && std::strcmp(argv[1], "loop") != 0)) {
    std::fprintf(stderr, "usage: kestro-jet-file rcir|loop PATH\n");
    return 2;
  }
  namespace jet = kestro::test::jet;
  const auto bytes = std::strcmp(argv[1], "rcir") == 0 ? jet::WriteJet4(jet::RcirFixture()) : jet::RcirMemoLoop();
  if (bytes.empty()) return 1;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
