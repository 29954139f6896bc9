// Self-downloading programs written from the driven Download binary, each run on a virtual X display
// of its own (kestro-own-display) against the simulated remote on a pty.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/common/mlzo.h"
#include "kestro/downloader/payload_trailer.h"
#include "kestro/downloader/program_writer.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

#ifndef KESTRO_DRIVEN_DOWNLOAD
#error "KESTRO_DRIVEN_DOWNLOAD must name the driven Download binary"
#endif

namespace kestro::downloader {
namespace {

const std::string kStoredName = "C:\\Configs\\living room.kvf";
const char kName[] = "living room.kvf";

std::vector<uint8_t> SampleConfiguration() {
  return test::ReadFileBytes(std::string(KESTRO_FIXTURES) + "/downloader/sample_60301.kvf");
}

bool Contains(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }

// The log with the line breaks inside a message ("\n" as logged) taken as blanks: a message box breaks
// its long lines where the screen's width asks for it.
std::string Unbroken(std::string log) {
  for (size_t at = log.find("\\n"); at != std::string::npos; at = log.find("\\n", at)) log.replace(at, 2, " ");
  return log;
}

class DownloadProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is missing";
    ASSERT_TRUE(remote_.ok());
    remote_.SetCapabilities(0x60301, 0x60301);
    std::filesystem::create_directories(dir_.File("config"));
    std::filesystem::create_directories(dir_.File("dist"));
    program_ = dir_.File("dist/living-room");
  }

  void WriteProgram(const std::string& download = KESTRO_DRIVEN_DOWNLOAD,
                    const std::vector<uint8_t>& configuration = SampleConfiguration()) {
    SelfDownloaderSpec spec{download,     configuration, program_, kStoredName, "Kestro Remotes",
                            "Living room\nand kitchen"};
    ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
  }

  // The program's surroundings while it runs the driver's script.
  struct ProgramEnvironment {
    ProgramEnvironment(const std::string& ports, const std::string& script, const std::string& config)
        : ports_("KESTRO_PORTS", ports),
          scale_("KESTRO_TIME_SCALE", "100"),
          script_("KESTRO_WIZARD_SCRIPT", script),
          config_("XDG_CONFIG_HOME", config) {}
    test::ScopedEnv ports_, scale_, script_, config_;
  };
  std::vector<std::string> ProgramCommand() const { return {KESTRO_OWN_DISPLAY, "-s", "1024x768x24", program_}; }

  // Runs the program with the driver's script (behind the `wrapper` command, when given); returns its
  // exit status and fills log_.
  int Run(const std::string& script, const std::string& ports = "", std::vector<std::string> wrapper = {}) {
    ProgramEnvironment env(ports.empty() ? remote_.path() : ports, script, dir_.File("config"));
    log_.clear();
    const std::vector<std::string> program = ProgramCommand();
    wrapper.insert(wrapper.end(), program.begin(), program.end());
    const int status = test::RunProgram(wrapper, "", &log_);
    std::cout << log_;
    return status;
  }

  // Runs the program with the driver's script until its output holds `until` `times` times, then
  // sends it `signal`; returns its exit status (128 + the signal when it ended by it) and fills log_.
  int RunUntilSignalled(const std::string& script, const std::string& until, int times, int signal) {
    ProgramEnvironment env(remote_.path(), script, dir_.File("config"));
    log_.clear();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    const std::vector<std::string> command = ProgramCommand();
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    bool signalled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) < 0 && errno != EINTR) break;
      if (p.revents) {
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;  // the program has ended
        log_.append(buf, static_cast<size_t>(n));
      }
      size_t seen = 0;
      for (size_t at = log_.find(until); at != std::string::npos; at = log_.find(until, at + 1)) ++seen;
      if (!signalled && (seen >= static_cast<size_t>(times) || std::chrono::steady_clock::now() > deadline)) {
        if (seen >= static_cast<size_t>(times)) before_signal_ = Listing();
        ::kill(child, signal);  // passed on to the program
        signalled = true;
      }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::cout << log_;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The remote keeps the configuration itself; the last transfer brought `wire` (XMODEM's padding
  // after it).
  void ExpectReceived(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& wire = {}) {
    EXPECT_EQ(remote_.Configuration(), expected);
    const std::vector<uint8_t>& sent = wire.empty() ? expected : wire;
    const auto transfers = remote_.Transfers();
    ASSERT_FALSE(transfers.empty());
    const std::vector<uint8_t>& got = transfers.back().data;
    ASSERT_GE(got.size(), sent.size());
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(sent.size())), sent);
    for (size_t i = sent.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
  }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.File("dist"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  test::SimRemote remote_;
  std::string program_;
  std::string log_;
  std::vector<std::string> before_signal_;
};

