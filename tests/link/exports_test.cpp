// The shared libraries through their exported functions, against the simulated remote. Each test
// loads the library afresh (dlopen), so the library's search state starts as at program start.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/file.h>

#include <chrono>
#include <thread>
#include <type_traits>

#include "kestro/common/bytes.h"
#include "kestro/link/KVFUtil.h"
#include "link_test_util.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::link {
namespace {

using namespace linktest;
using test::SimFault;
using test::SimRemote;

// Loads each shared library at run time, calls its exports and checks both the results and what
// the far end of the port saw. The usual order is: create the remotes, so that their device paths
// exist, load the library with those paths as its port slots, call, and wait for the remote before
// reading what it recorded. The progress callback shares two globals with the tests, which the
// fixture resets before each test. The time scale below goes both to the remotes and, through the
// environment, to the library.
constexpr unsigned kScale = 100;

// One load of a link library, with its exports bound by their decorated names.
struct LinkLibrary {
  void* handle = nullptr;
  // decltype takes the pointer types from the header without referring to the functions
  // themselves, so the test needs no link-time dependency on a library.
  decltype(&::GetKVFInfo) GetKVFInfo = nullptr;
  decltype(&::GetCapabilities) GetCapabilities = nullptr;
  decltype(&::GetCapCapabilities) GetCapCapabilities = nullptr;
  decltype(&::CompressCapable) CompressCapable = nullptr;
  decltype(&::DownloadKVF) DownloadKVF = nullptr;
  decltype(&::UploadKVF) UploadKVF = nullptr;
  decltype(&::LearnIR) LearnIR = nullptr;
  decltype(&::SendIRStart) SendIRStart = nullptr;
  decltype(&::SendChStart) SendChStart = nullptr;
  decltype(&::SendIRStop) SendIRStop = nullptr;
  decltype(&::ConnectError) ConnectError = nullptr;
  decltype(&::RebootKestro) RebootKestro = nullptr;

  explicit LinkLibrary(const char* path) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call. RTLD_LOCAL keeps
    // the names private to the handle, which matters because both libraries export mostly the same
    // ones.
    handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      ADD_FAILURE() << ::dlerror();
      return;
    }
    // The decorated name holds the parameter types but not the return type. Here Pb, Pm and Pi are
    // bool*, unsigned long* and int*, and the five S1_ repeat int*, which makes six. If a
    // parameter list changes in the header, its string must change too, or the lookup gives null.
    Bind(GetKVFInfo, "_Z10GetKVFInfoPbPmPiS1_S1_S1_S1_S1_");
    Bind(GetCapabilities, "_Z15GetCapabilitiesPcPmS0_");
    Bind(GetCapCapabilities, "_Z18GetCapCapabilitiesPcPm");
    Bind(CompressCapable, "_Z15CompressCapablev");
    Bind(DownloadKVF, "_Z11DownloadKVFPKcPFbimE");
    Bind(UploadKVF, "_Z9UploadKVFPKcPFbimE");
    Bind(LearnIR, "_Z7LearnIRPvi");
    Bind(SendIRStart, "_Z11SendIRStartPv");
    Bind(SendChStart, "_Z11SendChStartPv");
    Bind(SendIRStop, "_Z10SendIRStopv");
    Bind(ConnectError, "_Z12ConnectErrorPP8TConnect");
    Bind(RebootKestro, "_Z12RebootKestrob");
  }
  ~LinkLibrary() {
    // The handle must be released for a later load to start afresh: while one is held, dlopen of
    // the same path returns the copy already loaded, with its state.
    if (handle) ::dlclose(handle);
  }
  // A copy would close the same handle a second time.
  LinkLibrary(const LinkLibrary&) = delete;
  LinkLibrary& operator=(const LinkLibrary&) = delete;

  template <class F>
  void Bind(F& f, const char* name) {
    // A missing name leaves null and reports nothing, because one library lacks CompressCapable on
    // purpose; the export test checks for null itself.
    f = reinterpret_cast<F>(::dlsym(handle, name));
  }
};

// Progress callbacks are plain functions: they record into these.
std::vector<std::pair<int, unsigned long>> g_calls;
int g_allow_phase2 = -1;  // phase-2 calls answered true before the first false; -1: always true

