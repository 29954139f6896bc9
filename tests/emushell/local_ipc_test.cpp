// The local messages between the editor and the emulator: the private folders, hand-over files, the
// path payload and the handshake between a receiver and its senders.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "kestro/platform/local_ipc.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class LocalIpcFolders : public ::testing::Test {
 protected:
  test::TempDir runtime_;
  test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path()};
};

// ---- Folders and hand-over files ----

TEST_F(LocalIpcFolders, FoldersArePrivateToTheUser) {
  const std::string folder = LocalIpcFolder();
  ASSERT_EQ(folder, runtime_.path() + "/kestro");
  const std::string handover = HandoverFolder();
  ASSERT_EQ(handover, folder + "/handover");
  for (const std::string& f : {folder, handover}) {
    struct stat st {};
    ASSERT_EQ(::lstat(f.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << f;
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  // A folder that others may enter is made private again; a file in its place is refused.
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(LocalIpcFolder(), folder);
  struct stat st {};
  ::lstat(folder.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::filesystem::remove_all(folder);
  test::WriteFileBytes(folder, Bytes("not a folder"));
  std::string error;
  EXPECT_EQ(LocalIpcFolder(&error), "");
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  EXPECT_EQ(MakeHandoverFile(), "");
}

TEST_F(LocalIpcFolders, WithoutRuntimeFolderTheTemporaryFolderServes) {
  test::TempDir tmp;
  test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", "relative/path");
  test::ScopedEnv tmpdir("TMPDIR", tmp.path());
  EXPECT_EQ(LocalIpcFolder(), tmp.path() + "/kestro-" + std::to_string(::geteuid()));
}

TEST_F(LocalIpcFolders, OnlyFilesInTheHandoverFolderCount) {
  const std::string made = MakeHandoverFile();
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made.rfind(HandoverFolder() + "/DOV", 0), 0u) << made;
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(IsHandoverFile(made));

  test::TempDir elsewhere;
  const std::string outside = elsewhere.File("user.kvf");
  test::WriteFileBytes(outside, Bytes("mine"));
  const std::string folder = HandoverFolder();
  const std::string link = folder + "/link.kvf";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  std::filesystem::create_directories(folder + "/sub");
  test::WriteFileBytes(folder + "/sub/deeper.kvf", Bytes("x"));
  const std::string dotted = folder + "/../handover/" + std::filesystem::path(made).filename().string();

  struct Case {
    std::string path;
    bool handover;
  };
  const Case cases[] = {
      {made, true},
      {dotted, true},  // the same file by another spelling of its folder
      {outside, false},
      {link, false},  // a link, even to a file
      {folder + "/sub", false},
      {folder + "/sub/deeper.kvf", false},
      {folder + "/missing", false},
      {folder, false},
      {"relative/DOV123456", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHandoverFile(c.path), c.handover) << c.path;

  // Deleting is refused for everything else; the user's file and the link's target stay.
  EXPECT_FALSE(DeleteHandoverFile(outside));
  EXPECT_FALSE(DeleteHandoverFile(link));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(DeleteHandoverFile(made));
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(MakeHandoverFile("a/b"), "");
}

// ---- The path payload ----

TEST(LocalIpcPayload, PathWithItsTerminatingZero) {
  const std::string longest(1022, 'p');  // 1023 bytes with its zero
  struct Case {
    std::vector<uint8_t> data;
    bool accepted;
    std::string path;
  };
  std::vector<uint8_t> maximal(longest.begin(), longest.end());
  maximal.push_back(0);
  std::vector<uint8_t> tooLong = maximal;
  tooLong.insert(tooLong.begin(), 'q');  // 1024 bytes
  const Case cases[] = {
      {test::Hex("2f 61 00"), true, "/a"},
      {maximal, true, longest},
      {tooLong, false, ""},
      {test::Hex("2f 61"), false, ""},        // no terminator
      {test::Hex("2f 00 61 00"), false, ""},  // a zero inside
      {test::Hex("00"), false, ""},           // no path at all
      {{}, false, ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> path = DecodePathData(c.data.data(), c.data.size());
    EXPECT_EQ(path.has_value(), c.accepted) << c.data.size();
    if (path) {
      EXPECT_EQ(*path, c.path);
    }
  }
  // A 14-character path travels as 15 bytes.
  EXPECT_EQ(EncodePathData("/tmp/DOVabcdef").size(), 15u);
  EXPECT_TRUE(EncodePathData(std::string(1023, 'x')).empty());
  EXPECT_TRUE(EncodePathData(std::string("a\0b", 3)).empty());
}

TEST(LocalIpcPayload, WireFormOfTheMessages) {
  EXPECT_EQ(EncodeInitiate("Zandor", "RELOAD"),
            test::Hex("00000001 0006 5a616e646f72 0006 52454c4f4144"));
  const std::vector<uint8_t> data = test::Hex("2f 61 00");
  EXPECT_EQ(EncodeCopyData(kReloadTag, data.data(), data.size()), test::Hex("00000003 4b564600 00000003 2f6100"));
  EXPECT_EQ(EncodeBare(IpcKind::kClose), test::Hex("00000004"));
}

TEST(LocalIpcPayload, DecodingChecksEveryLength) {
  IpcMessage m;
  const std::vector<uint8_t> answer = test::Hex("00000002 00001234 0001 5a 0002 4142 0003 524c44");
  ASSERT_TRUE(DecodeIpcMessage(answer.data(), answer.size(), &m));
  EXPECT_EQ(m.kind, IpcKind::kAnswer);
  EXPECT_EQ(m.pid, 0x1234u);
  EXPECT_EQ(m.windowClass, "Z");
  EXPECT_EQ(m.application, "AB");
  EXPECT_EQ(m.topic, "RLD");
  const std::vector<uint8_t> copy = test::Hex("00000003 4b564600 00000002 4100");
  ASSERT_TRUE(DecodeIpcMessage(copy.data(), copy.size(), &m));
  EXPECT_EQ(m.kind, IpcKind::kCopyData);
  EXPECT_EQ(m.tag, kReloadTag);
  EXPECT_EQ(m.data, test::Hex("4100"));
  for (const char* bad : {"", "000000", "00000009", "00000001 0005 4142", "00000001 0001 41",
                          "00000001 0001 41 0001 42 ff", "00000003 4b564600 00000003 4100",
                          "00000003 4b564600 ffffffff", "00000004 00"}) {
    const std::vector<uint8_t> packet = test::Hex(bad);
    EXPECT_FALSE(DecodeIpcMessage(packet.data(), packet.size(), &m)) << bad;
  }
}

TEST(LocalIpcPayload, InitiateNamesAreComparedAsTheHandshakeSays) {
  struct Case {
    const char* application;
    const char* topic;
    bool matches;
  };
  const Case cases[] = {
      {"ZandorEmulator", "RELOAD", true},  {"ZandorEmulator", "reload", true},
      {"ZandorEmulator", "ReLoAd", true},  {"zandoremulator", "RELOAD", false},
      {"ZandorEmulatorX", "RELOAD", false}, {"Zandor", "RELOAD", false},
      {"ZandorEmulator", "RELOADS", false}, {"ZandorEmulator", "", false},
      {"KESTROEMULATOR", "RELOAD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitiateMatches("ZandorEmulator", c.application, c.topic), c.matches) << c.application << " " << c.topic;
  }
  // The grey build answers its class in any letter case; the length must still match.
  const Case grey[] = {
      {"kestroemulator", "reload", true},   {"KESTROEMULATOR", "RELOAD", true},
      {"KestroEmulator", "Reload", true},   {"KESTROEMULATORS", "RELOAD", false},
      {"KESTROEMULATO", "RELOAD", false},   {"KESTROEMULATOR", "RELOADX", false},
  };
  for (const Case& c : grey) {
    EXPECT_EQ(InitiateMatches("KestroEmulator", c.application, c.topic, true), c.matches)
        << c.application << " " << c.topic;
  }
}

// ---- Receiver and senders ----

class LocalIpcHandshake : public LocalIpcFolders {
 protected:
  void SetUp() override { Open(static_cast<uid_t>(-1)); }

  // `grey`: the grey build's window, which answers its class in any letter case.
  void Open(uid_t peer, bool grey = false) {
    receiver_ = std::make_unique<LocalIpcReceiver>(
        LocalIpcReceiver::Options{grey ? "KestroEmulator" : "ZandorEmulator", "", peer,
                                  [this](const std::string& t) {
                                    std::lock_guard<std::mutex> lock(mutex_);
                                    traces_.push_back(t);
                                  },
                                  grey},
        LocalIpcReceiver::Handlers{[this](const std::string& p) {
                                     std::lock_guard<std::mutex> lock(mutex_);
                                     reloads_.push_back(p);
                                   },
                                   [this] { ++closes_; }});
    std::string error;
    ASSERT_TRUE(receiver_->Open(&error)) << error;
  }

  // Lets the receiver handle what has arrived (as its window's timer does).
  void Pump() {
    for (int i = 0; i < 4; ++i) receiver_->Poll(20);
  }

  std::unique_ptr<LocalIpcConnection> Connect() {
    std::string error;
    auto c = LocalIpcConnection::Connect(receiver_->SocketPath(), &error);
    EXPECT_TRUE(c) << error;
    return c;
  }

  // An initiate answered by the receiver.
  std::unique_ptr<LocalIpcConnection> Partner(const char* topic = "RELOAD") {
    auto c = Connect();
    EXPECT_TRUE(c->SendInitiate("ZandorEmulator", topic));
    Pump();
    std::optional<LocalIpcConnection::Answer> answer = c->ReadAnswer(1000);
    EXPECT_TRUE(answer.has_value());
    return c;
  }

  std::vector<std::string> Reloads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reloads_;
  }
  std::string Traces() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const auto& t : traces_) all += t + "\n";
    return all;
  }

  std::unique_ptr<LocalIpcReceiver> receiver_;
  std::mutex mutex_;
  std::vector<std::string> reloads_;
  std::vector<std::string> traces_;
  std::atomic<int> closes_{0};
};

TEST_F(LocalIpcHandshake, SocketIsNamedAfterTheWindowClassAndRemovedAtTheEnd) {
  const std::string path = receiver_->SocketPath();
  EXPECT_EQ(path, LocalIpcFolder() + "/ZandorEmulator." + std::to_string(::getpid()));
  EXPECT_EQ(FindIpcWindows("ZandorEmulator"), std::vector<std::string>{path});
  // Window classes match in any letter case.
  EXPECT_EQ(FindIpcWindows("ZANDOREMULATOR"), std::vector<std::string>{path});
  EXPECT_TRUE(FindIpcWindows("OmbrinEmulator").empty());
  receiver_.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LocalIpcHandshake, AnswerNamesTheEmulatorAndKeepsTheNames) {
  auto c = Connect();
  ASSERT_TRUE(c->SendInitiate("ZandorEmulator", "reload"));
  Pump();
  std::optional<LocalIpcConnection::Answer> answer = c->ReadAnswer(1000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->pid, ::getpid());
  EXPECT_EQ(answer->windowClass, "ZandorEmulator");
  EXPECT_EQ(answer->application, "ZandorEmulator");
  EXPECT_EQ(answer->topic, "reload");  // as sent

  // Other initiates are declined: the one packet 00000006, so that a sender stops waiting.
  for (const char* application : {"zandoremulator", "KESTROEMULATOR"}) {
    auto other = Connect();
    ASSERT_TRUE(other->SendInitiate(application, "RELOAD"));
    Pump();
    uint8_t reply[16];
    EXPECT_EQ(::recv(other->fd(), reply, sizeof reply, MSG_DONTWAIT), 4) << application;
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 4), test::Hex("00000006")) << application;
    ASSERT_TRUE(other->SendInitiate(application, "RELOAD"));
    Pump();
    EXPECT_FALSE(other->ReadAnswer(60000)) << application;  // the decline ends the wait
  }
}

TEST_F(LocalIpcHandshake, OneDeliveryPerInitiate) {
  auto c = Partner();
  ASSERT_TRUE(c->SendPath("/tmp/DOVfirst"));
  ASSERT_TRUE(c->SendPath("/tmp/DOVsecond"));
  Pump();
  EXPECT_EQ(Reloads(), std::vector<std::string>{"/tmp/DOVfirst"});
  EXPECT_NE(Traces().find("without an accepted initiate"), std::string::npos) << Traces();
  // A new initiate allows the next.
  ASSERT_TRUE(c->SendInitiate("ZandorEmulator", "RELOAD"));
  Pump();
  ASSERT_TRUE(c->ReadAnswer(1000));
  ASSERT_TRUE(c->SendPath("/tmp/DOVthird"));
  Pump();
  EXPECT_EQ(Reloads(), (std::vector<std::string>{"/tmp/DOVfirst", "/tmp/DOVthird"}));
}

TEST_F(LocalIpcHandshake, GreyWindowAnswersItsClassInAnyLetterCase) {
  receiver_.reset();
  Open(static_cast<uid_t>(-1), true);
  EXPECT_EQ(FindIpcWindows("KESTROEMULATOR"), std::vector<std::string>{receiver_->SocketPath()});
  auto longer = Connect();
  ASSERT_TRUE(longer->SendInitiate("KESTROEMULATORX", "reload"));
  Pump();
  ASSERT_TRUE(longer->SendPath("/tmp/DOVa"));
  Pump();
  EXPECT_TRUE(Reloads().empty());
  auto c = Connect();
  ASSERT_TRUE(c->SendInitiate("kestroemulator", "reload"));
  Pump();
  ASSERT_TRUE(c->ReadAnswer(1000));
  ASSERT_TRUE(c->SendPath("/tmp/DOVb"));
  Pump();
  EXPECT_EQ(Reloads(), std::vector<std::string>{"/tmp/DOVb"});
}

TEST_F(LocalIpcHandshake, CopyDataOnlyFromThePartner) {
  // Without any initiate.
  auto stranger = Connect();
  ASSERT_TRUE(stranger->SendPath("/tmp/DOVa"));
  Pump();
  // From another connection than the one that initiated; that still ends the partnership.
  auto partner = Partner();
  ASSERT_TRUE(stranger->SendPath("/tmp/DOVb"));
  Pump();
  ASSERT_TRUE(partner->SendPath("/tmp/DOVc"));
  Pump();
  EXPECT_TRUE(Reloads().empty());
  // An initiate that was not answered makes no partner.
  auto wrong = Connect();
  ASSERT_TRUE(wrong->SendInitiate("zandoremulator", "RELOAD"));
  Pump();
  ASSERT_TRUE(wrong->SendPath("/tmp/DOVd"));
  Pump();
  EXPECT_TRUE(Reloads().empty());
}

TEST_F(LocalIpcHandshake, DamagedOrOversizedCopyDataIsRefused) {
  const std::vector<uint8_t> unterminated = Bytes("/tmp/DOVx");
  std::vector<uint8_t> oversized(1024, 'a');
  oversized.back() = 0;
  std::vector<uint8_t> hugePacket(5000, 'b');
  hugePacket.back() = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> packet;
  };
  const std::vector<uint8_t> path = EncodePathData("/tmp/DOVy");
  std::vector<uint8_t> lengthMismatch = EncodeCopyData(kReloadTag, path.data(), path.size());
  lengthMismatch.push_back('z');
  const Case cases[] = {
      {"unterminated", EncodeCopyData(kReloadTag, unterminated.data(), unterminated.size())},
      {"1024 bytes", EncodeCopyData(kReloadTag, oversized.data(), oversized.size())},
      {"larger than a packet", EncodeCopyData(kReloadTag, hugePacket.data(), hugePacket.size())},
      {"another tag", EncodeCopyData(0x4B564601, path.data(), path.size())},
      {"length that disagrees", lengthMismatch},
      {"cut short", test::Hex("00000003 4b56")},
  };
  for (const Case& c : cases) {
    auto partner = Partner();
    if (c.packet.size() <= kMaxIpcPacketBytes) {
      ASSERT_TRUE(partner->SendPacket(c.packet)) << c.what;
    } else {
      // The sender refuses to send it; write it raw.
      ASSERT_EQ(::send(partner->fd(), c.packet.data(), c.packet.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(c.packet.size()));
    }
    Pump();
    // The refusal ended the partnership: a good path right after it is ignored too.
    ASSERT_TRUE(partner->SendPath("/tmp/DOVafter"));
    Pump();
    EXPECT_TRUE(Reloads().empty()) << c.what;
  }
  EXPECT_NE(Traces().find("1024 bytes or more"), std::string::npos) << Traces();
  EXPECT_NE(Traces().find("not a terminated path"), std::string::npos) << Traces();
  // The receiver still works.
  auto partner = Partner();
  ASSERT_TRUE(partner->SendPath("/tmp/DOVgood"));
  Pump();
  EXPECT_EQ(Reloads(), std::vector<std::string>{"/tmp/DOVgood"});
}

TEST_F(LocalIpcHandshake, OddMessagesChangeNothing) {
  auto c = Connect();
  for (const std::vector<uint8_t>& packet :
       {test::Hex("00"), test::Hex("00000063"), test::Hex("00000001 00ff 41"), test::Hex("00000002 00000001"),
        EncodeBare(IpcKind::kAcknowledge)}) {
    ASSERT_TRUE(c->SendPacket(packet));
  }
  Pump();
  EXPECT_TRUE(Reloads().empty());
  EXPECT_EQ(closes_, 0);
  EXPECT_FALSE(c->ReadAnswer(20));
}

TEST_F(LocalIpcHandshake, PeerOfAnotherUserIsRefused) {
  receiver_.reset();
  Open(::geteuid() + 1);  // as if every connection came from someone else
  auto c = Connect();
  ASSERT_TRUE(c);
  c->SendInitiate("ZandorEmulator", "RELOAD");
  c->SendClose();
  Pump();
  EXPECT_FALSE(c->ReadAnswer(50));
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(receiver_->ConnectionCount(), 0u);
  EXPECT_NE(Traces().find("refused a connection from user"), std::string::npos) << Traces();
}

TEST_F(LocalIpcHandshake, CloseRequestReachesTheWindowsOfTheClass) {
  EXPECT_EQ(CloseIpcWindows("OmbrinEmulator"), 0);
  Pump();
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(CloseIpcWindows("ZandorEmulator"), 1);
  Pump();
  EXPECT_EQ(closes_, 1);
}

TEST_F(LocalIpcHandshake, SocketsOfEndedWindowsAreRemoved) {
  // A window that ended without removing its socket: the file stays, nobody listens.
  const std::string stale = LocalIpcFolder() + "/ZandorEmulator.999999";
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_EQ(FindIpcWindows("ZandorEmulator").size(), 2u);
  EXPECT_EQ(CloseIpcWindows("ZandorEmulator"), 1);
  EXPECT_FALSE(std::filesystem::exists(stale));
  Pump();
  EXPECT_EQ(closes_, 1);
}

TEST_F(LocalIpcHandshake, BroadcastFindsTheEmulatorAmongOtherWindows) {
  // Another window class in the same folder, which never answers this application.
  LocalIpcReceiver other(LocalIpcReceiver::Options{"OmbrinEmulator", "", static_cast<uid_t>(-1), {}},
                         LocalIpcReceiver::Handlers{});
  ASSERT_TRUE(other.Open());
  // The windows handle their messages on their own thread, as their event loops would.
  std::atomic<bool> stop{false};
  std::thread windows([&] {
    while (!stop) {
      receiver_->Poll(5);
      other.Poll(5);
    }
  });
  // The time-out only bounds a window that hangs: the broadcast ends once both have spoken.
  const auto start = std::chrono::steady_clock::now();
  std::vector<IpcBroadcastAnswer> answers = BroadcastInitiate("ZandorEmulator", "RELOAD", 120000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].answer.windowClass, "ZandorEmulator");
  EXPECT_EQ(answers[0].connection->SocketPath(), receiver_->SocketPath());
  ASSERT_TRUE(answers[0].connection->SendPath("/tmp/DOVbroadcast"));
  for (int i = 0; i < 3000 && Reloads().empty(); ++i) std::this_thread::sleep_for(10ms);
  // Nobody of an unknown family answers; both decline.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(BroadcastInitiate("KESTROEMULATOR", "RELOAD", 120000).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - again, 60s);
  stop = true;
  windows.join();
  EXPECT_EQ(Reloads(), std::vector<std::string>{"/tmp/DOVbroadcast"});
}

