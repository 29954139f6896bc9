#pragma once
// The setup wizard's code database (CCodeDatabase of emulator/codedb) as the player and the store
// ask it. Header only: a program that includes it links kestro_codedb.

#include "kestro/codedb/code_database.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

class CCodeDatabaseAdapter : public IRuntimeCodeDatabase {
 public:
  explicit CCodeDatabaseAdapter(codedb::CCodeDatabase& database) : database_(database) {}

  uint8_t GetDeviceType() const override { return database_.GetDeviceType(); }
  uint16_t GetBrand() const override { return database_.GetBrand(); }
  uint16_t GetCodeSet() const override { return database_.GetCodeSetNumber(); }
  bool MakeCodeReference(uint8_t key, CodeReference& reference) override {
    return database_.MakeCodeReference(key, reference);
  }
  codedb::CCodeDatabase& database() { return database_; }

 private:
  codedb::CCodeDatabase& database_;
};

}  // namespace kestro::firmware
