// The Jet table source over mdbtools' libmdb.
//
// libmdb follows the page numbers, row offsets and usage maps of the file without checking them, so
// a damaged file can crash it or keep it going round a chain for good. The file is therefore
// checked before libmdb sees it, and libmdb never runs in the editor's process:
// - the editor opens the file without blocking and takes only a regular file whose length is a
//   whole number of pages (2,048 bytes for Jet 3, 4,096 for Jet 4);
// - each opening is read by a child process, which checks the definitions of the catalog and of
//   the tables it reads (column numbers, variable-column indexes, fixed columns, the types of the
//   columns asked for) and the rows of their data pages (offsets, and each row by its table's
//   layout) before libmdb reads them, reads them through libmdb and sends the rows back through a
//   pipe; a table asked for later gets a child of its own;
// - the child dies with the editor and ends itself at its deadline, which grows with the file.
// The checks follow the format as its readers read it: deleted rows and columns, rows written
// before a column was added and row counts that fell behind are sound. A child that dies, runs
// past its deadline or sends less than a whole answer is a failed read, and so is anything libmdb
// writes to its standard output or error (its own complaints about pages it refuses) and a table
// with fewer readable rows than its definition declares. A row with NULL in a key column is left
// out. The editor takes no more of an answer than the file can hold and takes it apart with the
// wait going on, which the user may cancel.

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/cp1252.h"
#include "kestro/ircodedb/jet_database.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::ircodedb {

namespace {

// How long a child may take over a file: a few seconds, and one more per MiB (up to an hour).
constexpr unsigned kBaseDeadlineSeconds = 5;
constexpr uint64_t kBytesPerSecond = 1 << 20;
constexpr uint64_t kMostSeconds = 3600;
// The bounds of a child's answer (see JetFile).
constexpr uint64_t kAnswerPerFileByte = 16;
constexpr uint64_t kAnswerSlack = 1 << 16;
constexpr uint64_t kLeastRowBytes = 4;
// How many rows of an answer are taken between two looks at the wait.
constexpr size_t kRowsPerLook = 1024;
// How often the editor's windows are served while a child reads.
constexpr std::chrono::milliseconds kWaitStep{100};

// Jet pages: the header page's version byte (0 Jet 3, else Jet 4) and, on a data page (type 1),
// the free-space count at 2, the owning table's definition page at 4 and the row count at 8 (Jet 3)
// or 12 (Jet 4), followed by one 16-bit offset per row, the rows running down from the page's end.
constexpr size_t kVersionAt = 0x14;
constexpr uint8_t kDataPage = 0x01;
constexpr uint32_t kCatalogDefinitionPage = 2;
constexpr uint16_t kRowOffsetMask = 0x1FFF;
// Row-offset flags: a deleted row, and a row moved elsewhere (its bytes hold only where to).
constexpr uint16_t kDeletedRow = 0x8000;
constexpr uint16_t kMovedRow = 0x4000;

// A database file the editor has opened and accepted.
struct JetFile {
  int fd = -1;
  uint64_t size = 0;
  size_t page = 0;
  unsigned DeadlineSeconds() const {
    return kBaseDeadlineSeconds + static_cast<unsigned>(std::min(size / kBytesPerSecond, kMostSeconds));
  }
  // The most a reader's answer may hold: every cell it sends is written from bytes of the file,
  // a number or a text at most a few times longer than its bytes.
  uint64_t AnswerLimit() const { return kAnswerPerFileByte * size + kAnswerSlack; }
  // The most rows the tables of the file can hold: each takes its row-offset entry, its column
  // count and its null mask on a data page.
  uint64_t MostRows() const { return size / kLeastRowBytes; }
};

// The answer of a child: the rows, then a trailer with the outcome.
enum class Outcome : char { kOk = 'O', kNoFile = 'F', kNoTable = 'T', kNoColumn = 'C', kDamaged = 'D' };

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool GetU32(const std::string& in, size_t& at, uint32_t& v) {
  if (in.size() - at < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 4;
  return true;
}

bool GetText(const std::string& in, size_t& at, std::string& text) {
  uint32_t n = 0;
  if (!GetU32(in, at, n) || in.size() - at < n) return false;
  text.assign(in, at, n);
  at += n;
  return true;
}

// What libmdb wrote to the redirected standard output and error from byte `from` on: its first
// line, or empty. `from` moves to the end.
std::string Complaints(int fd, off_t& from) {
  std::fflush(stdout);
  std::fflush(stderr);
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size <= from) return std::string();
  std::string text(static_cast<size_t>(std::min<off_t>(size - from, 512)), '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), from);
  from = size;
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t eol = text.find('\n');
  if (eol != std::string::npos) text.resize(eol);
  return text.empty() ? std::string("libmdb reported a problem") : text;
}

void PutOutcome(std::string& out, Outcome outcome, const std::string& error) {
  out.push_back('E');
  out.push_back(static_cast<char>(outcome));
  PutU32(out, static_cast<uint32_t>(error.size()));
  out += error;
}

// Opens the database file for a reader, as outside input: never waiting on the open (a FIFO or a
// device is refused), a regular file only, its length a whole number of pages of its Jet version.
// The outcome, with a description in `error`.
Outcome OpenJetFile(const std::string& path, JetFile& file, std::string& error) {
  platform::ReadRefusal why = platform::ReadRefusal::kNone;
  file.fd = platform::OpenRegularFile(path, &file.size, &error, &why);
  if (file.fd < 0) return Outcome::kNoFile;
  uint8_t version = 0;
  if (file.size <= kVersionAt || !platform::ReadFileAt(file.fd, kVersionAt, &version, 1)) {
    error = "it holds " + std::to_string(file.size) + " bytes, too few for a Jet database header";
    return Outcome::kDamaged;
  }
  file.page = version == 0 ? 2048 : 4096;
  if (file.size % file.page != 0) {
    error = "its length, " + std::to_string(file.size) + " bytes, is not a whole number of " +
            std::to_string(file.page) + "-byte pages";
    return Outcome::kDamaged;
  }
  return Outcome::kOk;
}

// What a table's definition says its rows hold: the number of column numbers it has given (its
// deleted columns included, which older rows may still hold), the variable-column count (also
// counting deleted ones) and its live columns.
struct RowLayout {
  unsigned maxColumns = 0;
  unsigned varColumns = 0;
  // The fixed columns in column-number order: number, offset in the fixed area, size.
  struct Fixed {
    unsigned number;
    size_t offset, size;
  };
  std::vector<Fixed> fixed;
  // By variable-column index, the number of the column (its bit in a row's null mask), or -1 for
  // an index no live column has.
  std::vector<int> varNumbers;
};

// The bytes a fixed column of `type` takes in a row (libmdb reads that many whatever the
// definition's size says); 0 for the types kept elsewhere (Boolean in the null mask, the rest
// variable).
size_t FixedTypeSize(int type) {
  switch (type) {
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT: case MDB_FLOAT: case MDB_COMPLEX: return 4;
    case MDB_MONEY: case MDB_DOUBLE: case MDB_DATETIME: return 8;
    case MDB_REPID: return 16;
    case MDB_NUMERIC: return 17;
    default: return 0;
  }
}

// The column at `i` of the columns libmdb read (in column-number order).
const MdbColumn* ColumnAt(const MdbTableDef* def, unsigned i) {
  return static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, i));
}

