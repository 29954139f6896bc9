#include "support/own_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace kestro::test {

OwnDisplay::OwnDisplay(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t parent = ::getpid();
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  const std::string fd = std::to_string(fds[1]);
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    if (::getppid() != parent) ::_exit(1);
    ::fcntl(fds[1], F_SETFD, 0);  // the write end goes to Xvfb
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // -noreset: no reset when the last client goes, which a next client could meet half done.
    // -r: no auto-repeat. On a busy machine a typed key's release can come later than the repeat
    // delay, and the server would then type the key twice.
    // -extension GLX: nothing under test draws with OpenGL. Without the extension neither the server
    // nor a GTK program that opens the display loads the software GL driver, which took about a third
    // of each program's start.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             "-r", "-extension", "GLX", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      number.clear();
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    if (::read(fds[0], &c, 1) != 1) break;  // the server ended
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  name_ = ":" + number;
}

OwnDisplay::~OwnDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void OwnDisplay::Export() const {
  if (!ok()) return;
  ::setenv("DISPLAY", name_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
}

bool UseOwnDisplay(const std::string& screen) {
  static std::unique_ptr<OwnDisplay> display;
  if (!display) {
    display = std::make_unique<OwnDisplay>(screen);
    display->Export();
  }
  const char* name = std::getenv("DISPLAY");
  return name && *name;
}

}  // namespace kestro::test
