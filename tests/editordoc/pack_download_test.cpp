// A program made by Pack-and-Go from an open golden configuration, run (the driven Download binary
// copied in front of it, under Xvfb when there is no display) against the simulated remote: the
// remote receives the configuration byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "doc_fixture.h"
#include "kestro/app/pack_and_go.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

#ifndef KESTRO_DRIVEN_DOWNLOAD
#error "KESTRO_DRIVEN_DOWNLOAD must name the driven Download binary"
#endif

namespace kestro::test {
namespace {

TEST(PackAndGoProgram, DownloadsTheSavedConfigurationByteForByte) {
  if (!HaveProgram("Xvfb") && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  // The program and the remote wait as long as a real link lets them (no time scale): on a busy
  // machine the remote may take longer than a fifth of the search's second to answer the break.
  SimRemote remote;
  ASSERT_TRUE(remote.ok());
  remote.SetCapabilities(0x60301, 0x60301);

  DocWorld world(kRowZandor);
  TestDocument::aliasesAsWritten = true;
  TestDocument* doc = world.Open(CopyFixture(world, "rich_60301.kvf"));
  ASSERT_NE(doc, nullptr);
  const std::vector<uint8_t> golden = ReadFileBytes(Fixture("kvf/rich_60301.kvf"));
  std::filesystem::create_directory(world.dir.File("dist"));
  app::PackRequest request;
  request.programPath = world.dir.File("dist/remote.exe");
  request.name = "a.kvf";
  request.distributor = "Shop";
  request.comments = "x";
  std::string message;
  ASSERT_EQ(app::PackAndGo(*doc, request, KESTRO_DRIVEN_DOWNLOAD, &message), app::PackOutcome::kWritten) << message;

  ScopedEnv ports("KESTRO_PORTS", remote.path());
  ScopedEnv scale("KESTRO_TIME_SCALE", "100");
  ScopedEnv script("KESTRO_WIZARD_SCRIPT", "wait:1 next wait:2 next wait:3 next wait:4 next");
  ScopedEnv config("XDG_CONFIG_HOME", world.dir.File("config"));
  std::vector<std::string> argv;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) argv = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24"};
  argv.push_back(request.programPath);
  std::string log;
  ASSERT_EQ(RunProgram(argv, "", &log), 0) << log;
  EXPECT_NE(log.find("field 1003 \"a.kvf\""), std::string::npos) << log;
  EXPECT_NE(log.find("field 1005 \"Shop\""), std::string::npos) << log;

  // The remote keeps the configuration itself; it came with XMODEM's padding after it.
  EXPECT_EQ(remote.Configuration(), golden);
  const auto transfers = remote.Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  const std::vector<uint8_t>& got = transfers[0].data;
  ASSERT_GE(got.size(), golden.size());
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(golden.size())), golden);
  for (size_t i = golden.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
}

}  // namespace
}  // namespace kestro::test
