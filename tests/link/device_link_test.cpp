// DeviceLink: the device search, console queries, WaitForText and the commands, over fake lines and
// against the simulated remote on real ptys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/link/device_link.h"
#include "kestro/platform/settings_store.h"
#include "link_test_util.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::link {
namespace {

using namespace linktest;
using platform::FakeSerialLine;
using platform::FakeSerialPorts;
using test::SimFault;
using test::SimRemote;

constexpr unsigned kScale = 10;  // tests run the protocol at a tenth of its real waits

// ---- Over fake lines ----

struct FakeSlots {
  std::shared_ptr<FakeSerialPorts> ports = std::make_shared<FakeSerialPorts>();
  std::shared_ptr<FakeSerialLine> Silent() { return ports->AddLine(); }
  std::shared_ptr<FakeSerialLine> Answering() {
    auto line = ports->AddLine();
    line->break_reply = {'!'};
    return line;
  }
};

TEST(Search, RecordsWhatEachSlotDid) {
  FakeSlots s;
  s.ports->AddSlot(FakeSerialPorts::Kind::kBusy);
  s.ports->AddSlot(FakeSerialPorts::Kind::kSetupFails);
  auto silent = s.Silent();
  auto remote = s.Answering();
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  ASSERT_TRUE(device.FindDevice());
  TConnect* statuses = nullptr;
  EXPECT_EQ(device.ConnectError(&statuses), 4);
  ASSERT_NE(statuses, nullptr);
  EXPECT_EQ(statuses[0], ConnectPortUnavailable);
  EXPECT_EQ(statuses[1], ConnectPortSetupFailed);
  EXPECT_EQ(statuses[2], ConnectPortOpened);
  EXPECT_EQ(statuses[3], ConnectPortOpened);
  // The silent port got its BREAK and then five CANs, one per write, and was closed.
  EXPECT_EQ(silent->breaks, 1u);
  EXPECT_EQ(silent->writes, std::vector<std::vector<uint8_t>>(5, std::vector<uint8_t>{CAN}));
  EXPECT_FALSE(silent->open);
  EXPECT_TRUE(remote->open);
  EXPECT_EQ(device.link().port_index(), 3);

  // What ConnectError handed out is a copy taken under the link's lock: a later search changes the
  // link's own states, not the copy a caller still reads.
  s.ports->slots[0].kind = FakeSerialPorts::Kind::kSetupFails;
  remote->break_reply.clear();
  device.link().Close();
  EXPECT_FALSE(device.FindDevice());
  EXPECT_EQ(statuses[0], ConnectPortUnavailable);
  TConnect* again = nullptr;
  EXPECT_EQ(device.ConnectError(&again), 4);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0], ConnectPortSetupFailed);
}

TEST(Search, BeginsAtTheSlotThatAnsweredLast) {
  FakeSlots s;
  auto a = s.Silent();
  auto b = s.Silent();
  auto remote = s.Answering();
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  ASSERT_TRUE(device.FindDevice());
  EXPECT_EQ(s.ports->opened, (std::vector<int>{0, 1, 2}));

  // An open link is used as it is: no new open, but a new BREAK.
  ASSERT_TRUE(device.FindDevice());
  EXPECT_EQ(s.ports->opened.size(), 3u);
  EXPECT_EQ(remote->breaks, 2u);

  device.link().Close();
  ASSERT_TRUE(device.FindDevice());
  EXPECT_EQ(s.ports->opened, (std::vector<int>{0, 1, 2, 2}));
  EXPECT_EQ(a->breaks, 1u);
  EXPECT_EQ(b->breaks, 1u);
}

TEST(Search, NoRemoteLeavesTheLinkClosed) {
  FakeSlots s;
  auto a = s.Silent();
  auto b = s.Silent();
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  EXPECT_FALSE(device.FindDevice());
  EXPECT_FALSE(device.link().IsOpen());
  EXPECT_EQ(a->Written(), std::vector<uint8_t>(5, CAN));
  EXPECT_EQ(b->Written(), std::vector<uint8_t>(5, CAN));
  EXPECT_EQ(device.current_port(), 0);
}

TEST(Search, WithoutAnyPortCountsAgainOnTheNextCall) {
  FakeSlots s;
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  TConnect* statuses = nullptr;
  EXPECT_EQ(device.ConnectError(&statuses), 0);
  EXPECT_FALSE(device.FindDevice());
  EXPECT_EQ(device.ConnectError(&statuses), 0);
  s.Answering();
  EXPECT_TRUE(device.FindDevice());
  EXPECT_EQ(device.ConnectError(&statuses), 1);
}

