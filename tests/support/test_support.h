#pragma once
// Helpers for test programs.

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestro::test {

// A fresh folder under the system temporary folder, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object and restores the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// "01 02 ff" and "0102ff" alike; everything else is ignored.
std::vector<uint8_t> Hex(const std::string& text);
// Path of a file under tests/fixtures.
std::string Fixture(const std::string& relative);

// Runs a program (argv, no shell) with the given standard input; returns its exit status and
// collects its standard output. Returns -1 when it cannot be started.
int RunProgram(const std::vector<std::string>& argv, const std::string& input, std::string* output);
bool HaveProgram(const std::string& name);
// The ids of the visible windows on this display whose title matches `pattern`, one a line. A window
// that closes while xdotool looks at it stops the search with an X error and no list: the search is
// made again until one runs through (for up to 30 s), since a failed search says nothing about which
// windows are shown; no search that ran through in that time gives no answer (nullopt), never an
// empty list.
std::optional<std::string> VisibleWindows(const std::string& pattern);
// A child process of `parent` (read from /proc), with the command name `command` when one is given
// (as the kernel keeps it: at most 15 characters); 0 when there is none.
int ChildOf(int parent, const std::string& command = std::string());

// Runs `job` as a user whom the permission bits hold back: this process's user, or kOtherUser (below)
// when that is root (whom they do not hold back). What the job gave back; nullopt as RunAsOtherUser.
std::optional<std::string> RunAsUserHeldBack(const std::function<std::string()>& job);

// Begins the rows of a test that only root can run (they make another user's file, change a file's
// owner or run as another user): for any other user the test ends here, reported as skipped with
// `rows` (what did not run) and why, the rows before it having run. Such rows come last in a test.
#define KESTRO_ROWS_NEEDING_ROOT(rows)                                                                 \
  if (::geteuid() != 0)                                                                                \
  GTEST_SKIP() << "not run: " << (rows) << " (only root can make another user's file or change owner)"

// A full disk, as this process sees it: while it lives, writes to regular files past `bytes` fail
// (EFBIG, with SIGXFSZ ignored). Pipes and terminals are not affected.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  uint64_t old_soft_ = 0;
  void (*old_handler_)(int) = nullptr;
};

// Runs `job(which, n)` for n = 0 to count - 1 in two processes at once (which = 0 and 1, each in a
// child of its own, the job's false ending it); true when both ran through.
bool InTwoProcesses(int count, const std::function<bool(int which, int n)>& job);

// Another user of the system: the one a real second user meets as (nobody's ids, 65534).
constexpr unsigned kOtherUser = 65534;
// Runs `job` in a child process that has become kOtherUser (ids and groups, and the further groups
// `also_in` as a member of them), and gives back what the job returned; nullopt when this process
// cannot change its user (it does not run as root) or the child did not end by itself.
std::optional<std::string> RunAsOtherUser(const std::function<std::string()>& job,
                                          const std::vector<unsigned>& also_in = {});

}  // namespace kestro::test