bool Record(int phase, unsigned long bytes) {
  g_calls.emplace_back(phase, bytes);
  if (phase != 2 || g_allow_phase2 < 0) return true;
  // The decrement comes after the comparison. Starting from 2, the calls see 2 and 1 and answer
  // true, the third sees 0 and answers false. That leaves -1, so calls after the refusal are
  // answered true again.
  return g_allow_phase2-- > 0;
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_allow_phase2 = -1;
  }

  // Loads a library whose port slots are the given device paths.
  std::unique_ptr<LinkLibrary> Load(const char* library, const std::vector<std::string>& slots) {
    std::string list;
    // The slots are joined by commas in search order; no slots give an empty string.
    for (const auto& s : slots) list += (list.empty() ? "" : ",") + s;
    ports_.reset();  // restore before setting anew
    // Without the reset above, the new value would be set first and the old object destroyed by
    // the assignment, and its restore would undo the new value. This matters for tests that load
    // more than once.
    ports_ = std::make_unique<test::ScopedEnv>("KESTRO_PORTS", list);
    // The variable is set before the library is loaded, so the library cannot see an earlier port
    // list.
    auto lib = std::make_unique<LinkLibrary>(library);
    EXPECT_TRUE(lib->handle);
    return lib;
  }

  test::TempDir dir_;
  test::TempDir config_;
  // Uses an empty folder in place of the user's own configuration. It reads config_, so it must
  // stay declared after it.
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path()};
  test::ScopedEnv scale_{"KESTRO_TIME_SCALE", std::to_string(kScale)};
  std::unique_ptr<test::ScopedEnv> ports_;
};

const char kKVFUtil[] = KVFUTIL_LIBRARY;
const char kKestroUtil[] = KESTROUTIL_LIBRARY;

TEST_F(Exports, EachLibraryExportsItsFunctionsAndNothingElse) {
  {
    // No slots are needed, as the exports are only looked up and not called.
    auto lib = Load(kKVFUtil, {});
    for (void* f : {(void*)lib->GetKVFInfo, (void*)lib->GetCapabilities, (void*)lib->GetCapCapabilities,
                    (void*)lib->CompressCapable, (void*)lib->DownloadKVF, (void*)lib->UploadKVF,
                    (void*)lib->LearnIR, (void*)lib->SendIRStart, (void*)lib->SendChStart,
                    (void*)lib->SendIRStop, (void*)lib->ConnectError, (void*)lib->RebootKestro})
      EXPECT_NE(f, nullptr);
  }
  {
    auto lib = Load(kKestroUtil, {});
    EXPECT_EQ(lib->CompressCapable, nullptr);
    for (void* f : {(void*)lib->GetKVFInfo, (void*)lib->GetCapabilities, (void*)lib->GetCapCapabilities,
                    (void*)lib->DownloadKVF, (void*)lib->UploadKVF, (void*)lib->LearnIR,
                    (void*)lib->SendIRStart, (void*)lib->SendChStart, (void*)lib->SendIRStop,
                    (void*)lib->ConnectError, (void*)lib->RebootKestro})
      EXPECT_NE(f, nullptr);
  }
  // The skip leaves the test here, so the lookups above are checked even without nm.
  if (!test::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
  for (const auto& [path, count] : {std::pair<const char*, int>{kKVFUtil, 12}, {kKestroUtil, 11}}) {
    std::string out;
    ASSERT_EQ(test::RunProgram({"nm", "-D", "--defined-only", path}, "", &out), 0);
    int defined = 0;
    size_t pos = 0;
    // nm prints a letter between address and name, T for a global function in the code section, so
    // each match is one exported function. Stepping pos on by one keeps find from returning the
    // same match again.
    while ((pos = out.find(" T ", pos)) != std::string::npos) {
      ++defined;
      ++pos;
    }
    EXPECT_EQ(defined, count) << out;
    EXPECT_EQ(out.find(" D "), std::string::npos) << "no data is exported";
  }
}

TEST_F(Exports, DownloadThenUploadGivesTheBytesBack) {
  SimRemote remote(kScale);
  auto lib = Load(kKVFUtil, {remote.path()});
  // 3000 is 2 x 1024 + 952, so the last block needs 72 bytes of padding.
  const auto data = Pattern(3000, 7);
  test::WriteFileBytes(dir_.File("out.kvf"), data);
  EXPECT_EQ(lib->DownloadKVF(dir_.File("out.kvf").c_str(), Record), 0);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.front(), std::make_pair(1, 0ul));
  // The count reported is that of the file's bytes; the padding is left out.
  EXPECT_EQ(g_calls.back(), std::make_pair(2, 3000ul));
  // Only the first call has phase 1. The byte counts may repeat but must not go back.
  for (size_t i = 1; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].first, 2);
    EXPECT_GE(g_calls[i].second, g_calls[i - 1].second);
  }
  ASSERT_TRUE(remote.WaitIdle());
  auto stored = remote.Configuration();
  ASSERT_EQ(stored.size(), 3072u);  // three 1024-byte blocks
  EXPECT_TRUE(std::equal(data.begin(), data.end(), stored.begin()));
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 3000, stored.end()), std::vector<uint8_t>(72, 0));

  g_calls.clear();
  EXPECT_EQ(lib->UploadKVF(dir_.File("in.kvf").c_str(), Record), 0);
  // XMODEM carries no file length, so the padded 3072 bytes come back and not the original 3000.
  EXPECT_EQ(test::ReadFileBytes(dir_.File("in.kvf")), stored);
  EXPECT_EQ(g_calls.front(), std::make_pair(1, 0ul));
  EXPECT_EQ(g_calls.back(), std::make_pair(2, 3072ul));

  // Every command went out whole: BREAK, the command and its carriage return.
  EXPECT_EQ(remote.Commands(), (std::vector<std::string>{"dl kvf", "ul kvf"}));
}

