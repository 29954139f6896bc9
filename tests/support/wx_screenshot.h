#pragma once
// A picture of one window of a wxWidgets test, for the test's output folder: the window is let reach
// the screen and paint, then the screen's rectangle under it is kept as <folder>/<name>.png
// (ImageMagick's import). A picture only: nothing is checked.

#include <wx/window.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"

namespace kestro::test {

inline void WindowScreenshot(wxWindow* window, const std::string& folder, const std::string& name) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!window->IsShownOnScreen() && std::chrono::steady_clock::now() < end) wxYield();
  for (int i = 0; i < 10; ++i) {
    window->Refresh();
    window->Update();
    wxYield();
    std::this_thread::sleep_for(20ms);
  }
  std::filesystem::create_directories(folder);
  const wxRect r = window->GetScreenRect();
  std::string out;
  RunProgram({"import", "-window", "root", "-crop",
              std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                  std::to_string(r.y),
              folder + "/" + name + ".png"},
             "", &out);
}

}  // namespace kestro::test