TEST_F(DownloadProgram, DownloadsThroughEveryPage) {
  WriteProgram();
  ASSERT_EQ(Run("wait:1 about next wait:2 next wait:3 next wait:4 next"), 0);
  EXPECT_TRUE(Contains(log_, "payload present"));
  EXPECT_TRUE(Contains(log_, "page 1 \"Welcome to the KVF Downloader\""));
  EXPECT_TRUE(Contains(log_, "field 1003 \"living room.kvf\""));
  EXPECT_TRUE(Contains(log_, "field 1004 \"2600\""));
  EXPECT_TRUE(Contains(log_, "field 1005 \"Kestro Remotes\""));
  EXPECT_TRUE(Contains(log_, "field 1006 \"Living room\\nand kitchen\""));
  EXPECT_TRUE(Contains(log_, "about \"About KVF Downloader\""));
  EXPECT_TRUE(Contains(log_, "page 2 \"KVF Downloader - Step 2\""));
  EXPECT_TRUE(Contains(log_, "page 3 \"KVF Downloader - Device detected\""));
  EXPECT_TRUE(Contains(log_, "page 4 \"KVF Downloader - Success\""));
  EXPECT_TRUE(Contains(log_, "exit"));
  EXPECT_EQ(log_.find("message"), std::string::npos);
  ExpectReceived(SampleConfiguration());
  ASSERT_EQ(remote_.Transfers().size(), 1u);
  EXPECT_TRUE(remote_.Transfers()[0].completed);
  // The temporary copy is gone after the download.
  EXPECT_EQ(Listing(), std::vector<std::string>{"living-room"});
}

TEST_F(DownloadProgram, CompressedAndExtracted) {
  remote_.SetCompress(true);
  WriteProgram();
  ASSERT_EQ(Run("wait:1 next wait:2 extract next wait:3 next wait:4 next"), 0);
  EXPECT_EQ(log_.find("message"), std::string::npos);
  // The remote got the MLZO form of the configuration, byte for byte as the compressor makes it, and
  // keeps the configuration unpacked.
  const std::vector<uint8_t> sample = SampleConfiguration();
  std::istringstream in(std::string(sample.begin(), sample.end()));
  std::stringstream packed;
  ASSERT_LT(MlzoCompressFile(in, packed, kMlzoBlockSize), 0);
  const std::string p = packed.str();
  ExpectReceived(sample, std::vector<uint8_t>(p.begin(), p.end()));
  // The copy under the stored name's last component stays beside the program.
  EXPECT_EQ(Listing(), (std::vector<std::string>{kName, "living-room"}));
  EXPECT_EQ(test::ReadFileBytes(dir_.File(std::string("dist/") + kName)), SampleConfiguration());
}

// A date that does not exist is shown as the remote gave it, by the GUI thread.
TEST_F(DownloadProgram, AModifiedConfigurationOfThirtyFirstFebruary) {
  remote_.SetModified(true);
  remote_.SetTimestamp(2026, 2, 31, 2, 30, 0);
  WriteProgram();
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:no wait:3 next answer:yes wait:4 next"), 0);
  const size_t first = log_.find("message \"Your device contains a modified configuration from ");
  ASSERT_NE(first, std::string::npos) << log_;
  const std::string line = log_.substr(first, log_.find('\n', first) - first);
  EXPECT_NE(line.find("31"), std::string::npos) << line;
  EXPECT_NE(line.find("02:30"), std::string::npos) << line;
  EXPECT_EQ(line.find("Mar"), std::string::npos) << line;
  EXPECT_EQ(log_.find("assert"), std::string::npos) << log_;
}

