/*
 * Gives tests their temporary folders, file bytes, child processes and temporary changes to
 * process-wide state. The scoped classes change the environment or a resource limit in the
 * constructor and undo it in the destructor, so nested objects of one kind must end in reverse
 * order. The functions that start children share one pattern: fork, let the child end through exec
 * or _exit, drain any pipe to its end, then reap the child and judge its exit status. The window
 * search and the program lookup are small shell scripts run through RunProgram.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef KESTRO_FIXTURES
#define KESTRO_FIXTURES "tests/fixtures"
#endif

namespace kestro::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp needs the six trailing X's and overwrites them in place, hence the writable,
  // null-terminated copy below.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kestro-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  // An unset variable differs from one set to an empty string: the destructor unsets the first and
  // puts the second back.
  had_ = old != nullptr;
  // Copied before setenv runs, which may invalidate the pointer getenv returned.
  if (had_) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
  else ::unsetenv(name_.c_str());
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  // The high digit waiting for its partner, or -1. For "1 2f", 1 waits across the space, 2
  // completes 0x12, and f is left without a partner and dropped.
  int hi = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) hi = v;
    else { out.push_back(static_cast<uint8_t>(hi * 16 + v)); hi = -1; }
  }
  return out;
}

std::string Fixture(const std::string& relative) { return std::string(KESTRO_FIXTURES) + "/" + relative; }

int RunProgram(const std::vector<std::string>& argv, const std::string& input, std::string* output) {
  int in[2], out[2];
  if (::pipe(in) != 0) return -1;
  if (::pipe(out) != 0) { ::close(in[0]); ::close(in[1]); return -1; }
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Feed the input from a child thread of work: write all, then read all (inputs are small).
  size_t off = 0;
  while (off < input.size()) {
    const ssize_t n = ::write(in[1], input.data() + off, input.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::close(in[1]);
  if (output) output->clear();
  char buf[4096];
  ssize_t n;
  // Reads to the end even when the caller wants no output, so the program cannot block on a full
  // pipe before it is waited for.
  while ((n = ::read(out[0], buf, sizeof buf)) > 0)
    if (output) output->append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program ended by a signal gives -1; one that execvp could not start gives 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> VisibleWindows(const std::string& pattern) {
  // The pattern arrives as $0, so the shell never parses its characters. Descriptor 3 carries the
  // window list past the pipe to standard output, while grep sees only xdotool's error text; a
  // match there becomes status 75.
  const std::string script =
      "{ xdotool search --onlyvisible --name \"$0\" 2>&1 1>&3 | grep -q 'X Error\\|BadWindow' && exit 75; exit 0; } 3>&1";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::string out;
    if (RunProgram({"sh", "-c", script, pattern}, "", &out) != 75) return out;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool HaveProgram(const std::string& name) {
  std::string out;
  return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", name}, "", &out) == 0;
}

int ChildOf(int parent, const std::string& command) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end after it was listed; the line then stays empty and the parenthesis check
    // skips it.
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // pid (command) state ppid ...: the command may hold spaces and parentheses.
    const size_t open = stat.find('('), close = stat.rfind(')');
    // The first '(' and the last ')' bound the name: "12 (a) b) S 7" gives "a) b", then state S
    // and parent 7.
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    // The kernel's name is cut, so "kestro-window-churn" is compared as "kestro-window-c".
    if (!command.empty() && stat.substr(open + 1, close - open - 1) != command.substr(0, 15)) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    int ppid = 0;
    if (rest >> state >> ppid && ppid == parent) return std::stoi(name);
  }
  return 0;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes) {
  // Ignored before the limit drops, because the signal's default action ends the process.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_ = limit.rlim_cur;
  // The hard limit stays as it was, which lets an unprivileged process raise the soft one again.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the file size");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(old_soft_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

bool InTwoProcesses(int count, const std::function<bool(int which, int n)>& job) {
  pid_t children[2] = {-1, -1};
  for (int which = 0; which < 2; ++which) {
    children[which] = ::fork();
    if (children[which] == 0) {
      for (int n = 0; n < count; ++n) {
        // _exit skips the exit handlers and buffered output inherited from the test program, which
        // would otherwise run or print twice.
        if (!job(which, n)) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  bool ok = true;
  for (pid_t child : children) {
    if (child < 0) {
      ok = false;
      continue;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The wait comes before this test, so the second child is reaped even when the first failed.
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

std::optional<std::string> RunAsOtherUser(const std::function<std::string()>& job,
                                          const std::vector<unsigned>& also_in) {
  if (::geteuid() != 0) return std::nullopt;
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(out[0]);
    std::vector<gid_t> groups = {kOtherUser};
    for (unsigned g : also_in) groups.push_back(g);
    // setuid comes last: once root's id is given up, the groups could no longer be changed.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
    // The job works on the child's copy of memory; only its returned text reaches the parent, not
    // changes to captured variables.
    const std::string text = job();
    size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(out[1], text.data() + at, text.size() - at);
      if (n <= 0) ::_exit(3);
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // Reading comes before waiting, since a text larger than the pipe holds would keep the child
  // from ending.
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Text from a child that failed partway is discarded.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

std::optional<std::string> RunAsUserHeldBack(const std::function<std::string()>& job) {
  // Under root the job runs in a child; otherwise it runs in this process, where its changes to
  // memory remain.
  if (::geteuid() == 0) return RunAsOtherUser(job);
  return job();
}

}  // namespace kestro::test