TEST_F(LocalIpcHandshake, StoppedWindowDoesNotHoldUpTheOneThatAnswered) {
  // A stopped emulator of the same class: its socket still takes connections (the kernel queues
  // them), but nobody reads the initiate or answers it.
  const std::string stopped = LocalIpcFolder() + "/ZandorEmulator.999998";
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, stopped.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(FindIpcWindows("ZandorEmulator").size(), 2u);
  std::atomic<bool> stop{false};
  std::thread window([&] {
    while (!stop) receiver_->Poll(5);
  });
  // The running one answers at once; the broadcast ends a short grace after that, not at its
  // time-out (which the stopped one would otherwise use up whole).
  constexpr int kTimeoutMs = 60000;
  const auto start = std::chrono::steady_clock::now();
  std::vector<IpcBroadcastAnswer> answers = BroadcastInitiate("ZandorEmulator", "RELOAD", kTimeoutMs);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  stop = true;
  window.join();
  ::close(fd);
  EXPECT_LT(took.count(), kTimeoutMs / 2) << "ms the broadcast took";
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].connection->SocketPath(), receiver_->SocketPath());
}

// A window in a program of its own, stopped (kill -STOP) once it listens: its socket takes
// connections, nothing answers.
pid_t StartStoppedWindow(const std::string& windowClass) {
  static int started = 0;
  const std::string path = LocalIpcFolder() + "/" + windowClass + "." + std::to_string(900000 + ++started);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return -1;
  return child;
}

