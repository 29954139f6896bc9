#pragma once
// A virtual X display of a test's own. Xvfb chooses a free display number itself and tells it through
// a pipe (-displayfd), so tests running side by side never race for a number and never touch a
// person's desktop. C++ tests call UseOwnDisplay() (the wxWidgets environment and the emulator
// driver do); shell-driven tests run under the program `kestro-own-display` (tests/README.md).

#include <sys/types.h>

#include <string>

namespace kestro::test {

constexpr const char* kDefaultScreen = "1600x1400x24";

class OwnDisplay {
 public:
  // Starts Xvfb with one screen of the given geometry (WxHxDepth); waits at most 30 s for it.
  explicit OwnDisplay(const std::string& screen = kDefaultScreen);
  ~OwnDisplay();  // stops the server
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  // Points DISPLAY at this display (and drops WAYLAND_DISPLAY) for this process and its children.
  void Export() const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Gives the rest of this process an own display when Xvfb is installed; otherwise keeps DISPLAY as it
// is. Returns whether DISPLAY names a display now. Call it before any X connection is made.
bool UseOwnDisplay(const std::string& screen = kDefaultScreen);

}  // namespace kestro::test
