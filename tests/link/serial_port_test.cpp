// The serial port layer: slot configuration, raw exclusive ports on real ptys, total time-outs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "kestro/platform/serial_port.h"
#include "kestro/platform/settings_store.h"
#include "link_test_util.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

using linktest::Pty;
using Clock = std::chrono::steady_clock;

// Whole milliseconds since start, cut down and not rounded: 150.9 ms gives 150. The steady clock
// does not step back, so a change of the system time during a test cannot upset the bounds checked
// below.
long ElapsedMs(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// An entry's position is its slot number, so an empty entry in the middle is kept: dropping it
// from "/dev/a,,/dev/c" would move /dev/c from slot 2 to slot 1. Blanks around an entry are cut
// off, and a comma at the end adds no slot.
TEST(SerialPorts, PortListText) {
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  } cases[] = {
      {"", {}},
      {"/dev/ttyUSB0", {"/dev/ttyUSB0"}},
      {" /dev/a , /dev/b ", {"/dev/a", "/dev/b"}},
      {"/dev/a,,/dev/c", {"/dev/a", "", "/dev/c"}},  // a gap ends the slots there
      {"/dev/a,", {"/dev/a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePortList(c.text), c.paths) << c.text;
}

// Whole numbers from 1 to 100 are taken; anything else in the table, 0 and 101 included, falls
// back to 100, which is real time. A mistyped value therefore cannot stretch the waits or remove
// them.
TEST(SerialPorts, TimeScaleText) {
  struct Case {
    const char* text;
    unsigned scale;
  } cases[] = {{"10", 10}, {"1", 1}, {"100", 100}, {" 5 ", 5}, {"0", 100},
               {"101", 100}, {"1000", 100}, {"abc", 100}, {"", 100}, {"-5", 100}};
  for (const auto& c : cases) EXPECT_EQ(ParseTimeScale(c.text), c.scale) << c.text;
}

TEST(SerialPorts, ScanPutsUsbAdaptersFirstAndSkipsUartlessPorts) {
  test::TempDir dev, sys;
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS12", "ttyS3", "ttyS",
                           "ttyUSBx", "console", "tty0"}) {
    std::ofstream(dev.File(name)) << "";
  }
  // Port types as the second directory gives them: a type of 0 means no UART behind the name, so
  // ttyS1 is dropped. ttyS0 gets no entry and is still listed, so a missing type does not rule a
  // port out.
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
           {"ttyS1", "0"}, {"ttyS3", "4"}, {"ttyS12", "4"}}) {
    // An output stream creates a file but no directory, so the directory has to exist before its
    // type file is written.
    ASSERT_EQ(::mkdir(sys.File(name).c_str(), 0700), 0);
    std::ofstream(sys.File(name) + "/type") << type << "\n";
  }
  const std::string d = dev.path() + "/";
  // Numbers are compared as numbers: ttyUSB2 comes before ttyUSB10 and ttyS3 before ttyS12, where
  // plain text order would turn both pairs round. Names without a number after the prefix, ttyS
  // and ttyUSBx, are left out.
  EXPECT_EQ(ScanSerialDevices(dev.path(), sys.path()),
            (std::vector<std::string>{d + "ttyUSB2", d + "ttyUSB10", d + "ttyACM0", d + "ttyS0", d + "ttyS3",
                                      d + "ttyS12"}));
}

TEST(SerialPorts, EnvironmentOverridesTheSettingWhichOverridesTheScan) {
  MemorySettingsStore store;
  ASSERT_TRUE(store.CreateKey(kSerialSettingsKey));
  store.SetString(kSerialSettingsKey, "Ports", "/x/a, /x/b");
  store.SetDword(kSerialSettingsKey, "TimeScale", 20);
  {
    // An empty variable is no override, so the stored ports and scale come through. Setting both
    // also keeps values from the shell that runs the tests out of the result.
    test::ScopedEnv ports("KESTRO_PORTS", "");
    test::ScopedEnv scale("KESTRO_TIME_SCALE", "");
    SystemSerialPorts sp(&store);
    EXPECT_EQ(sp.SlotPaths(), (std::vector<std::string>{"/x/a", "/x/b"}));
    EXPECT_EQ(sp.SlotPath(1), "/x/b");
    EXPECT_EQ(sp.SlotPath(2), "");
    EXPECT_EQ(sp.TimeScalePercent(), 20u);
    EXPECT_EQ(sp.Probe(0), SerialOpenResult::kNotFound);
  }
  {
    test::ScopedEnv ports("KESTRO_PORTS", "/y/c");
    test::ScopedEnv scale("KESTRO_TIME_SCALE", "5");
    SystemSerialPorts sp(&store);
    EXPECT_EQ(sp.SlotPaths(), std::vector<std::string>{"/y/c"});
    EXPECT_EQ(sp.TimeScalePercent(), 5u);
  }
  {
    // Out of range: real time.
    store.SetDword(kSerialSettingsKey, "TimeScale", 0);
    test::ScopedEnv scale("KESTRO_TIME_SCALE", "");
    SystemSerialPorts sp(&store);
    EXPECT_EQ(sp.TimeScalePercent(), 100u);
  }
}