// WaitForText over scripted input; -1 in the input is a read time-out.
TEST(WaitForText, MatchesAsTheRebootNeedsIt) {
  struct Case {
    std::vector<int> input;
    const char* text;
    std::vector<bool> calls;
  };
  auto in = [](const std::string& s) {
    std::vector<int> v;
    for (char c : s) v.push_back(c == '|' ? -1 : static_cast<unsigned char>(c));
    return v;
  };
  const Case cases[] = {
      {in("xabc"), "abc", {true}},
      {in("aabc"), "abc", {false}},   // the second 'a' resets the match and is not compared again
      {in("ababc"), "abc", {false}},
      {in("abcabc"), "abc", {true, true}},
      {in("ab|c"), "abc", {false, true}},  // a partial match survives a time-out
      {in("LINDO|VAR> "), "LINDOVAR> ", {false, true}},
      {in("Booting"), "Bo", {true}},
  };
  for (const auto& c : cases) {
    FakeSlots s;
    auto line = s.Answering();
    DeviceLink device(kFormKVFUtil, s.ports, 0);
    ASSERT_TRUE(device.FindDevice());
    line->input.assign(c.input.begin(), c.input.end());
    device.WaitForText(nullptr);
    std::vector<bool> got;
    for (size_t i = 0; i < c.calls.size(); ++i) got.push_back(device.WaitForText(c.text));
    EXPECT_EQ(got, c.calls) << c.text;
  }
  // A null text resets a partial match.
  FakeSlots s;
  auto line = s.Answering();
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  ASSERT_TRUE(device.FindDevice());
  line->input = {'L', 'I', 'N', -1, 'D', 'O'};
  EXPECT_FALSE(device.WaitForText("LINDO"));
  EXPECT_FALSE(device.WaitForText(nullptr));
  EXPECT_FALSE(device.WaitForText("LINDO"));
}

// A fake remote whose console answers each command with the next of its replies.
struct ConsoleLine {
  FakeSlots s;
  std::shared_ptr<FakeSerialLine> line = s.Answering();
  std::deque<std::string> replies;
  std::vector<std::string> commands;

  ConsoleLine() {
    line->on_write = [this](FakeSerialLine& l, const std::vector<uint8_t>& w) {
      if (w.empty() || w.back() != '\r') return;
      commands.emplace_back(w.begin(), w.end());
      if (replies.empty()) return;
      l.Feed(replies.front());
      l.FeedSilence();
      replies.pop_front();
    };
  }
};

std::string CapReplyOfLength(size_t n) {
  // "cap:0x1 0x" + zeros + "2\n": parses as (1, 2) at any length.
  std::string r = "cap:0x1 0x";
  r += std::string(n - r.size() - 2, '0');
  return r + "2\n";
}

TEST(Query, LongRepliesDependOnTheLibraryForm) {
  struct Case {
    LinkForm form;
    size_t length;
    int result;
  } cases[] = {
      {kFormKVFUtil, 31, 0},    {kFormKVFUtil, 32, 2},    {kFormKVFUtil, 33, 2},
      {kFormKestroUtil, 31, 0}, {kFormKestroUtil, 32, 0}, {kFormKestroUtil, 33, 0},
      {kFormLibrary44, 32, 0},
  };
  for (const auto& c : cases) {
    ConsoleLine console;
    console.replies = {CapReplyOfLength(c.length), CapReplyOfLength(c.length)};
    DeviceLink device(c.form, console.s.ports, 0);
    uint32_t a = 0, b = 0;
    EXPECT_EQ(device.GetCapabilities("kvf", &a, &b), c.result) << c.length;
    if (c.result == 0) {
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(b, 2u);
    }
    EXPECT_EQ(console.commands.size(), c.result == 0 ? 1u : 2u);
    EXPECT_FALSE(console.line->open);
  }
}

TEST(Query, CommandsGoOutWholeAfterAPurge) {
  ConsoleLine console;
  console.replies = {"garbage\n", "capable:0x20000\n"};
  console.line->Feed(Bytes("stale"));  // left over from earlier: purged before the command
  DeviceLink device(kFormKVFUtil, console.s.ports, 0);
  uint32_t capable = 0;
  EXPECT_EQ(device.GetCapCapabilities("kvf", &capable), 0);
  EXPECT_EQ(capable, 0x20000u);
  EXPECT_EQ(console.commands, (std::vector<std::string>{"possible kvf\r", "possible kvf\r"}));
}

TEST(Query, ItemsThatCouldInjectCommandsAreRefused) {
  struct Case {
    const char* item;
    bool accepted;
  } cases[] = {
      {"kvf", true},
      {"", true},
      {"kvf\rreboot", false},  // would start a second command
      {"kvf\nx", false},
      {"\x1b", false},
      {"a\x7f", false},
      {"1234567890123456789012345", true},    // "possible " + 25 + CR + NUL = 36
      {"12345678901234567890123456", false},  // one more does not fit
      {nullptr, false},
  };
  for (const auto& c : cases) {
    ConsoleLine console;
    console.replies = {"capable:0x1\n"};
    DeviceLink device(kFormKVFUtil, console.s.ports, 0);
    uint32_t capable = 0;
    const int result = device.GetCapCapabilities(c.item, &capable);
    if (c.accepted) {
      EXPECT_EQ(result, 0) << (c.item ? c.item : "null");
      ASSERT_EQ(console.commands.size(), 1u);
      EXPECT_EQ(console.commands[0], std::string("possible ") + c.item + "\r");
    } else {
      EXPECT_EQ(result, 2) << (c.item ? c.item : "null");
      EXPECT_TRUE(console.s.ports->opened.empty()) << "no port is touched";
    }
  }
}