TEST_F(Exports, ConfigurationInformationIsParsedAndChecked) {
  SimRemote remote(kScale);
  remote.SetModified(true);
  remote.SetConfiguration(std::vector<uint8_t>(4096, 1));
  remote.SetTimestamp(2023, 12, 31, 23, 59, 58);
  auto lib = Load(kKVFUtil, {remote.path()});
  bool modified = false;
  unsigned long size = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_EQ(lib->GetKVFInfo(&modified, &size, &y, &mo, &d, &h, &mi, &s), 0);
  EXPECT_TRUE(modified);
  EXPECT_EQ(size, 4096ul);
  EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2023, 12, 31, 23, 59, 58}));

  // Everything except the year is a valid value, so it is the year 1899 that makes the result 2.
  remote.SetReply("q kvf", "0 100 18991231 235959\n");
  EXPECT_EQ(lib->GetKVFInfo(&modified, &size, &y, &mo, &d, &h, &mi, &s), 2);
  EXPECT_EQ(y, 1899) << "what the reply held is passed on";
  EXPECT_EQ(size, 100ul);
  EXPECT_FALSE(modified) << "all eight fields came, so the flag is taken although the date is wrong";
  ASSERT_TRUE(remote.WaitIdle());
  // The first command belongs to the good call above, the other two to the call whose reply was
  // refused.
  EXPECT_EQ(remote.Commands(), (std::vector<std::string>{"q kvf", "q kvf", "q kvf"})) << "two tries";
}

TEST_F(Exports, CompressionNeedsExactlyYes) {
  SimRemote remote(kScale);
  auto lib = Load(kKVFUtil, {remote.path()});
  // A single newline after the word is enough to make the answer false.
  remote.SetReply("comp seg", "yes\n");
  EXPECT_FALSE(lib->CompressCapable());
  remote.SetReply("comp seg", "yes");
  EXPECT_TRUE(lib->CompressCapable());
  // A stop with no port open gives 1, as the second of two stops in a row does in the IR code
  // test, so 0 shows that the port is still open.
  EXPECT_EQ(lib->SendIRStop(), 0) << "the port was left open";
}

TEST_F(Exports, RepliesOf32BytesCountOnlyInTheEmulatorLibrary) {
  auto reply = [](size_t n) {
    // The prefix has 10 characters and the ending 2, and zeros fill the rest: for 32 that is 20
    // zeros. The length changes while the values stay 1 and 2, and the newline counts towards it.
    std::string r = "cap:0x1 0x";
    return r + std::string(n - r.size() - 2, '0') + "2\n";
  };
  struct Case {
    const char* library;
    size_t length;
    int result;
  } cases[] = {{kKVFUtil, 31, 0}, {kKVFUtil, 32, 2}, {kKestroUtil, 31, 0}, {kKestroUtil, 32, 0},
               {kKestroUtil, 33, 0}};
  for (const auto& c : cases) {
    SimRemote remote(kScale);
    remote.SetReply("cap kvf", reply(c.length));
    auto lib = Load(c.library, {remote.path()});
    unsigned long a = 0, b = 0;
    // A writable array, since the function takes char* and a string literal does not convert to
    // that.
    char item[] = "kvf";
    EXPECT_EQ(lib->GetCapabilities(item, &a, &b), c.result) << c.library << " " << c.length;
    if (c.result == 0) {
      EXPECT_EQ(std::make_pair(a, b), std::make_pair(1ul, 2ul));
    }
  }
}

