#include "kestro/platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace kestro::platform {

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Marks every descriptor above standard error close-on-exec (async-signal-safe).
void CloseInheritedOnExec() {
#ifdef CLOSE_RANGE_CLOEXEC
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  long limit = ::sysconf(_SC_OPEN_MAX);
  if (limit < 0 || limit > 65536) limit = 65536;
  for (int fd = 3; fd < limit; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// Writes the whole buffer; only async-signal-safe calls (used between fork and exec).
void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

bool StartDetachedProcess(const ProcessStart& start, std::string* error, int* systemError) {
  if (systemError) *systemError = 0;
  if (start.argv.empty() || start.argv[0].empty()) return Fail(error, "no program given");
  for (const std::string& arg : start.argv)
    if (arg.find('\0') != std::string::npos) return Fail(error, "an argument holds a zero byte");
  if (start.workingFolder.find('\0') != std::string::npos) return Fail(error, "the folder holds a zero byte");

  // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
  std::vector<char*> argv;
  argv.reserve(start.argv.size() + 1);
  for (const std::string& arg : start.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const char* folder = start.workingFolder.empty() ? nullptr : start.workingFolder.c_str();

  // The grandchild reports a failed chdir or exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (systemError) *systemError = errno;
    return Fail(error, std::string("pipe: ") + std::strerror(errno));
  }

  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    if (systemError) *systemError = e;
    return Fail(error, std::string("fork: ") + std::strerror(e));
  }
  if (child == 0) {
    // The intermediate child: a new session, then the program in a grandchild, so that the program
    // is nobody's child to wait for (init adopts it).
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int e = errno;
      WriteAll(report[1], &e, sizeof e);
      ::_exit(1);
    }
    if (grandchild > 0) ::_exit(0);
    // Signals the caller ignored or blocked are the program's own again.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    CloseInheritedOnExec();
    if (folder && ::chdir(folder) != 0) {
      const int e = errno;
      const int where = 1;
      WriteAll(report[1], &e, sizeof e);
      WriteAll(report[1], &where, sizeof where);
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    const int e = errno;
    const int where = 2;
    WriteAll(report[1], &e, sizeof e);
    WriteAll(report[1], &where, sizeof where);
    ::_exit(127);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code[2] = {0, 0};
  size_t got = 0;
  while (got < sizeof code) {
    const ssize_t n = ::read(report[0], reinterpret_cast<char*>(code) + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(report[0]);
  if (got == 0) return true;  // the pipe closed on exec
  if (systemError) *systemError = code[0];
  const char* what = code[1] == 1 ? "cannot enter " : code[1] == 2 ? "cannot run " : "cannot start ";
  const std::string subject = code[1] == 1 ? start.workingFolder : start.argv[0];
  return Fail(error, what + subject + ": " + std::strerror(code[0]));
}

}  // namespace kestro::platform
