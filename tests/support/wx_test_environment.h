#pragma once
// Starts wxWidgets once for a GoogleTest program of GUI tests on a display of the program's own
// (support/own_display.h; the DISPLAY it was given when Xvfb is missing). Include it in exactly one
// source of the program; tests that need windows begin with NEED_DISPLAY(). A program whose tests need
// another screen size defines KESTRO_TEST_SCREEN (such as "1024x768x24") before including it.

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>

#include "support/own_display.h"

#ifndef KESTRO_TEST_SCREEN
#define KESTRO_TEST_SCREEN ::kestro::test::kDefaultScreen
#endif

namespace kestro::test {

inline bool g_wx = false;

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Each line as it is printed: a test stopped for taking too long still shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!UseOwnDisplay(KESTRO_TEST_SCREEN)) return;
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    g_wx = wxEntryStart(argc, argv);
  }
  void TearDown() override {
    if (g_wx) wxEntryCleanup();
  }

};

inline const auto* const g_wxEnvironment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace kestro::test

#define NEED_DISPLAY() \
  if (!::kestro::test::g_wx) GTEST_SKIP() << "no display"