TEST(Replies, ConfigurationInformation) {
  struct Case {
    const char* reply;
    bool ok;
    KVFInfo expect;
  } cases[] = {
      {"1 4096 20240115 093000\n", true, {true, 4096, 2024, 1, 15, 9, 30, 0, 8}},
      {"2 5 19000101 000000", true, {true, 5, 1900, 1, 1, 0, 0, 0, 8}},
      {" 0 7 2024 1 2 3 4 5", true, {false, 7, 2024, 1, 2, 3, 4, 5, 8}},
      {"0 100 18991231 235959\n", false, {false, 100, 1899, 12, 31, 23, 59, 59, 8}},
      {"0 100 20241315 000000\n", false, {false, 100, 2024, 13, 15, 0, 0, 0, 8}},
      {"0 100 20240100 000000\n", false, {false, 100, 2024, 1, 0, 0, 0, 0, 8}},
      {"0 100 20240132 000000\n", false, {false, 100, 2024, 1, 32, 0, 0, 0, 8}},
      {"0 100 20240101 240000\n", false, {false, 100, 2024, 1, 1, 24, 0, 0, 8}},
      {"0 100 20240101 006000\n", false, {false, 100, 2024, 1, 1, 0, 60, 0, 8}},
      {"0 100 20240101 000060\n", false, {false, 100, 2024, 1, 1, 0, 0, 60, 8}},
      {"1 100 2024011", false, {false, 100, 2024, 1, 1, -7, -7, -7, 5}},  // incomplete: filled as far as it goes
      {"", false, {false, 0, -7, -7, -7, -7, -7, -7, 0}},
  };
  for (const auto& c : cases) {
    KVFInfo info{false, 0, -7, -7, -7, -7, -7, -7, 0};
    EXPECT_EQ(ParseKVFInfoReply(c.reply, &info), c.ok) << c.reply;
    EXPECT_EQ(info.modified, c.expect.modified) << c.reply;
    EXPECT_EQ(info.size, c.expect.size) << c.reply;
    EXPECT_EQ(info.year, c.expect.year) << c.reply;
    EXPECT_EQ(info.month, c.expect.month) << c.reply;
    EXPECT_EQ(info.day, c.expect.day) << c.reply;
    EXPECT_EQ(info.hour, c.expect.hour) << c.reply;
    EXPECT_EQ(info.minute, c.expect.minute) << c.reply;
    EXPECT_EQ(info.second, c.expect.second) << c.reply;
    EXPECT_EQ(info.fields, c.expect.fields) << c.reply;
  }
}

TEST(Replies, CapabilitiesAndYes) {
  uint32_t a = 7, b = 7;
  EXPECT_TRUE(ParseCapabilitiesReply("cap:0x1 0x60301\n", &a, &b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0x60301u);
  EXPECT_TRUE(ParseCapabilitiesReply("cap:0xffffffff 0x0", &a, &b));
  EXPECT_EQ(a, 0xFFFFFFFFu);
  EXPECT_EQ(b, 0u);
  a = b = 7;
  EXPECT_FALSE(ParseCapabilitiesReply("cap:0x12", &a, &b));
  EXPECT_EQ(a, 0x12u);
  EXPECT_EQ(b, 7u);
  EXPECT_FALSE(ParseCapabilitiesReply("cap:1 2", &a, &b));
  uint32_t c = 0;
  EXPECT_TRUE(ParseCapableReply("capable:0x20000\n", &c));
  EXPECT_EQ(c, 0x20000u);
  EXPECT_FALSE(ParseCapableReply("capable:", &c));
  for (const char* r : {"yes\n", "yess", "YES", "", " yes", "ye"}) EXPECT_FALSE(IsYesReply(r)) << r;
  EXPECT_TRUE(IsYesReply("yes"));
}

TEST(Commands, IrCodeCountsBeyondTheRecordTouchNoPort) {
  struct Case {
    bool channel;
    uint16_t once, repeat;
    int result;
  } cases[] = {
      {false, 200, 57, 2}, {false, 0xFFFF, 0xFFFF, 2}, {true, 200, 57, 2}, {true, 257, 0, 2},
  };
  for (const auto& c : cases) {
    FakeSlots s;
    s.Answering();
    DeviceLink device(kFormKestroUtil, s.ports, 0);
    std::vector<uint8_t> buffer(1100, 0);
    WriteBE16(buffer.data() + (c.channel ? 6 : 4), c.once);
    WriteBE16(buffer.data() + (c.channel ? 8 : 6), c.repeat);
    EXPECT_EQ(c.channel ? device.SendChStart(buffer.data()) : device.SendIRStart(buffer.data()), c.result);
    EXPECT_TRUE(s.ports->opened.empty());
    EXPECT_TRUE(s.ports->probed.empty());
  }
  FakeSlots s;
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  EXPECT_EQ(device.SendIRStart(nullptr), 2);
  EXPECT_EQ(device.SendIRStop(), 1) << "nothing open";
}

// A remote that keeps sending 1024-byte blocks for as long as they are acknowledged.
TEST(Commands, UploadStopsAtTheLargestConfiguration) {
  test::TempDir dir;
  FakeSlots s;
  auto line = s.Answering();
  int sent = 0;
  const auto block = Pattern(1024);
  line->on_write = [&](FakeSerialLine& l, const std::vector<uint8_t>& w) {
    if (w == std::vector<uint8_t>{'C'} || w == std::vector<uint8_t>{ACK}) {
      ++sent;
      l.Feed(Packet(static_cast<uint8_t>(sent), block, 1024));
    }
  };
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  std::vector<int> phases;
  EXPECT_EQ(device.UploadKVF(dir.File("up.kvf").c_str(), [&](int phase, unsigned long) {
    phases.push_back(phase);
    return true;
  }), 2);
  // Block 8193 was acknowledged (the next one offered) before its first byte was refused.
  EXPECT_EQ(sent, 0x800000 / 1024 + 2);
  const auto got = test::ReadFileBytes(dir.File("up.kvf"));
  EXPECT_EQ(got.size(), 0x800000u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), got.end() - 1024));
  const auto written = line->Written();
  ASSERT_GE(written.size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(written.end() - 5, written.end()), std::vector<uint8_t>(5, CAN));
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.front(), 1);
}