TEST_F(DownloadProgram, AsksBeforeOverwritingAModifiedConfiguration) {
  remote_.SetModified(true);
  remote_.SetTimestamp(2002, 3, 1, 14, 5, 0);
  WriteProgram();
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:no wait:3 next answer:yes wait:4 next"), 0);
  const std::string question = "message \"Your device contains a modified configuration from ";
  const size_t first = log_.find(question);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log_.find(question, first + 1), std::string::npos);
  // The box breaks its long lines; the question is read with its breaks taken as blanks.
  const std::string line = Unbroken(log_.substr(first, log_.find('\n', first) - first));
  EXPECT_NE(line.find("2002"), std::string::npos) << line;
  EXPECT_NE(line.find(", do you want to overwrite it?\" \"KVF Downloader\""), std::string::npos) << line;
  EXPECT_NE(line.find("14:05:00"), std::string::npos) << line;
  // Declining sent nothing; the second try did.
  ASSERT_EQ(remote_.Transfers().size(), 1u);
  ExpectReceived(SampleConfiguration());
  EXPECT_EQ(Listing(), std::vector<std::string>{"living-room"});
}

// Another self-downloading program in the same folder writes its own "!temp!.kvf" while this one
// asks about the remote's modified configuration, or a FIFO that no program writes takes the name:
// this one sends the configuration it carries, never waits on the FIFO, and leaves what took the name
// where it is.
TEST_F(DownloadProgram, AnotherProgramsCopyUnderTheSameNameIsNeitherSentNorRemoved) {
  remote_.SetModified(true);
  WriteProgram();
  const std::string copy = dir_.File("dist/!temp!.kvf");
  const std::vector<uint8_t> other = test::ReadFileBytes(test::Fixture("kvf/rich_60301.kvf"));
  ASSERT_NE(other, SampleConfiguration());
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "another program's copy");
    std::filesystem::remove(copy);
    remote_.SetModified(true);
    const size_t transfers = remote_.Transfers().size();
    const std::string put = fifo ? "fifo:" + copy : "put:" + test::Fixture("kvf/rich_60301.kvf") + "," + copy;
    ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next " + put + " answer:yes wait:4 next"), 0) << log_;
    EXPECT_TRUE(Contains(log_, fifo ? "fifo done" : "put done")) << log_;
    ASSERT_EQ(remote_.Transfers().size(), transfers + 1);
    ExpectReceived(SampleConfiguration());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"!temp!.kvf", "living-room"}));
    struct stat st {};
    ASSERT_EQ(::lstat(copy.c_str(), &st), 0);
    if (fifo) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    } else {
      EXPECT_EQ(test::ReadFileBytes(copy), other);
    }
  }
}