TEST(SerialPorts, ConfigurationIsReadAgainOnRefresh) {
  MemorySettingsStore store;
  test::ScopedEnv ports("KESTRO_PORTS", "/p/one");
  SystemSerialPorts sp(&store);
  EXPECT_EQ(sp.SlotPath(0), "/p/one");
  ::setenv("KESTRO_PORTS", "/p/two", 1);
  // The values already read stay in force, so slot numbers keep their meaning until the caller
  // asks for a new reading with Refresh.
  EXPECT_EQ(sp.SlotPath(0), "/p/one");
  sp.Refresh();
  EXPECT_EQ(sp.SlotPath(0), "/p/two");
}

TEST(SerialDevice, MovesEveryByteValueUnchangedInBothDirections) {
  Pty pty;
  ASSERT_FALSE(pty.path().empty());
  SerialOpenResult result;
  auto port = OpenSerialDevice(pty.path(), 115200, &result);
  ASSERT_TRUE(port) << static_cast<int>(result);
  ASSERT_TRUE(port->SetTimeouts(2000, 2000));
  // All 256 values are sent because a terminal in its default mode acts on some of them: 0x03
  // raises a signal, 0x0D becomes 0x0A, and 0x13 stops output until 0x11.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);

  ASSERT_TRUE(port->Write(all.data(), all.size(), nullptr));
  EXPECT_EQ(pty.Read(256, 2000), all);  // no CR/LF translation, no XON/XOFF taken out

  pty.Write(all);
  std::vector<uint8_t> got(256);
  size_t n = 0;
  EXPECT_TRUE(port->Read(got.data(), got.size(), &n));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(got, all);
  // This check comes after the write from the pty side, since with echo on those bytes would come
  // back to it.
  EXPECT_TRUE(pty.Read(1, 50).empty()) << "no echo";
}

TEST(SerialDevice, IsExclusiveWhileOpen) {
  Pty pty;
  auto first = OpenSerialDevice(pty.path(), 115200, nullptr);
  ASSERT_TRUE(first);
  SerialOpenResult result;
  EXPECT_FALSE(OpenSerialDevice(pty.path(), 115200, &result));
  EXPECT_EQ(result, SerialOpenResult::kUnavailable);
  EXPECT_EQ(ProbeSerialDevice(pty.path()), SerialOpenResult::kUnavailable);
  // Closing gives up the hold on the port. The probe that follows must not keep one of its own, or
  // the last open would fail.
  first.reset();
  EXPECT_EQ(ProbeSerialDevice(pty.path()), SerialOpenResult::kOpened);
  EXPECT_TRUE(OpenSerialDevice(pty.path(), 115200, &result));
}

TEST(SerialDevice, PortLockedByAnotherProgramIsUnavailable) {
  Pty pty;
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  // flock ties a lock to the open file description, not to the process, so a second open in this
  // same process meets it just as another program would.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  SerialOpenResult result;
  EXPECT_FALSE(OpenSerialDevice(pty.path(), 115200, &result));
  EXPECT_EQ(result, SerialOpenResult::kUnavailable);
  ::close(other);
}

TEST(SerialDevice, ReasonsWhyAPortDoesNotOpen) {
  test::TempDir dir;
  std::ofstream(dir.File("plain")) << "x";
  struct Case {
    std::string path;
    // The probe stops short of the terminal setup, so /dev/null and a plain file probe as kOpened
    // and fail in the full open.
    SerialOpenResult open, probe;
  } cases[] = {
      {"", SerialOpenResult::kNotFound, SerialOpenResult::kNotFound},
      {dir.File("missing"), SerialOpenResult::kNotFound, SerialOpenResult::kNotFound},
      {"/dev/null", SerialOpenResult::kSetupFailed, SerialOpenResult::kOpened},  // not a serial port
      {dir.File("plain"), SerialOpenResult::kSetupFailed, SerialOpenResult::kOpened},
  };
  for (const auto& c : cases) {
    // Starts at the value that means success, so an open that failed without setting a reason
    // would be caught.
    SerialOpenResult result = SerialOpenResult::kOpened;
    EXPECT_FALSE(OpenSerialDevice(c.path, 115200, &result)) << c.path;
    EXPECT_EQ(result, c.open) << c.path;
    EXPECT_EQ(ProbeSerialDevice(c.path), c.probe) << c.path;
  }
  EXPECT_EQ(std::ifstream(dir.File("plain")).get(), 'x') << "a plain file is left alone";
}