TEST_F(Exports, OutputsKeepWhatTheReplyLeftOut) {
  SimRemote remote(kScale);
  remote.SetReply("cap kvf", "cap:0x12\n");
  remote.SetReply("possible kvf", "capable:\n");
  auto lib = Load(kKVFUtil, {remote.path()});
  // 7 occurs in neither reply, so a 7 left afterwards shows that the output was not written.
  unsigned long a = 7, b = 7, c = 7;
  char item[] = "kvf";
  EXPECT_EQ(lib->GetCapabilities(item, &a, &b), 2);
  EXPECT_EQ(a, 0x12ul);
  EXPECT_EQ(b, 7ul);
  EXPECT_EQ(lib->GetCapCapabilities(item, &c), 2);
  EXPECT_EQ(c, 7ul);
  // A carriage return ends a command, so this item would carry a second one behind the first. The
  // call gives 2 and the output keeps its earlier value.
  char bad[] = "kvf\rreboot";
  EXPECT_EQ(lib->GetCapabilities(bad, &a, &b), 2);
  EXPECT_EQ(a, 0x12ul);
}

TEST_F(Exports, RemoteOnTheThirdSlotIsFoundFirstNextTime) {
  SimRemote silent1(kScale), silent2(kScale), remote(kScale);
  silent1.SetSilent(true);
  silent2.SetSilent(true);
  remote.SetCapable(0x1234);
  auto lib = Load(kKVFUtil, {silent1.path(), silent2.path(), remote.path()});
  unsigned long capable = 0;
  char item[] = "kvf";
  EXPECT_EQ(lib->GetCapCapabilities(item, &capable), 0);
  EXPECT_EQ(capable, 0x1234ul);
  // All that a silent slot receives: no command follows these six bytes.
  std::vector<uint8_t> probed = {0x00, CAN, CAN, CAN, CAN, CAN};
  // The bytes may still be on their way when the call returns, so wait for them before comparing.
  ASSERT_TRUE(silent1.WaitForInput(6));
  ASSERT_TRUE(silent2.WaitForInput(6));
  EXPECT_EQ(silent1.Input(), probed);
  EXPECT_EQ(silent2.Input(), probed);

  EXPECT_EQ(lib->GetCapCapabilities(item, &capable), 0);
  // That nothing arrives cannot be waited for, so this leaves time for a stray probe to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(silent1.Input(), probed) << "not probed again";
  EXPECT_EQ(silent2.Input(), probed);
  // One for each of the two calls.
  EXPECT_EQ(remote.Breaks(), 2u);
  TConnect* statuses = nullptr;
  EXPECT_EQ(lib->ConnectError(&statuses), 3);
  EXPECT_EQ(std::vector<int>(statuses, statuses + 3), std::vector<int>({0, 0, 0}));
}

TEST_F(Exports, SilentPortGetsFiveCansAndStatusOpened) {
  SimRemote silent(kScale);
  silent.SetSilent(true);
  auto lib = Load(kKVFUtil, {silent.path()});
  bool modified;  // left unset on purpose: the library must not read it
  unsigned long size;
  int y, mo, d, h, mi, s;
  EXPECT_EQ(lib->GetKVFInfo(&modified, &size, &y, &mo, &d, &h, &mi, &s), 1);
  ASSERT_TRUE(silent.WaitForInput(6));
  EXPECT_EQ(silent.Input(), (std::vector<uint8_t>{0x00, CAN, CAN, CAN, CAN, CAN}));
  TConnect* statuses = nullptr;
  EXPECT_EQ(lib->ConnectError(&statuses), 1);
  EXPECT_EQ(statuses[0], ConnectPortOpened);
}

TEST_F(Exports, MissingFileGivesThreeWithoutCallbackOrSearch) {
  SimRemote remote(kScale);
  auto lib = Load(kKVFUtil, {remote.path()});
  // The file is checked before anything else, so neither the progress callback nor the ports are
  // touched.
  EXPECT_EQ(lib->DownloadKVF(dir_.File("missing.kvf").c_str(), Record), 3);
  EXPECT_TRUE(g_calls.empty());
  TConnect* statuses = nullptr;
  EXPECT_EQ(lib->ConnectError(&statuses), 0) << "no search ran";
  EXPECT_TRUE(remote.Input().empty());
}

