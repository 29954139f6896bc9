#pragma once
// Starts wxWidgets once for a GoogleTest program of GUI tests on a display of the program's own
// (support/own_display.h; the DISPLAY it was given when Xvfb is missing). Include it in exactly one
// source of the program; tests that need windows begin with NEED_DISPLAY().

#include <gtest/gtest.h>
#include <wx/init.h>

#include "support/own_display.h"

namespace kestro::test {

inline bool g_wx = false;

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!UseOwnDisplay()) return;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    g_wx = wxEntryStart(argc, argv);
  }
  void TearDown() override {
    if (g_wx) wxEntryCleanup();
#ifdef KESTRO_WX_OWN_DISPLAY
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
#endif
  }

#ifdef KESTRO_WX_OWN_DISPLAY
 private:
  // Starts Xvfb, which writes its display number to the pipe, and points DISPLAY at it; without
  // Xvfb DISPLAY is unset and the tests skip.
  void StartOwnDisplay() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (xvfb_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  pid_t xvfb_ = -1;
#endif
};

inline const auto* const g_wxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace kestro::test

#define NEED_DISPLAY() \
  if (!::kestro::test::g_wx) GTEST_SKIP() << "no display"
