#pragma once
// The IR-code database over a packed code file, read by the code-database engine in its editor
// form. The engine, its loaded file and its code-set cache are one per process; so is the engine
// status, the result of the last engine step of this class: after a step that did not answer 1,
// every list operation answers 0 until the next object is made. GetCode is not affected.
//
// Picking a function yields a code-database reference (format 0x8000), never timings.

#include <cstdint>
#include <string>

#include "kestro/ircodedb/ircode_database.h"

namespace kestro::codedb {
class UdbEngine;
}

namespace kestro::ircodedb {

class CWqxIRCodeDatabase : public CIRCodeDatabase {
 public:
  // Loads the file whole; m_nState 1 when loaded, else m_nLastError 1 and m_nState 2 (no message).
  explicit CWqxIRCodeDatabase(const std::string& path);
  // Frees the file and the cached code sets: the next object loads the file again.
  ~CWqxIRCodeDatabase() override;

  int GetDeviceTypes(CIRCodeList& list) override;
  int GetBrands(int deviceType, CIRCodeList& list) override;
  int GetCodeSets(int deviceType, int brand, CIRCodeList& list) override;
  int GetFunctions(int deviceType, int codeSet, CIRCodeList& list) override;
  bool GetCode(int deviceType, int codeSet, int key, uint16_t* words) override;

  // The process-wide engine status and engine (for tests).
  static uint8_t Status();
  static codedb::UdbEngine& Engine();
};

}  // namespace kestro::ircodedb