// A remote that sends a 150,000-byte configuration onto a disk that fills after 53,248 bytes: the
// upload fails and the file that was there stays whole.
TEST(Commands, UploadOntoAFullDiskKeepsTheOldFile) {
  test::TempDir dir;
  const std::string target = dir.File("up.kvf");
  const auto old = Pattern(150000, 9);
  test::WriteFileBytes(target, old);
  FakeSlots s;
  auto line = s.Answering();
  const auto data = Pattern(150000, 3);
  const size_t blocks = (data.size() + 1023) / 1024;
  size_t sent = 0;
  line->on_write = [&](FakeSerialLine& l, const std::vector<uint8_t>& w) {
    if (w == std::vector<uint8_t>{'C'} || w == std::vector<uint8_t>{ACK}) {
      if (sent < blocks) {
        std::vector<uint8_t> block(data.begin() + static_cast<long>(sent * 1024),
                                   data.begin() + static_cast<long>(std::min(data.size(), sent * 1024 + 1024)));
        ++sent;
        l.Feed(Packet(static_cast<uint8_t>(sent), block, 1024));
      } else {
        l.Feed(std::vector<uint8_t>{EOT});
      }
    } else if (w == std::vector<uint8_t>{NAK}) {
      l.Feed(std::vector<uint8_t>{EOT});
    }
  };
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  int result = -1;
  {
    test::ScopedFileSizeLimit full(53248);
    result = device.UploadKVF(target.c_str(), nullptr);
  }
  EXPECT_EQ(result, 2);
  EXPECT_EQ(test::ReadFileBytes(target), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // The same remote onto a disk with room: the upload succeeds (the fixture is sound).
  sent = 0;
  EXPECT_EQ(device.UploadKVF(target.c_str(), nullptr), 0);
  const auto got = test::ReadFileBytes(target);
  ASSERT_EQ(got.size(), blocks * 1024);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
}

TEST(Commands, LocalFileProblemsGiveThree) {
  test::TempDir dir;
  FakeSlots s;
  s.Answering();
  DeviceLink device(kFormKVFUtil, s.ports, 0);
  int calls = 0;
  auto progress = [&](int, unsigned long) {
    ++calls;
    return true;
  };
  EXPECT_EQ(device.DownloadKVF(dir.File("missing.kvf").c_str(), progress), 3);
  EXPECT_EQ(device.DownloadKVF(dir.path().c_str(), progress), 3) << "a folder is no file";
  EXPECT_EQ(device.DownloadKVF(nullptr, progress), 3);
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(device.DownloadKVF(dir.File("pipe").c_str(), progress), 3) << "and does not wait for a writer";
  EXPECT_EQ(device.UploadKVF(dir.File("no/such/folder.kvf").c_str(), progress), 3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(s.ports->opened.empty());
}

// ---- Against the simulated remote ----

// A DeviceLink whose slots are the given device paths.
struct PtyLink {
  platform::MemorySettingsStore store;
  test::ScopedEnv no_env_ports{"KESTRO_PORTS", ""};
  std::unique_ptr<DeviceLink> device;

  explicit PtyLink(const std::vector<std::string>& paths, LinkForm form = kFormKVFUtil, unsigned scale = kScale) {
    std::string list;
    for (const auto& p : paths) list += (list.empty() ? "" : ",") + p;
    store.CreateKey(platform::kSerialSettingsKey);
    store.SetString(platform::kSerialSettingsKey, "Ports", list);
    device = std::make_unique<DeviceLink>(form, std::make_shared<platform::SystemSerialPorts>(&store),
                                          static_cast<int>(scale));
  }
  DeviceLink* operator->() { return device.get(); }
};

TEST(SimTransfers, RetriesUntilTheirLimits) {
  using K = SimFault::Kind;
  struct Case {
    bool download;
    K kind;
    int times;
    int result;
  } cases[] = {
      {true, K::kCorrupt, 4, 0},   // the fifth send of block 2 gets through
      {true, K::kCorrupt, 5, 2},   // five sends and no ACK: the link cancels
      {true, K::kDrop, 1, 0},
      {true, K::kCancel, 1, 2},
      {true, K::kNoHandshake, 1, 2},
      {false, K::kCorrupt, 5, 0},  // five errors in a row are still tolerated
      {false, K::kCorrupt, 6, 2},  // the sixth aborts
      {false, K::kDrop, 2, 0},
      {false, K::kRepeat, 1, 0},
      {false, K::kGarbage, 1, 0},
      {false, K::kCancel, 1, 2},
      {false, K::kNoHandshake, 1, 2},
  };
  const auto data = Pattern(3000);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.download ? "download" : "upload") << " fault "
                                    << static_cast<int>(c.kind) << " x" << c.times);
    test::TempDir dir;
    SimRemote remote(kScale);
    ASSERT_TRUE(remote.ok());
    remote.AddFault({c.kind, 2, c.times});
    PtyLink link({remote.path()});
    int result;
    if (c.download) {
      test::WriteFileBytes(dir.File("d.kvf"), data);
      result = link->DownloadKVF(dir.File("d.kvf").c_str(), nullptr);
    } else {
      remote.SetConfiguration(data);
      result = link->UploadKVF(dir.File("u.kvf").c_str(), nullptr);
    }
    EXPECT_EQ(result, c.result);
    ASSERT_TRUE(remote.WaitIdle());
    const auto transfers = remote.Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    const auto& t = transfers[0];
    if (c.download && c.kind == K::kCorrupt) {
      EXPECT_EQ(t.sends.at(2), 5);
    }
    if (c.result == 0) {
      EXPECT_TRUE(t.completed);
      const auto got = c.download ? remote.Configuration() : test::ReadFileBytes(dir.File("u.kvf"));
      ASSERT_GE(got.size(), data.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
      EXPECT_EQ(got.size() % 128, 0u);
    } else if (c.kind == K::kCorrupt) {
      EXPECT_TRUE(t.cancelled_by_peer) << "the link's five CANs ended the remote's side";
    }
  }
}