// Checks the columns libmdb read from the definition of `table`, which gave `maxColumns` column
// numbers: each live column's number below that and its own, each variable column's index below
// the variable-column count and its own, each fixed column's size its type's and its range of the
// fixed area its own. The row layout they give, or false with a description in `error`.
bool CheckDefinition(const MdbTableDef* def, const std::string& table, unsigned maxColumns, RowLayout& layout,
                     std::string& error) {
  const std::string where = "the definition of table [" + table + "]";
  if (!def->columns || def->columns->len != def->num_cols || def->num_cols > maxColumns ||
      def->num_var_cols > maxColumns) {
    error = where + " declares " + std::to_string(def->num_cols) + " columns, " +
            std::to_string(def->num_var_cols) + " variable ones and " + std::to_string(maxColumns) +
            " column numbers, but describes " + std::to_string(def->columns ? def->columns->len : 0) + " columns";
    return false;
  }
  layout = RowLayout{maxColumns, def->num_var_cols, {}, std::vector<int>(def->num_var_cols, -1)};
  std::vector<bool> numbered(maxColumns, false);
  for (unsigned i = 0; i < def->num_cols; ++i) {
    const MdbColumn* col = ColumnAt(def, i);
    const std::string column = where + " gives column [" + col->name + "]";
    if (col->col_num < 0 || static_cast<unsigned>(col->col_num) >= maxColumns || numbered[col->col_num]) {
      error = column + " the number " + std::to_string(col->col_num) + ", not one of 0 to " +
              std::to_string(static_cast<long>(maxColumns) - 1) + " left";
      return false;
    }
    numbered[col->col_num] = true;
    if (col->is_fixed) {
      const size_t typeSize = FixedTypeSize(col->col_type);
      if (typeSize != 0 && col->col_size != static_cast<int>(typeSize)) {
        error = column + " the size " + std::to_string(col->col_size) + ", not its type's " + std::to_string(typeSize);
        return false;
      }
      layout.fixed.push_back({static_cast<unsigned>(col->col_num), static_cast<size_t>(std::max(col->fixed_offset, 0)),
                              std::max(static_cast<size_t>(std::max(col->col_size, 0)), typeSize)});
    } else if (col->var_col_num >= def->num_var_cols || layout.varNumbers[col->var_col_num] >= 0) {
      error = column + " the variable-column index " + std::to_string(col->var_col_num) + ", not one of 0 to " +
              std::to_string(static_cast<long>(def->num_var_cols) - 1) + " left";
      return false;
    } else {
      layout.varNumbers[col->var_col_num] = col->col_num;
    }
  }
  // No two fixed columns of a type read from the fixed area share a byte of it.
  std::vector<RowLayout::Fixed> byOffset;
  for (unsigned i = 0; i < def->num_cols; ++i) {
    const MdbColumn* col = ColumnAt(def, i);
    if (col->is_fixed && FixedTypeSize(col->col_type) != 0)
      byOffset.push_back({static_cast<unsigned>(col->col_num), static_cast<size_t>(std::max(col->fixed_offset, 0)),
                          FixedTypeSize(col->col_type)});
  }
  std::sort(byOffset.begin(), byOffset.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < byOffset.size(); ++i)
    if (byOffset[i - 1].offset + byOffset[i - 1].size > byOffset[i].offset) {
      error = where + " lets the fixed column numbered " + std::to_string(byOffset[i].number) + " start at byte " +
              std::to_string(byOffset[i].offset) + ", inside the one numbered " + std::to_string(byOffset[i - 1].number);
      return false;
    }
  std::sort(layout.fixed.begin(), layout.fixed.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return true;
}

// Checks one row, the bytes [start, end) of a data page, by `layout`: its column count within the
// table's column numbers, its variable-column count within the table's and its column count, each
// live variable column in the row by its number exactly when it is by its index, the offsets of its
// variable columns and its end of data inside the row and ascending, and the fixed columns it holds
// inside its fixed area. A row holds its first (column count - variable count) fixed columns in
// number order, as libmdb reads them: a column added later is one it lacks; the fixed columns
// numbered below its column count are never more than that. A Jet 3 row (2,048-byte
// pages) is checked for its counts only. The fault, or empty.
std::string CheckRow(const std::vector<uint8_t>& page, size_t start, size_t end, const RowLayout& layout) {
  const bool jet3 = page.size() == 2048;
  const size_t countSize = jet3 ? 1 : 2;
  const size_t size = end - start;
  if (size < countSize) return "it is shorter than its column count";
  const size_t columns = jet3 ? page[start] : ReadLE16(&page[start]);
  if (columns > layout.maxColumns)
    return "it holds " + std::to_string(columns) + " columns, more than the table's " +
           std::to_string(layout.maxColumns) + " column numbers";
  const size_t mask = (columns + 7) / 8;
  if (countSize + mask > size) return "its null mask runs outside it";
  size_t varColumns = 0, fixedEnd = size - mask;
  if (layout.varColumns > 0) {
    if (countSize + mask + countSize > size) return "its variable-column count lies outside it";
    varColumns = jet3 ? page[end - mask - 1] : ReadLE16(&page[end - mask - 2]);
    if (varColumns > layout.varColumns || varColumns > columns)
      return "it holds " + std::to_string(varColumns) + " variable columns of its " + std::to_string(columns) +
             ", the table " + std::to_string(layout.varColumns);
    for (size_t i = 0; i < layout.varNumbers.size(); ++i) {
      const int number = layout.varNumbers[i];
      if (number >= 0 && (static_cast<size_t>(number) < columns) != (i < varColumns))
        return "its " + std::to_string(columns) + " columns and " + std::to_string(varColumns) +
               " variable columns disagree on the variable column " + std::to_string(i) + ", numbered " +
               std::to_string(number);
    }
    if (!jet3) {
      // The offsets from the row's start: one per variable column and the end of data, stored
      // backwards before the count.
      const size_t table = mask + 2 + 2 * (varColumns + 1);
      if (2 + table > size) return "its variable-column offsets run outside it";
      const size_t dataEnd = size - table;
      size_t previous = 2;
      for (size_t i = 0; i <= varColumns; ++i) {
        const size_t offset = ReadLE16(&page[end - mask - 4 - 2 * i]);
        if (offset < previous || offset > dataEnd)
          return "the offset of its variable column " + std::to_string(i) + ", " + std::to_string(offset) +
                 ", lies outside the bytes " + std::to_string(previous) + " to " + std::to_string(dataEnd);
        if (i == 0) fixedEnd = offset;
        // A NULL variable column holds no bytes.
        const int number = i > 0 && i - 1 < layout.varNumbers.size() ? layout.varNumbers[i - 1] : -1;
        if (number >= 0 && static_cast<size_t>(number) < columns && offset > previous &&
            (page[end - mask + number / 8] & (1 << (number % 8))) == 0)
          return "its variable column " + std::to_string(i - 1) + " is NULL but holds " +
                 std::to_string(offset - previous) + " bytes";
        previous = offset;
      }
    }
  }
  // The columns it holds that are not variable are fixed ones: a row that claims more fixed columns
  // (a column's fixed flag set by damage) would have libmdb read them from bytes it never stored.
  const size_t liveFixed = static_cast<size_t>(std::count_if(
      layout.fixed.begin(), layout.fixed.end(), [columns](const RowLayout::Fixed& f) { return f.number < columns; }));
  if (liveFixed > columns - varColumns)
    return "it holds " + std::to_string(columns) + " columns, " + std::to_string(varColumns) +
           " of them variable, but the table numbers " + std::to_string(liveFixed) + " fixed columns below " +
           std::to_string(columns);
  const size_t fixedColumns = std::min(columns - varColumns, layout.fixed.size());
  for (size_t i = 0; !jet3 && i < fixedColumns; ++i)
    if (countSize + layout.fixed[i].offset + layout.fixed[i].size > fixedEnd)
      return "its fixed column numbered " + std::to_string(layout.fixed[i].number) +
             " runs past its fixed data, which ends at byte " + std::to_string(fixedEnd);
  return std::string();
}

// Checks the data pages that belong to the tables defined on the pages `owners` names: every
// row's start (its flag bits taken off) lies past the offset table and the page's free space,
// inside the page and below the start of the row before it (a deleted or moved row may also start
// there, holding no bytes); and, for an owner with a layout, every row that is neither deleted nor
// moved by that layout. False with a description in `error`.
bool CheckRows(const JetFile& file, const std::map<uint32_t, const RowLayout*>& owners, std::string& error) {
  const size_t rowCountAt = file.page == 2048 ? 8 : 12;
  std::vector<uint8_t> page(file.page);
  for (uint64_t number = 1; number < file.size / file.page; ++number) {
    if (!platform::ReadFileAt(file.fd, number * file.page, page.data(), page.size())) {
      error = "page " + std::to_string(number) + " cannot be read";
      return false;
    }
    if (page[0] != kDataPage) continue;
    const auto owner = owners.find(ReadLE32(&page[4]));
    if (owner == owners.end()) continue;
    const size_t rows = ReadLE16(&page[rowCountAt]);
    const size_t tableEnd = rowCountAt + 2 + 2 * rows;
    const size_t freeEnd = tableEnd + ReadLE16(&page[2]);
    if (freeEnd > file.page) {
      error = "data page " + std::to_string(number) + " claims " + std::to_string(rows) + " rows and " +
              std::to_string(ReadLE16(&page[2])) + " bytes of free space, more than the page holds";
      return false;
    }
    size_t previous = file.page;
    for (size_t row = 0; row < rows; ++row) {
      const uint16_t entry = ReadLE16(&page[rowCountAt + 2 + 2 * row]);
      const size_t start = entry & kRowOffsetMask;
      const bool flagged = (entry & (kDeletedRow | kMovedRow)) != 0;
      if (start < freeEnd || start > previous || (start == previous && (!flagged || start >= file.page))) {
        error = "row " + std::to_string(row) + " of data page " + std::to_string(number) + " starts at byte " +
                std::to_string(start) + ", outside the bytes " + std::to_string(freeEnd) + " to " +
                std::to_string(previous) + " left for it";
        return false;
      }
      if (owner->second && !flagged) {
        const std::string fault = CheckRow(page, start, previous, *owner->second);
        if (!fault.empty()) {
          error = "row " + std::to_string(row) + " of data page " + std::to_string(number) + " is damaged: " + fault;
          return false;
        }
      }
      previous = start;
    }
  }
  return true;
}

// Checks the row offsets of the data pages of the tables defined on `owners`.
bool CheckRowOffsets(const JetFile& file, const std::set<uint32_t>& owners, std::string& error) {
  std::map<uint32_t, const RowLayout*> offsetsOnly;
  for (uint32_t owner : owners) offsetsOnly.emplace(owner, nullptr);
  return CheckRows(file, offsetsOnly, error);
}

// Reads the columns of `def` (the definition on page `definitionPage`) and checks the definition
// and the rows of its data pages before libmdb reads them. False with a description in `error`.
bool ReadCheckedColumns(const JetFile& file, MdbTableDef* def, uint32_t definitionPage, const std::string& table,
                        std::string& error) {
  RowLayout layout;
  if (!mdb_read_columns(def)) {
    error = "The columns of table [" + table + "] cannot be read";
    return false;
  }
  // The count of column numbers given (deleted columns included) lies four bytes before the
  // column count libmdb reads.
  uint8_t maxColumns[2];
  const MdbHandle* mdb = def->entry->mdb;
  if (!platform::ReadFileAt(file.fd, uint64_t{definitionPage} * file.page + mdb->fmt->tab_num_cols_offset - 4u,
                            maxColumns, sizeof maxColumns)) {
    error = "The definition of table [" + table + "] cannot be read";
    return false;
  }
  return CheckDefinition(def, table, ReadLE16(maxColumns), layout, error) &&
         CheckRows(file, {{definitionPage, &layout}}, error);
}

// Whether a column of `type` holds what the reader takes as `kind`.
bool OfKind(int type, JetColumnKind kind) {
  return kind == JetColumnKind::kInteger ? type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT
                                         : type == MDB_TEXT || type == MDB_MEMO;
}

// Reads the `columns` of `table` into `out` as rows; the outcome, with a description in `error`.
Outcome ReadTableInChild(const JetFile& file, MdbHandle* mdb, const JetTableRequest& request, std::string& out,
                         std::string& error) {
  const std::string& table = request.table;
  const std::vector<std::string>& columns = request.columns;
  std::vector<char> name(table.begin(), table.end());
  name.push_back('\0');
  MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
  if (!def) {
    error = "it has no table [" + table + "]";
    return Outcome::kNoTable;
  }
  Outcome outcome = Outcome::kOk;
  // One bind buffer per requested column; libmdb writes at most its bind size into each.
  const size_t bindSize = MDB_BIND_SIZE;
  std::vector<std::vector<char>> buffers(columns.size(), std::vector<char>(bindSize + 1, 0));
  std::vector<int> lengths(columns.size(), 0);
  if (!ReadCheckedColumns(file, def, static_cast<uint32_t>(def->entry->table_pg), table, error)) {
    outcome = Outcome::kDamaged;
  } else {
    mdb_set_bind_size(mdb, bindSize);
    for (size_t c = 0; outcome == Outcome::kOk && c < columns.size(); ++c) {
      int number = 0;
      for (unsigned i = 0; i < def->num_cols; ++i)
        if (columns[c] == ColumnAt(def, i)->name) number = static_cast<int>(i) + 1;
      if (number == 0) {
        outcome = Outcome::kNoColumn;
        error = "Table [" + table + "] has no column [" + columns[c] + "]";
      } else if (c < request.kinds.size() && !OfKind(ColumnAt(def, number - 1)->col_type, request.kinds[c])) {
        // Read as another type, its cells would be other values.
        outcome = Outcome::kDamaged;
        error = "The column [" + columns[c] + "] of table [" + table + "] has the type " +
                std::to_string(ColumnAt(def, number - 1)->col_type) + ", not " +
                (request.kinds[c] == JetColumnKind::kInteger ? "a whole number" : "a text");
      } else {
        mdb_bind_column(def, number, buffers[c].data(), &lengths[c]);
      }
    }
  }
  if (outcome == Outcome::kOk) {
    // The rows are read whatever count the definition declares: a table may hold more rows than
    // that (libmdb reads none of a table that declares none). Fewer readable rows than declared
    // are damage. A row without a key (NULL there) cannot be found, and is left out. The count of
    // the rows sent leads them.
    const unsigned declared = def->num_rows;
    def->num_rows = std::max(declared, 1u);
    std::string rowsOut;
    uint32_t sent = 0;
    uint64_t rows = 0;
    mdb_rewind_table(def);
    while (rows < file.MostRows() && mdb_fetch_row(def)) {
      ++rows;
      bool keyed = true;
      for (size_t c = 0; c < request.keys && c < columns.size(); ++c) keyed = keyed && lengths[c] > 0;
      if (!keyed) continue;
      ++sent;
      rowsOut.push_back('R');
      for (size_t c = 0; c < columns.size(); ++c) {
        if (lengths[c] <= 0) {
          rowsOut.push_back(0);
          continue;
        }
        const size_t len = std::min(static_cast<size_t>(lengths[c]), bindSize);
        buffers[c][len] = '\0';
        const size_t n = strnlen(buffers[c].data(), len);
        rowsOut.push_back(1);
        PutU32(rowsOut, static_cast<uint32_t>(n));
        rowsOut.append(buffers[c].data(), n);
      }
    }
    def->num_rows = declared;
    if (rows < declared) {
      outcome = Outcome::kDamaged;
      error = "Table [" + table + "] holds " + std::to_string(rows) + " readable rows of the " +
              std::to_string(declared) + " it declares";
    } else {
      out.push_back('N');
      PutU32(out, sent);
      out += rowsOut;
    }
  }
  mdb_free_tabledef(def);
  return outcome;
}

// The definition pages of the requested tables, as the catalog names them (no page for a table
// the catalog lacks: its reading fails later).
std::set<uint32_t> DefinitionPages(MdbHandle* mdb, const std::vector<JetTableRequest>& requests) {
  std::set<uint32_t> pages;
  for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
    const auto* entry = static_cast<const MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE) continue;
    for (const JetTableRequest& request : requests)
      if (g_ascii_strcasecmp(entry->object_name, request.table.c_str()) == 0)
        pages.insert(static_cast<uint32_t>(entry->table_pg));
  }
  return pages;
}