TEST_F(DownloadProgram, Refusals) {
  WriteProgram();
  // No remote on the ports: page 2 says so and stays. A port missing before the remote's: the search
  // counts no port past it, so the remote's port is named as not tried, in the editor's words; where
  // the ports are set follows whole. The box breaks its lines to stay inside the screen, so the text
  // is compared with its line breaks taken as blanks.
  const std::string missing = dir_.File("no-such-port");
  // A port another program holds: the search cannot open it, and the box says why.
  int held_master = -1, held = -1;
  char held_name[256] = {};
  ASSERT_EQ(::openpty(&held_master, &held, held_name, nullptr, nullptr), 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // A recipient of the program has no settings tool: the environment is named alone.
  const std::string hint =
      "Serial ports are set by the environment variable KESTRO_PORTS (comma-separated device paths), for example: "
      "KESTRO_PORTS=/dev/ttyUSB0";
  // A port whose path is not UTF-8 (byte 0xE9) is named as well, and so are the ports after it.
  const std::string latin1 = dir_.File("d\xe9v-port");
  std::string holder_name;
  std::getline(std::ifstream("/proc/self/comm"), holder_name);
  const std::string holder = "process " + std::to_string(::getpid()) + " (" + holder_name + ")";
  const struct Case {
    std::string ports;
    std::vector<std::string> lines;
  } cases[] = {
      {missing, {"COM1 (" + missing + "): no such device"}},
      {missing + "," + remote_.path(),
       {"COM1 (" + missing + "): no such device",
        "COM2 (" + remote_.path() + "): not tried (a port before it does not exist)"}},
      {std::string(held_name),
       {std::string("COM1 (") + held_name + "): access denied (in use by other application?) - held by another "
                                            "program: " + holder}},
      {latin1 + "," + missing, {"): no such device", "COM2 (" + missing + "): not tried (a port before it does not exist)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports);
    ASSERT_EQ(Run("wait:1 next wait:2 next answer:ok wait:2 close", c.ports), 0);
    std::string expected = c.lines[0];
    for (size_t i = 1; i < c.lines.size(); ++i) expected += " " + c.lines[i];
    expected += "  " + hint + "\" \"KVF Downloader\"";
    const std::string log = Unbroken(log_);
    // The path that is not UTF-8 is shown as the toolkit names it: the line is compared from its end.
    if (c.ports != latin1 + "," + missing) expected = "message \"Device is not connected to the PC!  " + expected;
    EXPECT_TRUE(Contains(log, expected)) << log_;
    EXPECT_NE(log.find("message \"Device is not connected to the PC!  COM1 ("), std::string::npos) << log_;
    EXPECT_EQ(log_.find("page 3"), std::string::npos);
  }
  EXPECT_TRUE(remote_.Transfers().empty());
  ::close(held);
  ::close(held_master);

  // A remote of another kind: the download dialog refuses; page 3 stays and keeps its copy.
  remote_.SetCapabilities(0x60001, 0x60001);
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, "message \"No valid device detected.\\nThe configuration file is of format 0x60301; the "
                             "device takes format 0x60001.\" \"KVF Downloader\""))
      << log_;
  EXPECT_TRUE(remote_.Transfers().empty());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"!temp!.kvf", "living-room"}));
}

// The remote goes after the device check (the cable pulled while "Connecting to the device..."
// shows): the download finds no remote, one box says so with the ports, and the wizard is back on
// its page with nothing sent.
TEST_F(DownloadProgram, ARemoteThatGoesAfterTheCheckIsReported) {
  WriteProgram();
  remote_.SetSilentAfter("comp seg");
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close"), 0);
  const std::string log = Unbroken(log_);
  size_t boxes = 0;
  for (size_t at = log.find("\nmessage "); at != std::string::npos; at = log.find("\nmessage ", at + 1)) ++boxes;
  EXPECT_EQ(boxes, 1u) << log_;
  EXPECT_TRUE(Contains(log, "message \"Device is not connected to the PC!  COM1 (" + remote_.path() +
                                "): opened but no response from RC device  Serial ports are set by the environment "
                                "variable KESTRO_PORTS (comma-separated device paths), for example: "
                                "KESTRO_PORTS=/dev/ttyUSB0\" \"KVF Downloader\""))
      << log_;
  EXPECT_EQ(log_.find("page 4"), std::string::npos);
  EXPECT_TRUE(remote_.Transfers().empty());
}

// A program in a folder the user may not write in says which folder and why: a folder of another
// user (run as "nobody": permission denied) and a read-only mount (a bind mount of its own).
TEST_F(DownloadProgram, AFolderThatCannotBeWrittenIsNamedWithTheReason) {
  if (!test::HaveProgram("setpriv") || !test::HaveProgram("unshare") || ::geteuid() != 0)
    GTEST_SKIP() << "needs root with setpriv and unshare";
  WriteProgram();
  const std::string dist = dir_.File("dist");
  // The user "nobody" reaches the program, its settings and the remote's port, and may not write in
  // the program's folder (root's, mode 0755).
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  ASSERT_EQ(::chmod(dist.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.File("config").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(remote_.path().c_str(), 0666), 0);
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
    std::string detail;  // the writer's line: what it could not do and the system's reason
  } cases[] = {
      {"another user's folder",
       {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "HOME=" + dir_.File("config")},
       "cannot save " + dist + "/!temp!.kvf: the folder " + dist + " must be writable for a safe save (Permission denied)"},
      {"a read-only mount",
       {"unshare", "-m", "sh", "-c", "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
        dist},
       "cannot create a temporary file beside " + dist + "/!temp!.kvf: Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close", "", c.wrapper), 0);
    // The box breaks its long lines: they are compared with the breaks taken as blanks.
    EXPECT_TRUE(Contains(Unbroken(log_), Unbroken("message \"Could not create a temporary file! It is possible that there "
                                                  "is not enough free harddisk space.\\n\\nFolder: " + dist +
                                                  "\\n" + c.detail +
                                                  "\\nThe program makes its copy beside itself: run it from a "
                                                  "folder you may write in.\" \"KVF Downloader\"")))
        << log_;
    EXPECT_TRUE(remote_.Transfers().empty());
    EXPECT_EQ(Listing(), std::vector<std::string>{"living-room"});
  }
}

