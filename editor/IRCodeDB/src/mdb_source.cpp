// The Jet table source over mdbtools' libmdb.

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <cstring>
#include <vector>

#include "kestro/common/cp1252.h"
#include "kestro/ircodedb/jet_database.h"

namespace kestro::ircodedb {

namespace {

class MdbSource : public IJetSource {
 public:
  ~MdbSource() override {
    if (mdb_) mdb_close(mdb_);
  }

  bool Open(const std::string& path, std::string& error) override {
    mdb_ = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb_) {
      error = "Cannot open the IR code database " + path;
      return false;
    }
    if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
      error = "Cannot read the tables of the IR code database " + path;
      return false;
    }
    return true;
  }

  bool ReadTable(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string& error) override {
    std::vector<char> name(table.begin(), table.end());
    name.push_back('\0');
    MdbTableDef* def = mdb_read_table_by_name(mdb_, name.data(), MDB_TABLE);
    if (!def) {
      error = "The IR code database has no table [" + table + "]";
      return false;
    }
    bool ok = true;
    if (!mdb_read_columns(def)) {
      error = "The columns of table [" + table + "] cannot be read";
      ok = false;
    }
    // One bind buffer per requested column; libmdb writes at most its bind size into each.
    const size_t bindSize = MDB_BIND_SIZE;
    mdb_set_bind_size(mdb_, bindSize);
    std::vector<std::vector<char>> buffers(columns.size(), std::vector<char>(bindSize + 1, 0));
    std::vector<int> lengths(columns.size(), 0);
    for (size_t c = 0; ok && c < columns.size(); ++c) {
      int number = 0;
      for (unsigned i = 0; i < def->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        if (columns[c] == col->name) number = static_cast<int>(i) + 1;
      }
      if (number == 0) {
        error = "Table [" + table + "] has no column [" + columns[c] + "]";
        ok = false;
      } else {
        mdb_bind_column(def, number, buffers[c].data(), &lengths[c]);
      }
    }
    if (ok) {
      mdb_rewind_table(def);
      JetRow cells(columns.size());
      while (mdb_fetch_row(def)) {
        for (size_t c = 0; c < columns.size(); ++c) {
          const size_t len = std::min(static_cast<size_t>(std::max(lengths[c], 0)), bindSize);
          buffers[c][len] = '\0';
          if (lengths[c] <= 0)
            cells[c].reset();
          else
            // libmdb gives UTF-8; the editor's texts are Windows-1252.
            cells[c] = Utf8ToCp1252(std::string(buffers[c].data(), strnlen(buffers[c].data(), len)));
        }
        if (!row(cells)) break;
      }
    }
    mdb_free_tabledef(def);
    return ok;
  }

 private:
  MdbHandle* mdb_ = nullptr;
};

}  // namespace

std::unique_ptr<IJetSource> MakeMdbSource() { return std::make_unique<MdbSource>(); }

}  // namespace kestro::ircodedb