// The child's work: checks the file's pages, opens it and reads each requested table. Appends to
// `out` the outcome of the opening, then (when it opened) each table's rows and outcome.
void ReadInChild(const JetFile& file, const std::vector<JetTableRequest>& requests, int complaintsFd,
                 std::string& out) {
  std::string error;
  if (!CheckRowOffsets(file, {kCatalogDefinitionPage}, error)) return PutOutcome(out, Outcome::kDamaged, error);
  off_t seen = 0;
  // libmdb opens by name: the descriptor's, so that it reads the file that was checked.
  const std::string name = "/proc/self/fd/" + std::to_string(file.fd);
  MdbHandle* mdb = mdb_open(name.c_str(), MDB_NOFLAGS);
  if (!mdb) {
    const std::string complaint = Complaints(complaintsFd, seen);
    return PutOutcome(out, Outcome::kDamaged, complaint.empty() ? "it is no Jet database" : complaint);
  }
  // The catalog's own definition and rows are checked before libmdb reads them.
  MdbCatalogEntry catalogEntry{};
  catalogEntry.mdb = mdb;
  catalogEntry.object_type = MDB_TABLE;
  catalogEntry.table_pg = kCatalogDefinitionPage;
  std::snprintf(catalogEntry.object_name, sizeof catalogEntry.object_name, "%s", "MSysObjects");
  MdbTableDef* catalogDef = mdb_read_table(&catalogEntry);
  const bool catalogChecked =
      catalogDef && ReadCheckedColumns(file, catalogDef, kCatalogDefinitionPage, catalogEntry.object_name, error);
  if (catalogDef) mdb_free_tabledef(catalogDef);
  if (!catalogChecked) {
    const std::string complaint = Complaints(complaintsFd, seen);
    mdb_close(mdb);
    return PutOutcome(out, Outcome::kDamaged,
                      !complaint.empty() ? complaint : catalogDef ? error : "its table list cannot be read");
  }
  const bool catalog = mdb_read_catalog(mdb, MDB_TABLE) != nullptr;
  std::string complaint = Complaints(complaintsFd, seen);
  if (!catalog || !complaint.empty()) {
    mdb_close(mdb);
    return PutOutcome(out, Outcome::kDamaged, complaint.empty() ? "its table list cannot be read" : complaint);
  }
  if (!CheckRowOffsets(file, DefinitionPages(mdb, requests), error)) {
    mdb_close(mdb);
    return PutOutcome(out, Outcome::kDamaged, error);
  }
  PutOutcome(out, Outcome::kOk, std::string());
  for (const JetTableRequest& request : requests) {
    Outcome outcome = ReadTableInChild(file, mdb, request, out, error);
    // A table or column that seems missing after libmdb refused a page is damage too.
    complaint = Complaints(complaintsFd, seen);
    if (!complaint.empty() && outcome != Outcome::kDamaged) {
      outcome = Outcome::kDamaged;
      error = complaint;
    }
    PutOutcome(out, outcome, error);
  }
  mdb_close(mdb);
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The child's setting up: it dies with the process that started it (also when that one died
// before the request took hold) and ends itself at its deadline; a crash ends it plainly (no
// handler of the parent's runs).
void BecomeReader(pid_t parent, unsigned deadlineSeconds) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(3);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE, SIGALRM}) signal(sig, SIG_DFL);
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
  alarm(deadlineSeconds);
}