// A sender whose packet arrives late: the remote's wait for the packet's bytes runs out halfway, and
// the rest (64 bytes of 0x04, the EOT byte) follows while the remote would answer. The remote lets the
// line go quiet before its NAK, so the late bytes are never read as a new header; the packet sent
// again after the NAK is taken and the transfer ends with its data.
TEST(SimTransfers, ALatePacketIsDrainedBeforeTheNak) {
  SimRemote remote(100);  // a wait of one second
  ASSERT_TRUE(remote.ok());
  const int fd = ::open(remote.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio {};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::cfmakeraw(&tio);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
  auto send = [fd](const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  // The next byte from the remote, waiting up to 10 s; -1 when none came.
  auto next = [fd]() {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return -1;
    uint8_t b = 0;
    return ::read(fd, &b, 1) == 1 ? static_cast<int>(b) : -1;
  };
  const std::string command = "dl kvf\r";
  send(std::vector<uint8_t>(command.begin(), command.end()));
  ASSERT_EQ(next(), 'C');

  std::vector<uint8_t> block(128);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> packet{0x01, 0x01, 0xFE};
  packet.insert(packet.end(), block.begin(), block.end());
  const uint16_t crc = Crc16(block.data(), block.size());
  packet.push_back(static_cast<uint8_t>(crc >> 8));
  packet.push_back(static_cast<uint8_t>(crc));

  // Header and half a packet of 0x04 bytes, then a pause of one and a half waits, then the rest.
  std::vector<uint8_t> late{0x01, 0x01, 0xFE};
  late.resize(3 + 64, 0x04);
  send(late);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the lateness under test
  send(std::vector<uint8_t>(68, 0x04));
  ASSERT_EQ(next(), 0x15);  // NAK

  send(packet);
  ASSERT_EQ(next(), 0x06);  // ACK
  send({0x04});
  ASSERT_EQ(next(), 0x06);
  ::close(fd);
  ASSERT_TRUE(remote.WaitIdle());
  const auto transfers = remote.Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_TRUE(transfers[0].completed);
  EXPECT_EQ(transfers[0].data, block);
  EXPECT_EQ(transfers[0].naks, 1);
  EXPECT_EQ(transfers[0].eots, 1);
}

// A remote that floods the receiver (the upload's and the IR learn's): endless repeats of a block it
// had acknowledged, or lone CANs each followed by another byte. The transfer ends with a failure and
// the link's five CANs, in bounded time.
TEST(SimTransfers, AFloodingRemoteCannotHoldTheReceiver) {
  using K = SimFault::Kind;
  const struct Case {
    K kind;
    bool learn;
  } cases[] = {{K::kRepeat, false}, {K::kCanNoise, false}, {K::kRepeat, true}, {K::kCanNoise, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (c.learn ? " learn" : " upload"));
    test::TempDir dir;
    SimRemote remote(kScale);
    ASSERT_TRUE(remote.ok());
    remote.SetConfiguration(Pattern(3000));
    remote.SetLearnResult(Pattern(600));
    remote.AddFault({c.kind, c.kind == K::kRepeat ? 1 : 2, 100000});
    PtyLink link({remote.path()});
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> code(1032);
    const int result = c.learn ? link->LearnIR(code.data(), 5000) : link->UploadKVF(dir.File("u.kvf").c_str(), nullptr);
    EXPECT_EQ(result, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_TRUE(remote.WaitIdle());
    const auto transfers = remote.Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_FALSE(transfers[0].completed);
    EXPECT_TRUE(transfers[0].cancelled_by_peer) << "the link's five CANs ended the remote's side";
    if (c.kind == K::kRepeat) {
      EXPECT_LE(transfers[0].sends.at(1), 12) << "a handful of repeats, then the end";
    }
  }
}

TEST(SimRemoteCommands, LearnIR) {
  std::vector<uint8_t> record = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x02, 0x00, 0x01};
  const auto pairs = Pattern(12);
  record.insert(record.end(), pairs.begin(), pairs.end());

  struct Case {
    LinkForm form;
    std::vector<uint8_t> learned;
    int result;
  } cases[] = {
      {kFormKVFUtil, record, 0},
      {kFormKVFUtil, {}, 2},                                       // nothing learned
      {kFormKVFUtil, {0, 0, 0, 0x6D, 0, 0, 0, 0}, 2},              // no burst pair
      {kFormKVFUtil, {0, 0, 0, 0x6D, 0x01, 0x00, 0, 0}, 2},        // 256 pairs claimed, none there
      {kFormKVFUtil, std::vector<uint8_t>(1128, 0x01), 2},         // more than 1032 bytes
      {kFormKestroUtil, std::vector<uint8_t>(1128, 0x01), 2},      // fits, but claims 257 + 257 pairs
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    SimRemote remote(kScale);
    remote.SetLearnResult(c.learned);
    PtyLink link({remote.path()}, c.form);
    std::vector<uint8_t> buffer(c.form.learn_capacity, 0xEE);
    EXPECT_EQ(link->LearnIR(buffer.data(), 5000), c.result);
    EXPECT_FALSE(link->link().IsOpen());
    ASSERT_TRUE(remote.WaitIdle());
    EXPECT_EQ(remote.LearnValues(), std::vector<int>{5000});
    if (c.result == 0) {
      EXPECT_TRUE(std::equal(c.learned.begin(), c.learned.end(), buffer.begin()));
    }
  }
  // The emulator's form takes codes longer than 1032 bytes.
  std::vector<uint8_t> big = {0, 0, 0, 0x6D, 0x01, 0x00, 0x00, 0x18};  // 256 + 24 pairs: 1128 bytes
  big.resize(8 + 4 * 280, 0x22);
  for (const LinkForm& form : {kFormKestroUtil, kFormKVFUtil}) {
    SimRemote remote(kScale);
    remote.SetLearnResult(big);
    PtyLink link({remote.path()}, form);
    std::vector<uint8_t> buffer(form.learn_capacity, 0xEE);
    EXPECT_EQ(link->LearnIR(buffer.data(), 5000), form.learn_capacity >= 1128 ? 0 : 2);
  }
}

TEST(SimRemoteCommands, IrSendHoldsThePortUntilStop) {
  SimRemote remote(kScale);
  PtyLink link({remote.path()});
  std::vector<uint8_t> code = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(link->SendIRStart(code.data()), 0);
  EXPECT_TRUE(link->link().IsOpen());
  ASSERT_TRUE(remote.WaitIdle());
  EXPECT_TRUE(remote.IrSending());
  const auto sent = remote.IrCode();
  ASSERT_EQ(sent.size(), 128u);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), sent.begin()));

  EXPECT_EQ(link->SendIRStop(), 0);
  EXPECT_FALSE(link->link().IsOpen());
  EXPECT_EQ(link->SendIRStop(), 1);
  for (int i = 0; i < 100 && remote.IrStops() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(remote.IrStops(), 1u);
  EXPECT_FALSE(remote.IrSending());
  const auto commands = remote.Commands();
  EXPECT_EQ(commands, (std::vector<std::string>{"irstart", "irstop"}));
}

