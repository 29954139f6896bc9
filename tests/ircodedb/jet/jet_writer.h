#pragma once
// Writes small Jet 4 (.mdb) files for tests: one 4096-byte page per table definition and per
// table's rows, a catalog (MSysObjects at page 2) and the tables' page-usage maps on page 1. No
// indexes, no password, no long-value pages: every row and every memo lives inline on its table's
// single data page. Enough for mdbtools and other readers to list and export the tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestro::test::jet {

enum class ColumnType : uint8_t { Integer = 0x03, Long = 0x04, Text = 0x0A, Ole = 0x0B, Memo = 0x0C };

struct Column {
  std::string name;
  ColumnType type;
  // A Text column of this many bytes stored in the fixed area (fixed-length text); 0: variable.
  uint16_t fixedSize = 0;
};

// A cell: its text (a decimal number for the integer types; Windows-1252), or NULL.
using Cell = std::optional<std::string>;

// A row of fewer cells than the table has columns was written before the rest were added: it
// holds only its first columns, as a row written then does.
struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
};

// The file's bytes; throws std::length_error when a table's rows do not fit one page.
std::vector<uint8_t> WriteJet4(const std::vector<Table>& tables);

}  // namespace kestro::test::jet
