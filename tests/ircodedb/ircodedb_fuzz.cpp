// Fuzzes the packed-file database's lookups over an untrusted file and the Jet code-row decoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/codedb/udb_engine.h"
#include "kestro/ircodedb/jet_database.h"
#include "kestro/ircodedb/wqx_database.h"
#include "walk_database.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1) {
    // Jet row: five cells split at NUL bytes.
    std::vector<std::string> cells(5);
    size_t c = 0;
    for (size_t i = 1; i < size && c < 5; ++i) {
      if (data[i] == 0) ++c;
      else cells[c] += static_cast<char>(data[i]);
    }
    uint16_t words[ircodedb::kCodeWords];
    std::string error;
    ircodedb::DecodeCodeRow(cells[0], cells[1], cells[2], cells[3], cells[4], words, error);
    return 0;
  }
  auto& engine = ircodedb::CWqxIRCodeDatabase::Engine();
  engine.UdbUnload();
  engine.UdbLoadImage(std::vector<uint8_t>(data + 1, data + size));
  // The database object's lists over the loaded image (its constructor would load a path).
  struct Loaded : ircodedb::CWqxIRCodeDatabase {
    Loaded() : CWqxIRCodeDatabase("") {}
  };
  Loaded db;
  ircodedb::WalkDatabase(db);
  return 0;
}
