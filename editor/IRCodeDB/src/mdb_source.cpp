// The Jet table source over mdbtools' libmdb.
//
// libmdb follows the page numbers, row offsets and usage maps of the file without checking them, so
// a damaged file can crash it. It therefore never runs in the editor's process: each opening is
// read by a child process, with the tables the database announced (Expect), which sends the rows
// back through a pipe; a table asked for later gets a child of its own. A child that
// dies, runs past its deadline or sends less than a whole answer is a failed read, and so is
// anything libmdb writes to its standard output or error (its own complaints about pages it
// refuses) and a table whose rows disagree with the row count of its definition.

#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "kestro/common/cp1252.h"
#include "kestro/ircodedb/jet_database.h"

namespace kestro::ircodedb {

namespace {

// How long a child may take over one table before it counts as hung.
constexpr std::chrono::seconds kChildDeadline{60};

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

// Reads the `columns` of `table` into `out` as rows; the outcome, with a description in `error`.
Outcome ReadTableInChild(MdbHandle* mdb, const JetTableRequest& request, std::string& out, std::string& error) {
  const std::string& table = request.table;
  const std::vector<std::string>& columns = request.columns;
  std::vector<char> name(table.begin(), table.end());
  name.push_back('\0');
  MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
  if (!def) {
    error = "The IR code database has no table [" + table + "]";
    return Outcome::kNoTable;
  }
  Outcome outcome = Outcome::kOk;
  // One bind buffer per requested column; libmdb writes at most its bind size into each.
  const size_t bindSize = MDB_BIND_SIZE;
  std::vector<std::vector<char>> buffers(columns.size(), std::vector<char>(bindSize + 1, 0));
  std::vector<int> lengths(columns.size(), 0);
  if (!mdb_read_columns(def)) {
    outcome = Outcome::kDamaged;
    error = "The columns of table [" + table + "] cannot be read";
  } else {
    mdb_set_bind_size(mdb, bindSize);
    for (size_t c = 0; outcome == Outcome::kOk && c < columns.size(); ++c) {
      int number = 0;
      for (unsigned i = 0; i < def->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        if (columns[c] == col->name) number = static_cast<int>(i) + 1;
      }
      if (number == 0) {
        outcome = Outcome::kNoColumn;
        error = "Table [" + table + "] has no column [" + columns[c] + "]";
      } else {
        mdb_bind_column(def, number, buffers[c].data(), &lengths[c]);
      }
    }
  }
  if (outcome == Outcome::kOk) {
    mdb_rewind_table(def);
    unsigned long rows = 0;
    while (mdb_fetch_row(def)) {
      ++rows;
      out.push_back('R');
      for (size_t c = 0; c < columns.size(); ++c) {
        if (lengths[c] <= 0) {
          out.push_back(0);
          continue;
        }
        const size_t len = std::min(static_cast<size_t>(lengths[c]), bindSize);
        buffers[c][len] = '\0';
        const size_t n = strnlen(buffers[c].data(), len);
        out.push_back(1);
        PutU32(out, static_cast<uint32_t>(n));
        out.append(buffers[c].data(), n);
      }
    }
    if (rows != def->num_rows) {
      outcome = Outcome::kDamaged;
      error = "Table [" + table + "] holds " + std::to_string(rows) + " readable rows of the " +
              std::to_string(def->num_rows) + " it declares";
    }
  }
  mdb_free_tabledef(def);
  return outcome;
}

// The child's work: opens the file and reads each requested table. Appends to `out` the outcome of
// the opening, then (when it opened) each table's rows and outcome.
void ReadInChild(const std::string& path, const std::vector<JetTableRequest>& requests, int complaintsFd,
                 std::string& out) {
  off_t seen = 0;
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) {
    // A file that is there but does not open is no readable Jet database.
    if (access(path.c_str(), F_OK) != 0)
      return PutOutcome(out, Outcome::kNoFile, "Cannot open the IR code database " + path);
    const std::string complaint = Complaints(complaintsFd, seen);
    return PutOutcome(out, Outcome::kDamaged, complaint.empty() ? "it is no Jet database" : complaint);
  }
  const bool catalog = mdb_read_catalog(mdb, MDB_TABLE) != nullptr;
  std::string complaint = Complaints(complaintsFd, seen);
  if (!catalog || !complaint.empty()) {
    mdb_close(mdb);
    return PutOutcome(out, Outcome::kDamaged, complaint.empty() ? "its table list cannot be read" : complaint);
  }
  PutOutcome(out, Outcome::kOk, std::string());
  for (const JetTableRequest& request : requests) {
    std::string error;
    Outcome outcome = ReadTableInChild(mdb, request, out, error);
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

// Runs ReadInChild in a child process; the child's answer, or false when it did not give a whole
// one (`error` then says why).
bool RunChild(const std::string& path, const std::vector<JetTableRequest>& requests, std::string& answer,
              std::string& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "Cannot start the reader of the IR code database";
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    error = "Cannot start the reader of the IR code database";
    return false;
  }
  if (pid == 0) {
    // The child: a crash ends it plainly (no handler of the parent's runs), and what libmdb prints
    // goes to an anonymous file that is read back as its complaints.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE}) signal(sig, SIG_DFL);
    close(fds[0]);
    std::FILE* complaints = std::tmpfile();
    if (!complaints) _exit(2);
    const int cfd = fileno(complaints);
    if (dup2(cfd, STDOUT_FILENO) < 0 || dup2(cfd, STDERR_FILENO) < 0) _exit(2);
    std::string out;
    ReadInChild(path, requests, cfd, out);
    _exit(WriteAll(fds[1], out) ? 0 : 2);
  }
  close(fds[1]);
  answer.clear();
  const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
  bool timedOut = false;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "The IR code database " + path + " is damaged: its reader " +
            (timedOut ? std::string("did not finish") : std::string("failed"));
    return false;
  }
  return true;
}

class MdbSource : public IJetSource {
 public:
  void Expect(const std::vector<JetTableRequest>& tables) override { expected_ = tables; }