// A port that could not be opened keeps the search's words and adds what the system said, in the
// user's terms: a port the user may not open is no port "in use", and a reason that is no matter of
// access (a name too long) stands alone.
TEST(SerialDevice, PortLinesSayWhyAPortCouldNotBeOpened) {
  const std::string denied = "COM1 (/dev/ttyUSB0): access denied (in use by other application?)";
  const std::string group = " - permission denied: join the group that owns the port (e.g. dialout) and log in again";
  const struct Case {
    int state;
    // An errno value, looked at when the state is 1. With state 0 or 2 the port did open, so
    // EACCES and EBUSY leave no trace in those lines.
    int error;
    std::string line;
  } cases[] = {
      {1, EACCES, denied + group},
      {1, EPERM, denied + group},
      {1, EBUSY, denied + " - held by another program"},
      {1, EIO, "COM1 (/dev/ttyUSB0): Input/output error"},
      {1, ENAMETOOLONG, "COM1 (/dev/ttyUSB0): File name too long"},
      {1, 0, denied},
      {0, EACCES, "COM1 (/dev/ttyUSB0): opened but no response from RC device"},
      {2, EBUSY, "COM1 (/dev/ttyUSB0): does not support 115200 baud"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // One error is given for two ports: COM2 has none, which counts as 0 and yields the plain
    // words.
    EXPECT_EQ(ConnectErrorLines({c.state, 1}, {"/dev/ttyUSB0", "/dev/ttyS0"}, {c.error}),
              (std::vector<std::string>{c.line, "COM2 (/dev/ttyS0): access denied (in use by other application?)"}));
  }

  // The reasons, as the ports give them now: a port another program holds is busy, a free one opens,
  // a missing one is not there; only the ports the search could not open are asked.
  Pty held, free_port;
  const int other = ::open(held.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(SerialDeviceOpenError(held.path()), EBUSY);
  EXPECT_EQ(SerialDeviceOpenError(free_port.path()), 0);
  EXPECT_EQ(SerialDeviceOpenError("/dev/no-such-port"), ENOENT);
  // The third port is the held one again, but its state is 0: it is not asked and gives 0, not
  // EBUSY.
  EXPECT_EQ(PortOpenErrors({1, 1, 0}, {held.path(), free_port.path(), held.path()}),
            (std::vector<int>{EBUSY, 0, 0}));
  // Who holds it, where the system tells: this process, by its id and name.
  std::string name;
  // Read from /proc, as the kernel cuts this name to 15 characters and it may differ from the
  // program's file name.
  std::getline(std::ifstream("/proc/self/comm"), name);
  EXPECT_EQ(ConnectErrorLines({1}, {held.path()}, {EBUSY}),
            std::vector<std::string>{"COM1 (" + held.path() + "): access denied (in use by other application?) - held by "
                                     "another program: process " + std::to_string(::getpid()) + " (" + name + ")"});
  ::close(other);
  // The holder is looked up when the line is built, not when the error was recorded: the same
  // arguments name no process once the lock's descriptor is closed.
  EXPECT_EQ(ConnectErrorLines({1}, {held.path()}, {EBUSY}),
            std::vector<std::string>{"COM1 (" + held.path() + "): access denied (in use by other application?) - held by "
                                     "another program"});
  // A component over 255 bytes, as the search meets it.
  const std::string long_name = "/dev/" + std::string(300, 'x');
  EXPECT_EQ(SerialDeviceOpenError(long_name), ENAMETOOLONG);
  EXPECT_EQ(ConnectErrorLines({1}, {long_name}, PortOpenErrors({1}, {long_name})),
            std::vector<std::string>{"COM1 (" + long_name + "): File name too long"});
}

TEST(SerialDevice, ReadWaitsForEveryByteOrItsTotalTimeOut) {
  Pty pty;
  auto port = OpenSerialDevice(pty.path(), 115200, nullptr);
  ASSERT_TRUE(port);
  uint8_t buf[16];
  size_t got = 99;

  // Short: returns after the time-out with what came.
  port->SetTimeouts(200, 200);
  pty.Write({1, 2, 3});
  auto start = Clock::now();
  EXPECT_FALSE(port->Read(buf, 10, &got));
  EXPECT_EQ(got, 3u);
  // The lower bound sits 50 ms under the time-out to allow for timer slack; the upper one is wide
  // enough for a loaded machine.
  EXPECT_GE(ElapsedMs(start), 150);
  EXPECT_LT(ElapsedMs(start), 3000);

  // Complete: returns as soon as the last byte is there, long before the time-out.
  port->SetTimeouts(5000, 5000);
  pty.Write({4, 5, 6, 7});
  start = Clock::now();
  EXPECT_TRUE(port->Read(buf, 4, &got));
  EXPECT_EQ(got, 4u);
  // Had the read waited out its time-out, this would be about 5000 ms.
  EXPECT_LT(ElapsedMs(start), 2000);

  // Time-out 0: at once, with whatever is there.
  port->SetTimeouts(0, 0);
  start = Clock::now();
  EXPECT_FALSE(port->Read(buf, 4, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_LT(ElapsedMs(start), 100);
}

TEST(SerialDevice, BreakOnAPtyIsOneNulByte) {
  Pty pty;
  auto port = OpenSerialDevice(pty.path(), 115200, nullptr);
  ASSERT_TRUE(port);
  port->SetTimeouts(1000, 1000);
  EXPECT_TRUE(port->SendBreak(10));
  // Two bytes are asked for so that a second one would show.
  EXPECT_EQ(pty.Read(2, 200), std::vector<uint8_t>{0x00});
}

}  // namespace
}  // namespace kestro::platform