TEST_F(Exports, NoRemoteGivesOneAndThePortStates) {
  test::WriteFileBytes(dir_.File("a.kvf"), Pattern(10));
  {
    // A port held by another program, then something that is no serial port, then nothing.
    Pty busy;
    const int holder = ::open(busy.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file and not to the process, so this lock shuts out the
    // library's own open of the device although both are in one process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // /dev/null can be opened but is no terminal, so it gets as far as the port setup and fails
    // there.
    auto lib = Load(kKVFUtil, {busy.path(), "/dev/null", dir_.File("no-such-port")});
    EXPECT_EQ(lib->DownloadKVF(dir_.File("a.kvf").c_str(), Record), 1);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, unsigned long>>{{1, 0}})) << "called before the search";
    TConnect* statuses = nullptr;
    // The path that does not exist gets no entry: three slots, two states.
    EXPECT_EQ(lib->ConnectError(&statuses), 2);
    EXPECT_EQ(statuses[0], ConnectPortUnavailable);
    EXPECT_EQ(statuses[1], ConnectPortSetupFailed);
    ::close(holder);
  }
  {
    auto lib = Load(kKestroUtil, {dir_.File("no-such-port")});
    std::vector<uint8_t> code(1248, 0);
    EXPECT_EQ(lib->LearnIR(code.data(), 5000), 1);
    TConnect* statuses = nullptr;
    // Here 0 does not mean that no search ran: the only slot does not exist, so there is no state
    // to report.
    EXPECT_EQ(lib->ConnectError(&statuses), 0);
    // This function reports a missing remote as -1, where the others give 1.
    EXPECT_EQ(lib->RebootKestro(false), -1);
  }
}

TEST_F(Exports, CancelFromTheProgressCallbackSendsFiveCans) {
  for (bool upload : {true, false}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    g_calls.clear();
    SimRemote remote(kScale);
    remote.SetConfiguration(Pattern(5000));
    test::WriteFileBytes(dir_.File("d.kvf"), Pattern(5000));
    auto lib = Load(kKVFUtil, {remote.path()});
    // Set anew on each pass, since Record counts it down. Two calls go through and the third
    // cancels.
    g_allow_phase2 = 2;
    const int result = upload ? lib->UploadKVF(dir_.File("u.kvf").c_str(), Record)
                              : lib->DownloadKVF(dir_.File("d.kvf").c_str(), Record);
    EXPECT_EQ(result, 2);
    ASSERT_TRUE(remote.WaitIdle());
    std::vector<uint8_t> tail;
    // The cancels follow the result at the link's own pace: wait for them as long as a busy machine
    // may need, not a fixed number of polls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tail != std::vector<uint8_t>(5, CAN) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const auto input = remote.Input();
      // Only the last five bytes matter, as the amount of traffic before the cancel is not fixed.
      if (input.size() >= 5) tail.assign(input.end() - 5, input.end());
    }
    EXPECT_EQ(tail, std::vector<uint8_t>(5, CAN));
    const auto transfers = remote.Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_TRUE(transfers[0].cancelled_by_peer);
  }
}

TEST_F(Exports, IrCodeOfMoreThan256PairsIsRefusedUnsent) {
  SimRemote remote(kScale);
  auto lib = Load(kKVFUtil, {remote.path()});
  // 8 header bytes and 256 pairs of 4 bytes: the largest code that is accepted.
  std::vector<uint8_t> code(1032);
  // Each byte holds the low part of its own index, so lost or shifted data shows in the
  // comparison.
  for (size_t i = 8; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  WriteBE16(code.data(), 0x0000);
  WriteBE16(code.data() + 2, 0x006D);
  WriteBE16(code.data() + 4, 200);
  // The two counts are added: 200 + 57 is 257, one pair too many. With 56 below, the sum is 256
  // and the code fills the buffer exactly.
  WriteBE16(code.data() + 6, 57);
  EXPECT_EQ(lib->SendIRStart(code.data()), 2);
  TConnect* statuses = nullptr;
  EXPECT_EQ(lib->ConnectError(&statuses), 0) << "no search";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(remote.Input().empty());

  WriteBE16(code.data() + 6, 56);
  EXPECT_EQ(lib->SendIRStart(code.data()), 0);
  ASSERT_TRUE(remote.WaitIdle());
  const auto transfers = remote.Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  // After the first 1024 bytes only 8 are left, and they go in a 128-byte block: 1152 bytes in
  // all, of which 120 are padding.
  EXPECT_EQ(transfers[0].block_sizes, (std::vector<int>{1024, 128}));
  const auto sent = remote.IrCode();
  ASSERT_EQ(sent.size(), 1152u);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), sent.begin())) << "all 1032 bytes";
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 1032, sent.end()), std::vector<uint8_t>(120, 0));
  EXPECT_EQ(lib->SendIRStop(), 0);
  // The first stop ended the sending, so the second finds nothing to stop.
  EXPECT_EQ(lib->SendIRStop(), 1);
}