// A started send owns the link until its stop: a call from another thread meanwhile answers busy
// and reaches no remote, ConnectError still answers; the remote hears the stop before anything
// else, and after it the link serves again.
TEST(SimRemoteCommands, AHeldSendOwnsTheLinkUntilItsStop) {
  test::TempDir dir;
  SimRemote remote(kScale);
  std::vector<uint8_t> learned = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x00, 1, 2, 3, 4};
  remote.SetLearnResult(learned);
  PtyLink link({remote.path()});
  std::vector<uint8_t> code = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(link->SendIRStart(code.data()), 0);
  ASSERT_TRUE(remote.WaitIdle());
  ASSERT_TRUE(remote.IrSending());
  const std::vector<uint8_t> bytes = Pattern(500);
  std::vector<int> answers;
  std::thread other([&] {
    std::vector<uint8_t> buffer(1032);
    KVFInfo info;
    answers.push_back(link->LearnIR(buffer.data(), 5000));
    answers.push_back(link->DownloadKVF(bytes.data(), bytes.size(), nullptr));
    answers.push_back(link->GetKVFInfo(&info));
    answers.push_back(link->SendIRStart(code.data()));
    answers.push_back(link->FindDevice() ? 0 : -1);
  });
  other.join();
  EXPECT_EQ(answers, (std::vector<int>{kLinkBusy, kLinkBusy, kLinkBusy, kLinkBusy, -1}));
  // The same thread's other calls too: only the stop ends the send.
  std::vector<uint8_t> buffer(1032);
  EXPECT_EQ(link->LearnIR(buffer.data(), 5000), kLinkBusy);
  TConnect* statuses = nullptr;
  EXPECT_EQ(link->ConnectError(&statuses), 1);
  ASSERT_NE(statuses, nullptr);
  EXPECT_EQ(statuses[0], ConnectPortOpened);
  EXPECT_TRUE(remote.IrSending());
  EXPECT_EQ(link->SendIRStop(), 0);
  for (int i = 0; i < 200 && remote.IrStops() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(remote.IrStops(), 1u);
  EXPECT_EQ(link->LearnIR(buffer.data(), 5000), 0);
  EXPECT_EQ(remote.Commands(), (std::vector<std::string>{"irstart", "irstop", "irlearn 5000"}));
}

