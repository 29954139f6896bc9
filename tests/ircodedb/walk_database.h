#pragma once
// Asks an IR-code database for everything it offers: every device type, brand, code set, function
// and code, as the IR code dialog can. For the fuzzers of the two databases.

#include <cstdint>

#include "kestro/ircodedb/ircode_database.h"

namespace kestro::ircodedb {

inline void WalkDatabase(CIRCodeDatabase& db) {
  CIRCodeList types, brands, sets, functions;
  uint16_t words[kCodeWords];
  db.GetDeviceTypes(types);
  for (const auto& t : types) {
    db.GetBrands(t.id, brands);
    for (const auto& b : brands) {
      db.GetCodeSets(t.id, b.id, sets);
      for (const auto& s : sets) {
        db.GetFunctions(t.id, s.id, functions);
        for (const auto& f : functions) db.GetCode(t.id, s.id, f.id, words);
      }
    }
  }
}

}  // namespace kestro::ircodedb
