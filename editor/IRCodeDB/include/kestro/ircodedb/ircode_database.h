#pragma once
// The IR-code database interface the IR code dialog browses: device types, the brands of a type,
// the code sets of a brand, the functions of a code set and the code words of one function.
// Two implementations: CDaoIRCodeDatabase (a Jet .mdb file, jet_database.h) and
// CWqxIRCodeDatabase (a packed code file, wqx_database.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestro::platform {
class ISettingsStore;
}

namespace kestro::ircodedb {

// One entry of a result list.
class CIRCodeItem {
 public:
  CIRCodeItem() = default;
  CIRCodeItem(int id, std::string name, uint8_t flag) : id(id), name(std::move(name)), flag(flag) {}
  CIRCodeItem(const CIRCodeItem&) = default;
  CIRCodeItem& operator=(const CIRCodeItem&) = default;
  virtual ~CIRCodeItem() = default;

  bool operator==(const CIRCodeItem& o) const { return id == o.id && name == o.name && flag == o.flag; }
  bool operator!=(const CIRCodeItem& o) const { return !(*this == o); }

  int id = 0;
  std::string name;
  uint8_t flag = 0;  // 1 usable; 0 a function the selected code set lacks (packed file)
};

using CIRCodeList = std::vector<CIRCodeItem>;

// Words of the buffer GetCode fills: a 1032-byte IR code record as host-order 16-bit words.
inline constexpr size_t kCodeWords = 516;

// Messages the databases show (a warning box in the editor).
class IIRCodeNotifier {
 public:
  virtual ~IIRCodeNotifier() = default;
  virtual void Warning(const std::string& text) = 0;
  // Called every tenth of a second or so while a database is read by a reader that may take a
  // while: the editor keeps its windows drawn meanwhile. False: the user cancelled the reading.
  virtual bool Waiting() { return true; }
};

class CIRCodeDatabase {
 public:
  enum State { kJetOpen = 0, kPackedLoaded = 1, kFailed = 2 };

  virtual ~CIRCodeDatabase() = default;
  virtual int GetDeviceTypes(CIRCodeList& list) = 0;
  virtual int GetBrands(int deviceType, CIRCodeList& list) = 0;
  virtual int GetCodeSets(int deviceType, int brand, CIRCodeList& list) = 0;
  virtual int GetFunctions(int deviceType, int device, CIRCodeList& list) = 0;
  // `words` holds kCodeWords words: format, frequency, once count, repeat count, burst words.
  virtual bool GetCode(int deviceType, int device, int function, uint16_t* words) = 0;

  int m_nLastError = 0;  // 0 opened or loaded; else the failure's code
  int m_nState = kFailed;
};

// The database file's path: the string value `valueName` of the settings key `key` when it is
// there, else `defaultPath`.
std::string DatabasePath(const platform::ISettingsStore& store, const std::string& key,
                         const std::string& valueName, const std::string& defaultPath);

}  // namespace kestro::ircodedb