// The not-connected box on the 1024 x 768 screen, for a port the user may not open under a path of
// 177 characters: the toolkit reports no fault (criticals end the program here), the box lies inside
// the screen, its text lies inside the box (no line reaches past its right edge), and the text holds
// the whole path and the whole reason (the path broken between its folders, so the text is compared
// without its blanks and line breaks).
TEST_F(DownloadProgram, ANotConnectedBoxFitsTheScreenWithTheWholeReason) {
  if (!test::HaveProgram("setpriv") || ::geteuid() != 0) GTEST_SKIP() << "needs root with setpriv";
  WriteProgram();
  std::string port = dir_.path() + "/serial/by-id/";
  port += std::string(177 - port.size() - 6, 'x') + "-port0";
  ASSERT_EQ(port.size(), 177u);
  std::filesystem::create_directories(std::filesystem::path(port).parent_path());
  test::WriteFileBytes(port, {});
  ASSERT_EQ(::chmod(port.c_str(), 0), 0);
  // Root without the capabilities that pass over a file's permissions: the port is refused to it.
  const std::vector<std::string> wrapper = {"env",
                                            "G_DEBUG=fatal-criticals",
                                            "setpriv",
                                            "--inh-caps=-dac_override,-dac_read_search",
                                            "--bounding-set=-dac_override,-dac_read_search",
                                            "--"};
  ASSERT_EQ(Run("wait:1 next wait:2 next answer:ok wait:2 close", port, wrapper), 0) << log_;
  const auto squeezed = [](std::string text) {
    for (const char* gap : {"\\n", " "})
      for (size_t at = text.find(gap); at != std::string::npos; at = text.find(gap, at)) text.erase(at, std::strlen(gap));
    return text;
  };
  EXPECT_NE(squeezed(log_).find(squeezed("COM1 (" + port + "): access denied (in use by other application?) - "
                                         "permission denied: join the group that owns the port (e.g. dialout) and "
                                         "log in again")),
            std::string::npos)
      << log_;
  const size_t at = log_.find("box at ");
  ASSERT_NE(at, std::string::npos) << log_;
  int x = -1, y = -1, width = 0, height = 0, textRight = 0, inside = 0;
  ASSERT_EQ(std::sscanf(log_.c_str() + at, "box at %d,%d size %dx%d text to %d of %d", &x, &y, &width, &height,
                        &textRight, &inside),
            6)
      << log_;
  EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= 1024 && y + height <= 768)
      << "the box at " << x << "," << y << ", " << width << "x" << height << ", is not inside the 1024x768 screen";
  EXPECT_GT(textRight, 0) << "the box shows no text";
  EXPECT_LE(textRight, inside) << "the box's text reaches " << textRight << " pixels, past its inside of " << inside;
  EXPECT_TRUE(remote_.Transfers().empty());
}

TEST_F(DownloadProgram, ADamagedConfigurationIsNeverSent) {
  // 100 bytes in the middle of the carried configuration changed: its checksum no longer fits.
  std::vector<uint8_t> damaged = SampleConfiguration();
  std::fill(damaged.begin() + 1000, damaged.begin() + 1100, 0x55);
  WriteProgram(KESTRO_DRIVEN_DOWNLOAD, damaged);
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, "message \"Incorrect archive file.\" \"KVF Downloader\""));
  EXPECT_EQ(log_.find("page 4"), std::string::npos);
  EXPECT_TRUE(remote_.Transfers().empty());
  EXPECT_EQ(Listing(), std::vector<std::string>{"living-room"});
}