// Calls `waiting` once at the start of a wait and then every step of it; Tick is false once
// `waiting` answered false (the user cancelled).
class WaitPacer {
 public:
  explicit WaitPacer(const std::function<bool()>& waiting) : waiting_(waiting) {}
  bool Tick() {
    const auto now = std::chrono::steady_clock::now();
    if (!cancelled_ && waiting_ && (!called_ || now - last_ >= kWaitStep)) {
      called_ = true;
      last_ = now;
      cancelled_ = !waiting_();
    }
    return !cancelled_;
  }

 private:
  const std::function<bool()>& waiting_;
  bool called_ = false, cancelled_ = false;
  std::chrono::steady_clock::time_point last_;
};

// How a child's run ended.
enum class RunEnd { kAnswered, kFailed, kCancelled };

// Runs ReadInChild (or `standIn`, which writes an answer to the descriptor it is given) in a child
// process; the child's answer, or kFailed when it did not give a whole one within the file's
// deadline and answer limit (`error` then says why). `pacer` is ticked every step of the wait and
// a cancel ends the child.
RunEnd RunChild(const JetFile& file, const std::vector<JetTableRequest>& requests, const JetReaderStandIn& standIn,
                WaitPacer& pacer, std::string& answer, std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "its reader cannot be started";
    return RunEnd::kFailed;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const unsigned deadlineSeconds = file.DeadlineSeconds();
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "its reader cannot be started";
    return RunEnd::kFailed;
  }
  if (pid == 0) {
    BecomeReader(parent, deadlineSeconds);
    close(fds[0]);
    if (standIn) {
      standIn(fds[1]);
      _exit(0);
    }
    // What libmdb prints goes to an anonymous file that is read back as its complaints.
    std::FILE* complaints = std::tmpfile();
    if (!complaints) _exit(2);
    const int cfd = fileno(complaints);
    if (dup2(cfd, STDOUT_FILENO) < 0 || dup2(cfd, STDERR_FILENO) < 0) _exit(2);
    std::string out;
    ReadInChild(file, requests, cfd, out);
    _exit(WriteAll(fds[1], out) ? 0 : 2);
  }
  close(fds[1]);
  answer.clear();
  // The child ends itself at its deadline; a little later it is ended from here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds + 2);
  const uint64_t limit = file.AnswerLimit();
  enum { kRead, kTimedOut, kTooLong, kCancelled } end = kRead;
  char buffer[65536];
  for (;;) {
    if (!pacer.Tick()) {
      end = kCancelled;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      end = kTimedOut;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min(left, kWaitStep).count()));
    if (ready <= 0) continue;  // an interruption, or the next step of the wait
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (answer.size() + static_cast<size_t>(n) > limit) {
      end = kTooLong;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (end != kRead) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (end == kCancelled) {
    error = "its reading was cancelled";
    return RunEnd::kCancelled;
  }
  if (end == kTooLong) {
    error = "its reader answered with more than " + std::to_string(limit) + " bytes, more than a file of " +
            std::to_string(file.size) + " bytes holds";
    return RunEnd::kFailed;
  }
  if (end == kTimedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) {
    error = "its reader did not finish within " + std::to_string(deadlineSeconds) + " seconds";
    return RunEnd::kFailed;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = WIFSIGNALED(status) ? "its reader ended with signal " + std::to_string(WTERMSIG(status))
                                : "its reader failed";
    return RunEnd::kFailed;
  }
  return RunEnd::kAnswered;
}