  bool Open(const std::string& path, std::string& error) override {
    path_ = path;
    return Read(expected_, error);
  }

  bool ReadTable(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string& error) override {
    auto it = tables_.find(Key(table, columns));
    if (it == tables_.end()) {
      if (!Read({{table, columns}}, error)) return false;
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
  // the file did not open (or the answer is unusable).
  bool Read(const std::vector<JetTableRequest>& requests, std::string& error) {
    damaged_ = false;
    std::string answer;
    if (!RunChild(path_, requests, answer, error)) {
      damaged_ = true;
      return false;
    }
    size_t at = 0;
    Table opening;
    if (!Section(answer, at, 0, opening)) return Broken(error);
    if (!opening.ok) {
      damaged_ = opening.damaged;
      error = opening.error;
      return false;
    }
    std::vector<std::pair<std::string, Table>> read;
    for (const JetTableRequest& request : requests) {
      Table t;
      if (!Section(answer, at, request.columns.size(), t)) return Broken(error);
      read.emplace_back(Key(request.table, request.columns), std::move(t));
    }
    if (at != answer.size()) return Broken(error);
    for (auto& [key, t] : read) tables_[key] = std::move(t);
    return true;
  }

  // One section of a child's answer: rows of `columns` cells, then the outcome.
  bool Section(const std::string& answer, size_t& at, size_t columns, Table& t) {
    while (at < answer.size() && answer[at] == 'R') {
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
    t.error = t.damaged && message.find(path_) == std::string::npos
                  ? "The IR code database " + path_ + " is damaged: " + message
                  : message;
    if (!t.ok) t.rows.clear();
    return true;
  }

  bool Broken(std::string& error) {
    damaged_ = true;
    error = "The IR code database " + path_ + " is damaged: its reader gave an incomplete answer";
    return false;
  }

  std::string path_;
  std::vector<JetTableRequest> expected_;
  bool damaged_ = false;
  // Tables read, by name and requested columns.
  std::map<std::string, Table> tables_;
};

}  // namespace

std::unique_ptr<IJetSource> MakeMdbSource() { return std::make_unique<MdbSource>(); }

}  // namespace kestro::ircodedb