TEST_F(DownloadProgram, ExtractAsksBeforeReplacingAFile) {
  WriteProgram();
  const std::string existing = dir_.File(std::string("dist/") + kName);
  test::WriteFileBytes(existing, test::Hex("0102"));
  // No: nothing is written or sent, page 3 stays.
  ASSERT_EQ(Run("wait:1 next wait:2 extract next wait:3 next answer:no wait:3 close"), 0);
  EXPECT_NE(log_.find(std::string("message \"") + existing + " already exists.\\nDo you want to replace it?\""),
            std::string::npos)
      << log_;
  EXPECT_EQ(test::ReadFileBytes(existing), test::Hex("0102"));
  EXPECT_TRUE(remote_.Transfers().empty());
  // Yes: the file is replaced and the download goes on.
  ASSERT_EQ(Run("wait:1 next wait:2 extract next wait:3 next answer:yes wait:4 next"), 0);
  EXPECT_EQ(test::ReadFileBytes(existing), SampleConfiguration());
  ExpectReceived(SampleConfiguration());
}

// Extract over a file the writer would refuse (read-only, a FIFO) says so at once, the writer's
// reason under a headline that names the file: no question about replacing it comes first. Nothing
// is written or sent, page 3 stays, and the file stays what it was.
TEST_F(DownloadProgram, ExtractOverAFileThatCannotBeWrittenSaysWhyWithoutAsking) {
  WriteProgram();
  const std::string existing = dir_.File(std::string("dist/") + kName);
  const struct {
    const char* what;
    std::function<bool()> make;
    std::string reason;
  } rows[] = {
      {"read-only",
       [&] {
         test::WriteFileBytes(existing, test::Hex("0102"));
         return ::chmod(existing.c_str(), 0444) == 0;
       },
       "the file is read-only"},
      {"a FIFO", [&] { return ::mkfifo(existing.c_str(), 0600) == 0; }, "it is not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(row.make());
    ASSERT_EQ(Run("wait:1 next wait:2 extract next wait:3 next answer:ok wait:3 close"), 0);
    EXPECT_TRUE(Contains(Unbroken(log_), Unbroken("message \"The configuration file was not extracted to " + existing +
                                                  ".\\n\\ncannot write " + existing + ": " + row.reason +
                                                  "\" \"KVF Downloader\"")))
        << log_;
    EXPECT_EQ(log_.find("already exists"), std::string::npos) << log_;
    EXPECT_TRUE(remote_.Transfers().empty());
    struct stat st {};
    ASSERT_EQ(::lstat(existing.c_str(), &st), 0);
    if (S_ISREG(st.st_mode)) EXPECT_EQ(test::ReadFileBytes(existing), test::Hex("0102"));
    else EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::filesystem::remove(existing);
  }
}

TEST_F(DownloadProgram, ALongCommentIsShownCut) {
  // One line of 100 KB: the first page shows its first 4096 bytes at once.
  SelfDownloaderSpec spec{KESTRO_DRIVEN_DOWNLOAD, SampleConfiguration(), program_, kStoredName, "Kestro Remotes",
                          ""};
  ASSERT_EQ(WriteSelfDownloader(spec), WriteProgramResult::kWritten);
  // A program written by another writer: the long comment is in the file.
  std::vector<uint8_t> program = test::ReadFileBytes(program_);
  const std::vector<uint8_t> sample = SampleConfiguration();
  const size_t payload = program.size() - sample.size() -
                         MakeTrailer(0, 0, "living room.kvf", "Kestro Remotes", "").size();
  program.resize(payload + sample.size());
  const std::vector<uint8_t> trailer = MakeTrailer(static_cast<uint32_t>(payload), static_cast<uint32_t>(sample.size()),
                                                   "living room.kvf", "Kestro Remotes", std::string(100 * 1024, 'c'));
  program.insert(program.end(), trailer.begin(), trailer.end());
  test::WriteFileBytes(program_, program);
  std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  ASSERT_EQ(Run("wait:1 close"), 0);
  EXPECT_TRUE(Contains(log_, "field 1006 \"" + std::string(4096, 'c') + "\""));
}

TEST_F(DownloadProgram, UnacknowledgedLastBlock) {
  WriteProgram();
  // 2600 bytes go as two 1024-byte blocks and five 128-byte ones; the last never gets its ACK.
  remote_.AddFault({test::SimFault::Kind::kDrop, 7, 5});
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, "message \"Error downloading configuration file into the device!\" \"KVF Downloader\""));
}