TEST_F(Exports, ChannelSendCarriesTheTwoLeadingBytes) {
  SimRemote remote(kScale);
  auto lib = Load(kKestroUtil, {remote.path()});
  // Two leading bytes, then the 8-byte header with the counts 1 and 2. The three pairs take the 12
  // bytes added below, 22 in all, so one 128-byte block is enough.
  std::vector<uint8_t> buffer = {0x03, 0x07, 0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x02};
  for (int i = 0; i < 12; ++i) buffer.push_back(static_cast<uint8_t>(0xA0 + i));
  EXPECT_EQ(lib->SendChStart(buffer.data()), 0);
  ASSERT_TRUE(remote.WaitIdle());
  const auto sent = remote.IrCode();
  ASSERT_EQ(sent.size(), 128u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), sent.begin()));
  EXPECT_EQ(sent[22], 0) << "10 + 4 x 3 bytes, then padding";
  EXPECT_EQ(remote.Commands(), std::vector<std::string>{"chstart"});
  EXPECT_EQ(lib->SendIRStop(), 0);
}

TEST_F(Exports, LearnedCodeCapacityDiffersByLibrary) {
  // The counts are big-endian: 0x0100 is 256 and 0x0018 is 24.
  std::vector<uint8_t> big = {0, 0, 0, 0x6D, 0x01, 0x00, 0x00, 0x18};  // 280 pairs: 1128 bytes
  big.resize(8 + 4 * 280, 0x22);
  for (const auto& [library, result] : {std::pair<const char*, int>{kKestroUtil, 0}, {kKVFUtil, 2}}) {
    SimRemote remote(kScale);
    remote.SetLearnResult(big);
    auto lib = Load(library, {remote.path()});
    // Larger than the 1128 bytes of the code, so a refusal does not come from the size of this
    // buffer.
    std::vector<uint8_t> buffer(1248, 0);
    EXPECT_EQ(lib->LearnIR(buffer.data(), 5000), result) << library;
    if (result == 0) {
      EXPECT_TRUE(std::equal(big.begin(), big.end(), buffer.begin()));
    }
  }
}

TEST_F(Exports, DownloadRetriesACorruptedBlockFiveTimes) {
  for (int times : {4, 5}) {
    SimRemote remote(kScale);
    remote.AddFault({SimFault::Kind::kCorrupt, 1, times});
    test::WriteFileBytes(dir_.File("r.kvf"), Pattern(700));
    auto lib = Load(kKVFUtil, {remote.path()});
    // Also covers a null callback. With four bad sends the fifth gets through; with five the
    // sender gives up and the result is 2.
    EXPECT_EQ(lib->DownloadKVF(dir_.File("r.kvf").c_str(), nullptr), times == 4 ? 0 : 2) << times;
    ASSERT_TRUE(remote.WaitIdle());
    // Five sends in both cases, so no sixth try follows the fifth failure.
    EXPECT_EQ(remote.Transfers().at(0).sends.at(1), 5);
  }
}

TEST_F(Exports, EachLoadStartsWithAFreshSearchState) {
  SimRemote remote(kScale);
  TConnect* statuses = nullptr;
  {
    auto lib = Load(kKVFUtil, {remote.path()});
    char item[] = "kvf";
    unsigned long a, b;
    EXPECT_EQ(lib->GetCapabilities(item, &a, &b), 0);
    EXPECT_EQ(lib->ConnectError(&statuses), 1);
  }
  // The first library was closed at the end of the block above, so this is a new load and not a
  // second handle to the old one.
  auto lib = Load(kKVFUtil, {remote.path()});
  // The earlier load had one state to report; this one has not searched yet.
  EXPECT_EQ(lib->ConnectError(&statuses), 0);
}

}  // namespace
}  // namespace kestro::link