TEST_F(LocalIpcHandshake, StoppedWindowsAloneDoNotHoldTheBroadcastToItsTimeOut) {
  const struct Case {
    const char* name;
    std::vector<std::string> stopped;
    bool otherRunning;  // a running window of another class, which declines
  } cases[] = {
      {"the wanted class's only window", {"ZandorEmulator"}, false},
      {"beside a window that declines", {"ZandorEmulator"}, true},
      {"two classes stopped", {"ZandorEmulator", "OmbrinEmulator"}, false},
  };
  receiver_.reset();  // this window is not polled here
  constexpr int kTimeoutMs = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<pid_t> children;
    for (const std::string& windowClass : c.stopped) {
      children.push_back(StartStoppedWindow(windowClass));
      ASSERT_GT(children.back(), 0);
    }
    std::unique_ptr<LocalIpcReceiver> other;
    std::atomic<bool> stop{false};
    std::thread window;
    if (c.otherRunning) {
      other = std::make_unique<LocalIpcReceiver>(
          LocalIpcReceiver::Options{"KestroEmulator", "", static_cast<uid_t>(-1), {}}, LocalIpcReceiver::Handlers{});
      ASSERT_TRUE(other->Open());
      window = std::thread([&] {
        while (!stop) other->Poll(5);
      });
    }
    ASSERT_EQ(FindIpcWindows("").size(), c.stopped.size() + (c.otherRunning ? 1 : 0));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<IpcBroadcastAnswer> answers = BroadcastInitiate("ZandorEmulator", "RELOAD", kTimeoutMs);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    stop = true;
    if (window.joinable()) window.join();
    other.reset();
    for (const pid_t child : children) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    for (const std::string& path : FindIpcWindows("")) std::filesystem::remove(path);
    EXPECT_TRUE(answers.empty());
    EXPECT_GE(took.count(), kBroadcastGraceMs) << "a stopped window has the grace to be continued";
    EXPECT_LT(took.count(), 5000) << "ms the broadcast took";
  }
}

