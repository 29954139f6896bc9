/*
 * Builds the whole file in memory as a vector of pages and then joins them. WriteJet4 first fills
 * the catalog from the given tables, then for each table, catalog included, adds two usage-map
 * rows, writes a definition page and encodes the rows onto the data page after it. Page numbers
 * follow from a table's position, so the catalog entries, the maps and the definitions must all
 * use the same formula. TableDefinition and EncodeRow must likewise agree on which columns are
 * fixed and in what order they are stored.
 */
#include "jet_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "kestro/common/cp1252.h"

namespace kestro::test::jet {

namespace {

constexpr size_t kPage = 4096;
using Page = std::array<uint8_t, kPage>;

// Low byte first; bits above 16 are dropped, which lets EncodeRow and the page code pass wider
// values.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// UCS-2 little-endian of a Windows-1252 text.
std::vector<uint8_t> Ucs2(const std::string& s) {
  std::vector<uint8_t> out;
  for (unsigned char c : s) {
    const char32_t u = Cp1252ToUnicode(c);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

// The header's obfuscation: RC4 with the fixed key c7 da 39 6b over 128 bytes from 0x18.
void Rc4(uint8_t* data, size_t n) {
  const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  // The keystream is XORed in, so the same call on the result restores the plain bytes.
  for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

// Decides the column's storage area for both the definition and the rows; a Text column with a
// fixedSize counts as fixed.
bool Fixed(const Column& c) { return c.type == ColumnType::Integer || c.type == ColumnType::Long || c.fixedSize > 0; }
uint16_t FixedSize(const Column& c) { return c.fixedSize > 0 ? c.fixedSize : c.type == ColumnType::Integer ? 2 : 4; }

// Rows stored from the end of the page; `offsets` get each row's start.
class RowPage {
 public:
  RowPage(uint8_t type, uint32_t owner) {
    page_.fill(0);
    page_[0] = type;
    page_[1] = 0x01;
    Put32(&page_[4], owner);
  }
  // Row number of the added row.
  int Add(const std::vector<uint8_t>& row) {
    // End of the row table once this row's own 2-byte entry is in. The size test comes first so
    // that the unsigned subtraction cannot wrap. An empty page takes a row of at most 4096 - 16 =
    // 4080 bytes.
    const size_t headerEnd = 14 + 2 * (rows_.size() + 1);
    if (row.size() > end_ || end_ - row.size() < headerEnd) throw std::length_error("page full");
    end_ -= row.size();
    std::copy(row.begin(), row.end(), page_.begin() + static_cast<long>(end_));
    rows_.push_back(end_);
    return static_cast<int>(rows_.size()) - 1;
  }
  // Writes the row count, the row offsets and the free space left between them and the lowest row.
  // The reference points into this object, so copy the page before the object goes.
  const Page& Finish() {
    Put16(&page_[12], static_cast<uint32_t>(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) Put16(&page_[14 + 2 * i], static_cast<uint32_t>(rows_[i]));
    Put16(&page_[2], static_cast<uint32_t>(end_ - (14 + 2 * rows_.size())));
    return page_;
  }

 private:
  Page page_;
  size_t end_ = kPage;
  std::vector<size_t> rows_;
};

// The row for {2, "VCR"} of a Long and a Text column: count 2, four bytes of number, six of text
// from offset 6, then 12 (eod), 6, count 1 and mask 0x03, 19 bytes in all.
std::vector<uint8_t> EncodeRow(const Table& t, const std::vector<Cell>& cells) {
  const size_t n = std::min(t.columns.size(), cells.size());
  std::vector<uint8_t> row(2, 0);
  Put16(row.data(), static_cast<uint32_t>(n));
  std::vector<uint8_t> nulls((n + 7) / 8, 0);
  // Fixed columns first, in column order.
  for (size_t i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    if (!Fixed(c)) continue;
    if (c.fixedSize > 0) {
      // Fixed-length text: its UCS-2 bytes, cut or padded with zeros to the column's size.
      std::vector<uint8_t> text = cells[i] ? Ucs2(*cells[i]) : std::vector<uint8_t>();
      text.resize(c.fixedSize, 0);
      row.insert(row.end(), text.begin(), text.end());
    } else {
      // NULL still takes its full width as zeros, because the definition gives every fixed column
      // one offset for all rows. Text that is not a number makes stol throw.
      const long v = cells[i] ? std::stol(*cells[i]) : 0;
      uint8_t b[4];
      Put32(b, static_cast<uint32_t>(v));
      row.insert(row.end(), b, b + FixedSize(c));
    }
    if (cells[i]) nulls[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  }
  // Variable columns: their data, then eod and the offsets in reverse, then the count.
  std::vector<uint16_t> offsets;
  for (size_t i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    if (Fixed(c)) continue;
    // Offsets count from the row's start, its column count included. A NULL column gets one too,
    // equal to the next offset, so its length is zero; the mask bit tells it from an empty string.
    offsets.push_back(static_cast<uint16_t>(row.size()));
    if (!cells[i]) continue;
    nulls[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
    const std::vector<uint8_t> text = Ucs2(*cells[i]);
    if (c.type == ColumnType::Memo) {
      uint8_t head[12] = {};
      Put32(head, static_cast<uint32_t>(text.size()) | 0x80000000u);  // inline
      row.insert(row.end(), head, head + 12);
    }
    row.insert(row.end(), text.begin(), text.end());
  }
  if (!offsets.empty()) {
    offsets.push_back(static_cast<uint16_t>(row.size()));  // eod
    // Eod goes first and the first column's offset last, next to the count, which leaves eod out.
    for (size_t i = offsets.size(); i-- > 0;) {
      uint8_t b[2];
      Put16(b, offsets[i]);
      row.insert(row.end(), b, b + 2);
    }
    uint8_t b[2];
    Put16(b, static_cast<uint32_t>(offsets.size() - 1));
    row.insert(row.end(), b, b + 2);
  }
  row.insert(row.end(), nulls.begin(), nulls.end());
  return row;
}

// Lays out a header up to byte 63, a 25-byte entry per column, then the length-prefixed names.
// Columns and names must fit the one page.
Page TableDefinition(const Table& t, bool system, uint32_t usageRow, uint32_t freeRow) {
  Page p{};
  p[0] = 0x02;
  p[1] = 0x01;
  uint16_t varCount = 0;
  for (const Column& c : t.columns) varCount += Fixed(c) ? 0 : 1;
  Put32(&p[16], static_cast<uint32_t>(t.rows.size()));
  p[24] = 0x01;
  p[40] = system ? 0x53 : 0x4E;
  Put16(&p[41], static_cast<uint32_t>(t.columns.size()));
  Put16(&p[43], varCount);
  Put16(&p[45], static_cast<uint32_t>(t.columns.size()));
  Put32(&p[47], 0);
  Put32(&p[51], 0);
  Put32(&p[55], usageRow);
  Put32(&p[59], freeRow);
  size_t at = 63;
  uint16_t fixedOffset = 0, varIndex = 0;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const Column& c = t.columns[i];
    uint8_t* e = &p[at];
    e[0] = static_cast<uint8_t>(c.type);
    Put16(e + 5, static_cast<uint32_t>(i));
    Put16(e + 9, static_cast<uint32_t>(i));
    if (Fixed(c)) {
      e[15] = 0x01 | 0x02;
      if (c.fixedSize > 0) Put16(e + 11, 0x0409);  // general sort order
      // Sums the widths of the fixed columns before this one, the order in which EncodeRow stores
      // them.
      Put16(e + 21, fixedOffset);
      Put16(e + 23, FixedSize(c));
      fixedOffset = static_cast<uint16_t>(fixedOffset + FixedSize(c));
    } else {
      e[15] = 0x02;
      Put16(e + 7, varIndex++);
      Put16(e + 11, 0x0409);  // general sort order
      Put16(e + 23, c.type == ColumnType::Text ? 510 : 0);
    }
    at += 25;
  }
  for (const Column& c : t.columns) {
    const std::vector<uint8_t> name = Ucs2(c.name);
    Put16(&p[at], static_cast<uint32_t>(name.size()));
    std::copy(name.begin(), name.end(), p.begin() + static_cast<long>(at) + 2);
    at += 2 + name.size();
  }
  // For the six catalog columns the names end at 63 + 150 + 70 = 283, so this length is 275 and
  // the free space 3805.
  Put32(&p[8], static_cast<uint32_t>(at - 8));
  Put16(&p[2], static_cast<uint32_t>(kPage - at - 8));
  return p;
}

}  // namespace

std::vector<uint8_t> WriteJet4(const std::vector<Table>& tables) {
  // Pages: 0 header, 1 usage maps, then per table (the catalog first) its definition and its rows.
  Table catalog{"MSysObjects",
                {{"Id", ColumnType::Long}, {"ParentId", ColumnType::Long}, {"Name", ColumnType::Text},
                 {"Type", ColumnType::Integer}, {"Flags", ColumnType::Long}, {"LvProp", ColumnType::Ole}},
                {}};
  // The catalog is filled after its address is taken; the pointer stays good because the catalog
  // itself does not move.
  std::vector<const Table*> all{&catalog};
  for (size_t i = 0; i < tables.size(); ++i) {
    // Must match the page the loop below gives table i, which is at position i + 1 there: 2 + 2 *
    // (i + 1).
    const uint32_t definitionPage = static_cast<uint32_t>(4 + 2 * i);
    catalog.rows.push_back({std::to_string(definitionPage), std::string("251658241"), tables[i].name,
                            std::string("1"), std::string("0"), std::nullopt});
    all.push_back(&tables[i]);
  }
  std::vector<Page> pages(2 + 2 * all.size());
  pages[0].fill(0);
  Page& head = pages[0];
  head[1] = 0x01;
  const char magic[] = "Standard Jet DB";
  // sizeof counts the closing zero, so the text fills bytes 4 to 19, right up to the version
  // field.
  std::copy(magic, magic + sizeof magic, head.begin() + 4);
  Put32(&head[0x14], 1);  // Jet 4
  Put16(&head[0x6E], 0x0409);
  // Comes after the sort order at 0x6E is set, since that field lies inside the encrypted range.
  Rc4(&head[0x18], 128);

  RowPage maps(0x01, 0);
  for (size_t t = 0; t < all.size(); ++t) {
    const uint32_t definitionPage = static_cast<uint32_t>(2 + 2 * t), dataPage = definitionPage + 1;
    std::vector<uint8_t> used(64, 0);  // type 0: start page 0, one bit per page
    // Data page 11, for example, sets bit 3 of byte 6.
    used[5 + dataPage / 8] = static_cast<uint8_t>(1 << (dataPage % 8));
    const int usedRow = maps.Add(used);
    const int freeRow = maps.Add(std::vector<uint8_t>(64, 0));
    // Map pointers hold the page, here 1, above the low byte and the row number in it. At 66 bytes
    // a map row page 1 holds 61 of them, enough for 30 tables with the catalog.
    pages[definitionPage] = TableDefinition(*all[t], t == 0, (1u << 8) | static_cast<uint32_t>(usedRow),
                                            (1u << 8) | static_cast<uint32_t>(freeRow));
    RowPage data(0x01, definitionPage);
    for (const auto& row : all[t]->rows) data.Add(EncodeRow(*all[t], row));
    pages[dataPage] = data.Finish();
  }
  pages[1] = maps.Finish();
  std::vector<uint8_t> out;
  // Page n must start at byte n * 4096, so pages go out in order and without gaps.
  for (const Page& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace kestro::test::jet