class MdbSource : public IJetSource {
 public:
  explicit MdbSource(JetReaderStandIn standIn) : standIn_(std::move(standIn)) {}

  void Expect(const std::vector<JetTableRequest>& tables) override { expected_ = tables; }

  bool Open(const std::string& path, std::string& error) override {
    path_ = path;
    return Read(expected_, error);
  }

  bool ReadTable(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string& error) override {
    auto it = tables_.find(Key(table, columns));
    if (it == tables_.end()) {
      if (!Read({{table, columns, 0, {}}}, error)) return false;
      it = tables_.find(Key(table, columns));
    }
    const Table& t = it->second;
    damaged_ = t.damaged;
    if (!t.ok) {
      error = t.error;
      return false;
    }
    for (const JetRow& r : t.rows)
      if (!row(r)) break;
    return true;
  }

  bool Damaged() const override { return damaged_; }
  void SetWaiting(std::function<bool()> waiting) override { waiting_ = std::move(waiting); }

 private:
  struct Table {
    bool ok = false, damaged = false;
    std::string error;
    std::vector<JetRow> rows;
  };

  static std::string Key(const std::string& table, const std::vector<std::string>& columns) {
    std::string key = table;
    for (const auto& c : columns) key += '\n' + c;
    return key;
  }

  // One child opens the file and reads `requests`; their outcomes are kept in tables_. False when
  // the file did not open, the answer is unusable or the wait was cancelled.
  bool Read(const std::vector<JetTableRequest>& requests, std::string& error) {
    damaged_ = false;
    JetFile file;
    const Outcome opened = OpenJetFile(path_, file, error);
    std::string answer;
    WaitPacer pacer(waiting_);
    const RunEnd end =
        opened == Outcome::kOk ? RunChild(file, requests, standIn_, pacer, answer, error) : RunEnd::kFailed;
    if (file.fd >= 0) close(file.fd);
    if (end != RunEnd::kAnswered) {
      damaged_ = opened != Outcome::kNoFile && end != RunEnd::kCancelled;
      return false;
    }
    // The answer is taken apart with the wait going on: rows no more than the file can hold.
    Reading reading{answer, 0, file.MostRows(), pacer};
    Table opening;
    if (!Section(reading, 0, opening)) return Broken(reading, error);
    if (!opening.ok) {
      damaged_ = opening.damaged;
      error = opening.error;
      return false;
    }
    std::vector<std::pair<std::string, Table>> read;
    for (const JetTableRequest& request : requests) {
      Table t;
      if (!Section(reading, request.columns.size(), t)) return Broken(reading, error);
      read.emplace_back(Key(request.table, request.columns), std::move(t));
    }
    if (reading.at != answer.size()) return Broken(reading, error);
    for (auto& [key, t] : read) tables_[key] = std::move(t);
    return true;
  }