TEST_F(LocalIpcHandshake, WindowThatNeverAcceptsCannotHoldABroadcastUp) {
  // The window never handles its socket (stopped, or inside a question box of its own): every
  // broadcast leaves a connection in its queue until the queue is full. Each broadcast still ends
  // within its time-out, and a direct connection is refused as busy.
  auto broadcasts = std::async(std::launch::async, [] {
    size_t answered = 0;
    for (int i = 0; i < 20; ++i) answered += BroadcastInitiate("ZandorEmulator", "RELOAD", 100).size();
    std::string error;
    const bool connected = LocalIpcConnection::Connect(LocalIpcFolder() + "/ZandorEmulator." +
                                                           std::to_string(::getpid()),
                                                       &error) != nullptr;
    return std::make_pair(answered, connected ? std::string("connected") : error);
  });
  const bool ended = broadcasts.wait_for(60s) == std::future_status::ready;
  if (!ended) receiver_.reset();  // closing the socket releases a connect that waits on the full queue
  ASSERT_TRUE(ended) << "a broadcast waited on the full queue";
  const auto [answered, connect] = broadcasts.get();
  EXPECT_EQ(answered, 0u);
  EXPECT_NE(connect.find("busy"), std::string::npos) << connect;
}

TEST_F(LocalIpcHandshake, NestedPollReturnsAtOnce) {
  // A handler that runs an event loop (a question box) polls again: nothing is handled twice.
  int nested = 0;
  receiver_ = std::make_unique<LocalIpcReceiver>(
      LocalIpcReceiver::Options{"ZandorEmulator", "", static_cast<uid_t>(-1), {}},
      LocalIpcReceiver::Handlers{[&](const std::string& p) {
                                   reloads_.push_back(p);
                                   ++nested;
                                   receiver_->Poll(0);
                                 },
                                 {}});
  ASSERT_TRUE(receiver_->Open());
  auto c = Partner();
  ASSERT_TRUE(c->SendPath("/tmp/DOVnested"));
  Pump();
  EXPECT_EQ(nested, 1);
}

}  // namespace
}  // namespace kestro::platform
