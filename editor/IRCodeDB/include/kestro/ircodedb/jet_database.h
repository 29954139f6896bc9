#pragma once
// The IR-code database in a Jet (.mdb) file, read-only. The file is read through a table source
// (libmdb for real files); the joins, DISTINCT lists and filters are done here, with no query text.
//
// Tables and columns read (names exactly):
//   Devices        DeviceID, DeviceTypeID, ManufacturerID, Model      one row per code set
//   Device Types   DeviceTypeID, Name
//   Manufacturers  ID, Name
//   IR Codes       DeviceID, FunctionID, Label, Details, Carrier, OnceCounter, RepeatCounter, IRCode
// Integer columns of any width, texts as Text or Memo. A missing table or column fails the opening,
// and so does a damaged file: all four tables are read whole when the database opens, and a read
// the source refuses (Damaged) gives kJetErrorDamaged instead of a shorter database.
//
// The database needs no password; none is built, stored or logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/ircodedb/ircode_database.h"

namespace kestro::ircodedb {

// One row as text cells in the order of the requested columns; an absent cell is NULL.
using JetRow = std::vector<std::optional<std::string>>;

// What a column is read as: a whole number (of any width) or a text (Text or Memo).
enum class JetColumnKind { kInteger, kText };

// A table and the columns to read from it.
struct JetTableRequest {
  std::string table;
  std::vector<std::string> columns;
  // How many of the first columns are keys: a row with NULL there cannot be found and is left out.
  size_t keys = 0;
  // The kind each column must be declared as (none given: any); a column declared otherwise is
  // damage.
  std::vector<JetColumnKind> kinds;
};

// Reads whole tables of a Jet file.
class IJetSource {
 public:
  virtual ~IJetSource() = default;
  // The tables that will be read, told before Open: a source may read them all at once.
  virtual void Expect(const std::vector<JetTableRequest>& tables) { (void)tables; }
  // Opens the file; false with a description of the failure.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  // Calls `row` for each row of `table` in table order with the cells of `columns`. False with
  // a description when the table or one of the columns does not exist; `row` may stop the walk
  // by answering false.
  virtual bool ReadTable(const std::string& table, const std::vector<std::string>& columns,
                         const std::function<bool(const JetRow&)>& row, std::string& error) = 0;
  // The last failure was a damaged file (its reader refused or did not survive it) rather than a
  // file that cannot be opened or a missing table or column.
  virtual bool Damaged() const { return false; }
  // Called on the caller's thread every step of a wait for a reader, also while its answer is
  // taken apart; answering false cancels the reading, which then fails.
  virtual void SetWaiting(std::function<bool()> waiting) { (void)waiting; }
};

// For tests: the work of a reader's child in place of libmdb's, writing an answer to the
// descriptor it is given.
using JetReaderStandIn = std::function<void(int answerFd)>;

// The source over mdbtools' libmdb (mdb_source.cpp). It opens only a regular file, without waiting
// on the open, whose length is a whole number of pages; a child process checks the table
// definitions and the rows of the data pages it reads (offsets and layout) and reads them through
// libmdb, so that a damaged file that crashes, upsets or stalls libmdb, or that it would read
// short, fails the read instead of the editor. The child dies with the editor and ends itself at
// a deadline that grows with the file; its answer is bounded by the file's size, its rows by what
// the file can hold.
std::unique_ptr<IJetSource> MakeMdbSource(JetReaderStandIn standIn = {});

// Error codes of a failed opening (m_nLastError), as the Jet engine numbers them.
inline constexpr int kJetErrorNoFile = 3024;     // the file cannot be opened (missing, a folder, a FIFO)
inline constexpr int kJetErrorNoTable = 3078;
inline constexpr int kJetErrorNoColumn = 3265;
inline constexpr int kJetErrorDamaged = 3343;  // not a readable database
inline constexpr int kJetErrorCancelled = 3059;  // the user cancelled the reading (no message)

// The message of a failed opening: one sentence (that the file does not exist when `missing`, else
// that it cannot be read), then the reader's own line as its detail.
std::string JetOpeningMessage(const std::string& path, const std::string& detail, bool missing);

// Decodes the code columns of one [IR Codes] row into `words` (kCodeWords): the [Details] text
// stripped at both ends, without its first two characters, read as hexadecimal (format word);
// Carrier, OnceCounter, RepeatCounter; the first (once + repeat) x 2 decimal numbers of [IRCode]
// (each kept to 16 bits); then two zero words. Fails with a message in `error` when the counters
// are negative or need more than the buffer, or when [IRCode] holds too few numbers.
bool DecodeCodeRow(const std::optional<std::string>& details, const std::optional<std::string>& carrier,
                   const std::optional<std::string>& once, const std::optional<std::string>& repeat,
                   const std::optional<std::string>& irCode, uint16_t* words, std::string& error);

class CDaoIRCodeDatabase : public CIRCodeDatabase {
 public:
  // Opens the file read-only: m_nState 0, or m_nLastError not 0 and m_nState 2 after the
  // failure was shown through `notifier` (JetOpeningMessage). `notifier` is told to wait while
  // the source reads; when it cancels, the opening fails with kJetErrorCancelled and no message.
  CDaoIRCodeDatabase(const std::string& path, IIRCodeNotifier& notifier,
                     std::unique_ptr<IJetSource> source = MakeMdbSource());
  ~CDaoIRCodeDatabase() override;

  int GetDeviceTypes(CIRCodeList& list) override;
  int GetBrands(int deviceType, CIRCodeList& list) override;
  int GetCodeSets(int deviceType, int brand, CIRCodeList& list) override;
  int GetFunctions(int deviceType, int device, CIRCodeList& list) override;
  bool GetCode(int deviceType, int device, int function, uint16_t* words) override;

 private:
  struct Tables;
  // The IR Codes rows of the device's code set that join with a Devices row of the type, in
  // table order; stops when `row` answers false.
  bool ForEachCode(int deviceType, int device, const std::function<bool(const JetRow&)>& row);

  IIRCodeNotifier& notifier_;
  std::unique_ptr<IJetSource> source_;
  std::unique_ptr<Tables> tables_;
  bool cancelled_ = false;
};

}  // namespace kestro::ircodedb