  // A child's answer being taken apart: the position, the rows the file may still hold.
  struct Reading {
    const std::string& answer;
    size_t at;
    uint64_t rowsLeft;
    WaitPacer& pacer;
  };

  // One section of a child's answer: the declared row count and that many rows at most of
  // `columns` cells, then the outcome.
  bool Section(Reading& r, size_t columns, Table& t) {
    const std::string& answer = r.answer;
    size_t& at = r.at;
    uint32_t declared = 0;
    if (at < answer.size() && answer[at] == 'N') {
      ++at;
      if (!GetU32(answer, at, declared) || declared > r.rowsLeft) return false;
      r.rowsLeft -= declared;
    }
    while (at < answer.size() && answer[at] == 'R') {
      if (t.rows.size() >= declared) return false;
      if (t.rows.size() % kRowsPerLook == 0 && !r.pacer.Tick()) return false;
      ++at;
      JetRow cells(columns);
      for (auto& cell : cells) {
        if (at >= answer.size()) return false;
        if (answer[at++] == 0) continue;
        std::string text;
        if (!GetText(answer, at, text)) return false;
        // libmdb gives UTF-8; the editor's texts are Windows-1252.
        cell = Utf8ToCp1252(text);
      }
      t.rows.push_back(std::move(cells));
    }
    if (answer.size() - at < 2 || answer[at] != 'E') return false;
    const auto outcome = static_cast<Outcome>(answer[at + 1]);
    at += 2;
    std::string message;
    if (!GetText(answer, at, message)) return false;
    t.ok = outcome == Outcome::kOk;
    t.damaged = outcome == Outcome::kDamaged;
    t.error = message;
    if (!t.ok) t.rows.clear();
    return true;
  }

  // An answer that is not whole or holds more than the file can; or a wait cancelled meanwhile.
  bool Broken(Reading& r, std::string& error) {
    damaged_ = r.pacer.Tick();
    error = damaged_ ? "its reader gave an incomplete answer" : "its reading was cancelled";
    return false;
  }

  JetReaderStandIn standIn_;
  std::string path_;
  std::function<bool()> waiting_;
  std::vector<JetTableRequest> expected_;
  bool damaged_ = false;
  // Tables read, by name and requested columns.
  std::map<std::string, Table> tables_;
};

}  // namespace

std::unique_ptr<IJetSource> MakeMdbSource(JetReaderStandIn standIn) {
  return std::make_unique<MdbSource>(std::move(standIn));
}

}  // namespace kestro::ircodedb