TEST_F(DownloadProgram, Cancelled) {
  WriteProgram();
  const std::string aborted =
      "message \"Downloading into device aborted!\\nConfiguration in the device may be corrupted!\" \"KVF "
      "Downloader\"";
  // While the remote is asked: the worker finishes its queries and sends nothing.
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next cancel answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, aborted));
  EXPECT_TRUE(remote_.Transfers().empty());

  // During the transfer (the first block goes unanswered for a while): the remote gets CAN.
  remote_.AddFault({test::SimFault::Kind::kDrop, 1, 3});
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next cancel-sending answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, "cancel \"Downloading Configuration file into your device...\""));
  EXPECT_TRUE(Contains(log_, aborted));
  ASSERT_EQ(remote_.Transfers().size(), 1u);
  EXPECT_TRUE(remote_.Transfers()[0].cancelled_by_peer);
  EXPECT_FALSE(remote_.Transfers()[0].completed);
  // The copy stays for the next try.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"!temp!.kvf", "living-room"}));
}

// The program ended by a signal after a failed download (the remote is of another kind): the
// temporary copy goes with it, an extracted copy and everything else beside the program stay.
TEST_F(DownloadProgram, AnEndBySignalRemovesTheTemporaryCopy) {
  const struct Case {
    int signal;
    bool extract;
    std::vector<std::string> left;
  } cases[] = {
      {SIGTERM, false, {"living-room", "notes.txt"}},
      {SIGHUP, false, {"living-room", "notes.txt"}},
      {SIGINT, false, {"living-room", "notes.txt"}},
      {SIGTERM, true, {kName, "living-room", "notes.txt"}},
  };
  WriteProgram();
  test::WriteFileBytes(dir_.File("dist/notes.txt"), {'h', 'i'});
  remote_.SetCapabilities(0x60001, 0x60001);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.extract ? ", extracted" : ""));
    const std::string script = std::string("wait:1 next wait:2 ") + (c.extract ? "extract " : "") +
                               "next wait:3 next answer:ok wait:3";
    before_signal_.clear();
    const int status = RunUntilSignalled(script, "page 3 ", 2, c.signal);
    EXPECT_TRUE(Contains(log_, "message \"No valid device detected.\\nThe configuration file is of format 0x60301; "
                               "the device takes format 0x60001.\" \"KVF Downloader\""))
        << log_;
    std::vector<std::string> copied = c.left;
    if (!c.extract) copied.insert(copied.begin(), "!temp!.kvf");
    EXPECT_EQ(before_signal_, copied) << "the copy is there while the program runs";
    EXPECT_EQ(status, 128 + c.signal) << "the program ends by the signal";
    EXPECT_EQ(Listing(), c.left);
    EXPECT_EQ(test::ReadFileBytes(dir_.File("dist/notes.txt")), (std::vector<uint8_t>{'h', 'i'}));
    std::filesystem::remove(dir_.File(std::string("dist/") + kName));
  }
  EXPECT_TRUE(remote_.Transfers().empty());
}

TEST_F(DownloadProgram, WithoutPayload) {
  // The Download program as the editor carries it: no trailer.
  std::filesystem::copy_file(KESTRO_DRIVEN_DOWNLOAD, program_);
  std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  ASSERT_EQ(Run("wait:1 next wait:2 next wait:3 next answer:ok wait:3 close"), 0);
  EXPECT_TRUE(Contains(log_, "payload absent"));
  EXPECT_TRUE(Contains(log_, "field 1003 \"\""));
  EXPECT_TRUE(Contains(log_,
                       "message \"The .Exe file doesn't contain extractable configuration file !\" \"KVF Downloader\""));
  EXPECT_EQ(Listing(), std::vector<std::string>{"living-room"});
}

}  // namespace
}  // namespace kestro::downloader
