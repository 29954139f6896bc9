// The Jet table source over mdbtools' libmdb.
//
// libmdb follows the page numbers, row offsets and usage maps of the file without checking them, so
// a damaged file can crash it. It therefore never runs in the editor's process: each opening and
// each table is read by a child process, which sends the rows back through a pipe. A child that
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

// What libmdb wrote to the redirected standard output and error: its first line, or empty.
std::string Complaints(int fd) {
  std::fflush(stdout);
  std::fflush(stderr);
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(std::min<off_t>(size, 512)), '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t eol = text.find('\n');
  if (eol != std::string::npos) text.resize(eol);
  return text.empty() ? std::string("libmdb reported a problem") : text;
}

// The child's work: opens the file and, when `table` is not empty, reads its `columns`. Appends
// the rows and the trailer to `out`.
void ReadInChild(const std::string& path, const std::string& table, const std::vector<std::string>& columns,
                 int complaintsFd, std::string& out) {
  auto finish = [&](Outcome outcome, const std::string& error) {
    out.push_back('E');
    out.push_back(static_cast<char>(outcome));
    PutU32(out, static_cast<uint32_t>(error.size()));
    out += error;
  };
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) return finish(Outcome::kNoFile, "Cannot open the IR code database " + path);
  if (!mdb_read_catalog(mdb, MDB_TABLE)) {
    mdb_close(mdb);
    const std::string complaint = Complaints(complaintsFd);
    return finish(Outcome::kDamaged, complaint.empty() ? "its table list cannot be read" : complaint);
  }
  Outcome outcome = Outcome::kOk;
  std::string error;
  if (!table.empty()) {
    std::vector<char> name(table.begin(), table.end());
    name.push_back('\0');
    MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!def) {
      outcome = Outcome::kNoTable;
      error = "The IR code database has no table [" + table + "]";
    } else if (!mdb_read_columns(def)) {
      outcome = Outcome::kDamaged;
      error = "The columns of table [" + table + "] cannot be read";
    }
    // One bind buffer per requested column; libmdb writes at most its bind size into each.
    const size_t bindSize = MDB_BIND_SIZE;
    std::vector<std::vector<char>> buffers(columns.size(), std::vector<char>(bindSize + 1, 0));
    std::vector<int> lengths(columns.size(), 0);
    if (outcome == Outcome::kOk) {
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
    if (def) mdb_free_tabledef(def);
  }
  mdb_close(mdb);
  // A table or column that seems missing after libmdb refused a page is damage too.
  const std::string complaint = Complaints(complaintsFd);
  if (!complaint.empty() && outcome != Outcome::kDamaged) {
    outcome = Outcome::kDamaged;
    error = complaint;
  }
  finish(outcome, error);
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
bool RunChild(const std::string& path, const std::string& table, const std::vector<std::string>& columns,
              std::string& answer, std::string& error) {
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
    ReadInChild(path, table, columns, cfd, out);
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
  bool Open(const std::string& path, std::string& error) override {
    path_ = path;
    std::vector<JetRow> none;
    return Read(std::string(), {}, none, error);
  }

  bool ReadTable(const std::string& table, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string& error) override {
    std::string key = table;
    for (const auto& c : columns) key += '\n' + c;
    auto it = tables_.find(key);
    if (it == tables_.end()) {
      std::vector<JetRow> rows;
      if (!Read(table, columns, rows, error)) return false;
      it = tables_.emplace(key, std::move(rows)).first;
    }
    for (const JetRow& r : it->second)
      if (!row(r)) break;
    return true;
  }

  bool Damaged() const override { return damaged_; }

 private:
  // One read by a child; the rows of `table` (none for the opening alone).
  bool Read(const std::string& table, const std::vector<std::string>& columns, std::vector<JetRow>& rows,
            std::string& error) {
    damaged_ = false;
    std::string answer;
    if (!RunChild(path_, table, columns, answer, error)) {
      damaged_ = true;
      return false;
    }
    size_t at = 0;
    while (at < answer.size() && answer[at] == 'R') {
      ++at;
      JetRow cells(columns.size());
      for (auto& cell : cells) {
        if (at >= answer.size()) return Broken(error);
        if (answer[at++] == 0) continue;
        std::string text;
        if (!GetText(answer, at, text)) return Broken(error);
        // libmdb gives UTF-8; the editor's texts are Windows-1252.
        cell = Utf8ToCp1252(text);
      }
      rows.push_back(std::move(cells));
    }
    std::string message;
    if (answer.size() - at < 2 || answer[at] != 'E') return Broken(error);
    const auto outcome = static_cast<Outcome>(answer[at + 1]);
    at += 2;
    if (!GetText(answer, at, message) || at != answer.size()) return Broken(error);
    if (outcome == Outcome::kOk) return true;
    damaged_ = outcome == Outcome::kDamaged;
    error = damaged_ && message.find(path_) == std::string::npos
                ? "The IR code database " + path_ + " is damaged: " + message
                : message;
    return false;
  }

  bool Broken(std::string& error) {
    damaged_ = true;
    error = "The IR code database " + path_ + " is damaged: its reader gave an incomplete answer";
    return false;
  }

  std::string path_;
  bool damaged_ = false;
  // Tables already read, by name and requested columns.
  std::map<std::string, std::vector<JetRow>> tables_;
};

}  // namespace

std::unique_ptr<IJetSource> MakeMdbSource() { return std::make_unique<MdbSource>(); }

}  // namespace kestro::ircodedb