// The stop of a held send is never refused: another thread that keeps calling (a learning, answered
// busy during each send) must not make a stop find the link taken, or the remote sends on and every
// later call answers busy. Each of the 200 stops ends its send, and the remote stops as often as it
// started.
TEST(SimRemoteCommands, AStopIsNeverRefusedWhileAnotherThreadCalls) {
  SimRemote remote(kScale);
  std::mutex logged;
  unsigned sendings = 0, stoppings = 0;
  remote.SetIrHandler([&](bool sending) {
    std::lock_guard<std::mutex> guard(logged);
    ++(sending ? sendings : stoppings);
  });
  PtyLink link({remote.path()});
  std::vector<uint8_t> code = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  std::atomic<bool> done{false};
  std::atomic<unsigned> learnCalls{0};
  std::thread learner([&] {
    std::vector<uint8_t> buffer(1032);
    while (!done.load()) {
      // Between two sends the learning may reach the remote; it answers nothing learned at once,
      // and the learner then leaves the sender a moment to start its next send.
      const int result = link->LearnIR(buffer.data(), 5000);
      ++learnCalls;
      if (result != kLinkBusy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  constexpr int kPairs = 200;
  std::vector<int> refusedStops;
  int started = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (started < kPairs && std::chrono::steady_clock::now() < deadline) {
    // A start meets the learning inside its call now and then: it is tried again.
    if (link->SendIRStart(code.data()) != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    ++started;
    const int stop = link->SendIRStop();
    if (stop != 0) refusedStops.push_back(stop);
  }
  done = true;
  learner.join();
  EXPECT_GT(learnCalls.load(), 0u);
  EXPECT_EQ(started, kPairs) << "the link answered busy for 20 s: a send was never stopped";
  EXPECT_TRUE(refusedStops.empty()) << refusedStops.size() << " stops of " << started << " refused, the first answered "
                                    << refusedStops.front();
  ASSERT_TRUE(remote.WaitIdle());
  for (int i = 0; i < 500 && remote.IrStops() < static_cast<unsigned>(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard<std::mutex> guard(logged);
  EXPECT_EQ(sendings, static_cast<unsigned>(started));
  EXPECT_EQ(stoppings, sendings) << "the remote sends on";
  EXPECT_FALSE(remote.IrSending());
}

TEST(SimRemoteCommands, CompressionAnsweredYesKeepsThePortForTheTransfer) {
  test::TempDir dir;
  SimRemote remote(kScale);
  remote.SetCompress(true);
  PtyLink link({remote.path()});
  EXPECT_TRUE(link->CompressCapable());
  EXPECT_TRUE(link->link().IsOpen());
  test::WriteFileBytes(dir.File("c.kvf"), Pattern(500));
  EXPECT_EQ(link->DownloadKVF(dir.File("c.kvf").c_str(), nullptr), 0);
  EXPECT_EQ(remote.Breaks(), 2u) << "the search of the transfer still wakes the console";
  remote.SetCompress(false);
  EXPECT_FALSE(link->CompressCapable());
  EXPECT_FALSE(link->link().IsOpen());
}

// While one thread is inside a call (a learning the remote never answers), every call from another
// thread returns at once as busy and sends the remote nothing; once the learning has ended the link
// serves again.
TEST(SimRemoteCommands, ACallWhileAnotherThreadIsInsideOneFindsTheLinkBusy) {
  test::TempDir dir;
  SimRemote remote(kScale);
  remote.SetReply("irlearn 5000", "");
  PtyLink link({remote.path()}, kFormKVFUtil, 50);  // the learning gives up after some 5 s
  std::atomic<int> learned{-1};
  std::thread learner([&] {
    std::vector<uint8_t> code(1032);
    learned = link->LearnIR(code.data(), 5000);
  });
  bool inside = false;
  for (int i = 0; i < 2000 && !inside; ++i) {
    const auto commands = remote.Commands();
    inside = std::find(commands.begin(), commands.end(), "irlearn 5000") != commands.end();
    if (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(inside);
  test::WriteFileBytes(dir.File("d.kvf"), Pattern(500));
  const std::vector<uint8_t> bytes = Pattern(500);
  std::vector<uint8_t> code = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> channel = {0, 0, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> buffer(1032);
  uint32_t a = 0, b = 0;
  KVFInfo info;
  TConnect* statuses = nullptr;
  EXPECT_EQ(link->GetKVFInfo(&info), kLinkBusy);
  EXPECT_EQ(link->GetCapabilities("kvf", &a, &b), kLinkBusy);
  EXPECT_EQ(link->GetCapCapabilities("kvf", &a), kLinkBusy);
  EXPECT_FALSE(link->CompressCapable());
  EXPECT_EQ(link->DownloadKVF(dir.File("d.kvf").c_str(), nullptr), kLinkBusy);
  EXPECT_EQ(link->DownloadKVF(bytes.data(), bytes.size(), nullptr), kLinkBusy);
  EXPECT_EQ(link->UploadKVF(dir.File("u.kvf").c_str(), nullptr), kLinkBusy);
  EXPECT_EQ(link->LearnIR(buffer.data(), 5000), kLinkBusy);
  EXPECT_EQ(link->SendIRStart(code.data()), kLinkBusy);
  EXPECT_EQ(link->SendChStart(channel.data()), kLinkBusy);
  EXPECT_EQ(link->SendIRStop(), kLinkBusy);
  EXPECT_EQ(link->RebootKestro(), -1);
  EXPECT_FALSE(link->FindDevice());
  EXPECT_FALSE(link->WaitForText("LINDOVAR> "));
  EXPECT_EQ(link->ConnectError(&statuses), 0);
  EXPECT_EQ(statuses, nullptr);
  const bool stillInside = learned.load() == -1;
  learner.join();
  ASSERT_TRUE(stillInside) << "the learning ended before the calls were made";
  EXPECT_EQ(learned.load(), 2);
  EXPECT_EQ(remote.Commands(), std::vector<std::string>{"irlearn 5000"});
  EXPECT_FALSE(std::filesystem::exists(dir.File("u.kvf")));
  EXPECT_EQ(link->GetCapabilities("kvf", &a, &b), 0);
  EXPECT_EQ(link->ConnectError(&statuses), 1);
  EXPECT_NE(statuses, nullptr);
}

// The simulated remote's held learning (a remote waiting for a handset) outlasts the learner's
// waits; once the hold ends the learner gives up and the remote answers again.
TEST(SimRemoteCommands, AHeldLearningOutlastsTheLearnersWaits) {
  SimRemote remote(kScale);
  remote.SetReply("irlearn 5000", "");
  remote.SetLearnHold(3000);
  PtyLink link({remote.path()});  // waits of a tenth: the learner alone would give up in about 1 s
  std::vector<uint8_t> code(1032);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link->LearnIR(code.data(), 5000), 2);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  uint32_t a = 0, b = 0;
  EXPECT_EQ(link->GetCapabilities("kvf", &a, &b), 0);
}

TEST(SimRemoteCommands, RebootWaitsForThePrompt) {
  {
    SimRemote silent(kScale), remote(kScale);
    silent.SetSilent(true);
    PtyLink link({silent.path(), remote.path()});
    EXPECT_EQ(link->RebootKestro(), 1) << "the slot of the remote";
    EXPECT_FALSE(link->link().IsOpen());
    const auto input = remote.Input();
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(input.back(), 0x1B) << "the ESC that stops the boot";
  }
  {
    SimRemote remote(kScale);
    remote.SetPromptAfterReboot(false);
    PtyLink link({remote.path()});
    EXPECT_EQ(link->RebootKestro(), -1);
  }
  {
    SimRemote remote(kScale);
    remote.SetBootText("starting\r\n");
    PtyLink link({remote.path()});
    EXPECT_EQ(link->RebootKestro(), -1);
    EXPECT_EQ(remote.Input().back(), '\r') << "no ESC without the boot text";
  }
}

}  // namespace
}  // namespace kestro::link
